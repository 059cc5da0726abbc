#pragma once
// The orthographic camera the world is drawn through, over the whole screen. It frames a play area:
// the world rectangle that must be seen whole, between a band kept clear at the top of the safe
// area (the HUD) and one at its bottom (the advertising banner), as large as the portrait column
// allows; whatever the screen has beyond that shows more of the world around it. Without a play
// area it shows the portrait box of orthographicSize centred on its object.
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/render/Viewport.h"

namespace upward {

// How one frame maps the world onto the screen.
struct CameraView {
  Viewport viewport;        // the screen pixels the view fills (the whole screen)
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
  // Fills the view before the world is drawn.
  Color backgroundColor{0.0f, 0.0f, 0.0f, 1.0f};
  // The play area's corners in world units; none while max is not above min on both axes.
  Vec2 playAreaMin{};
  Vec2 playAreaMax{};
  // Canvas reference units kept clear of the play area at the top and the bottom of the safe area.
  float clearTop = 0.0f;
  float clearBottom = 0.0f;

  bool HasPlayArea() const {
    return playAreaMax.x > playAreaMin.x && playAreaMax.y > playAreaMin.y;
  }
  // Grows the play area to take in a world rectangle.
  void IncludeInPlayArea(Vec2 min, Vec2 max);

  // The view this camera gives on a screen of this shape.
  CameraView ViewFor(const ScreenShape& shape) const;
  CameraView ViewFor(int screenWidth, int screenHeight) const {
    return ViewFor(ShapeScreen(screenWidth, screenHeight));
  }
};

}  // namespace upward
