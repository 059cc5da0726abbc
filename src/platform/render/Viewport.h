#pragma once
// Where the portrait view sits in a screen of any shape: the largest rectangle of the view's
// aspect that fits, centred, with bars on the sides or above and below; never stretched.
namespace upward {

// The aspect (width / height) the game is composed for.
constexpr float PORTRAIT_ASPECT = 9.0f / 16.0f;

// A rectangle of whole pixels, top-left origin, y down (SDL's convention).
struct Viewport {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const Viewport&) const = default;
};

// The centred rectangle of the given aspect that fills as much of a screen as it can.
Viewport FitAspect(int screenWidth, int screenHeight, float aspect = PORTRAIT_ASPECT);

}  // namespace upward
