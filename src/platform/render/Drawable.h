#pragma once
// What hands the renderer draw items each frame. A world drawable is a component (a sprite, a
// particle burst) that the renderer lists while it is live and calls when a camera is on; a
// screen layer is an engine system (the interface) that the renderer calls after the world, so
// that it lays its own elements out and hands them over in its own order.
namespace upward {

class DrawList;

class Drawable {
 public:
  virtual ~Drawable() = default;
  // Adds this frame's draw items to the list.
  virtual void AddDrawItems(DrawList& list) = 0;
};

}  // namespace upward
