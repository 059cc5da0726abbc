#pragma once
// The orthographic camera the world is drawn through: a portrait view centred on its object.
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/render/Viewport.h"

namespace upward {

// How one frame maps the world onto the screen.
struct CameraView {
  Viewport viewport;        // the screen pixels the view fills
  Vec2 center{};            // world point at the middle of the view
  float halfHeight = 5.0f;  // world units from the centre to the top edge
  float halfWidth = 5.0f * PORTRAIT_ASPECT;
  float pixelsPerUnit = 1.0f;

  // A world point in screen pixels, top-left origin.
  Vec2 WorldToScreen(Vec2 world) const;
  // A pointer position (pixels from the bottom-left of a screen screenHeight high) in the world.
  Vec2 ScreenToWorld(Vec2 pointerFromBottom, int screenHeight) const;
  // True when a world-space box overlaps the view.
  bool Overlaps(Vec2 min, Vec2 max) const;
};

class Camera : public Component {
 public:
  // Half the view's height in world units.
  float orthographicSize = 5.0f;
  // Fills the view before the world is drawn; the bars outside it stay black.
  Color backgroundColor{0.0f, 0.0f, 0.0f, 1.0f};

  // The view this camera gives on a screen of the given size.
  CameraView ViewFor(int screenWidth, int screenHeight) const;
};

}  // namespace upward
