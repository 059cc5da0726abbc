#pragma once
// A picture in the interface: a sprite (or a plain rectangle without one) tinted by a colour,
// stretched to its rectangle, fitted with preserveAspect, or nine-sliced when borders are set.
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/anim/AnimationTargets.h"

namespace upward {

class DrawList;
struct UIElement;

class Image : public Component, public ColorTarget {
 public:
  // Sprite resource path ("Sprites/UI/button"); empty draws a filled rectangle.
  std::string sprite;
  // Multiplies the sprite's colours (and is the rectangle's colour without a sprite).
  Color color;
  // Fits the sprite inside the rectangle at its own aspect, centred.
  bool preserveAspect = false;
  // Nine-slice borders in sprite pixels: left, bottom, right, top. Empty or zero: not sliced.
  std::vector<float> border;
  // Canvas units per sprite pixel of the borders.
  float pixelsPerUnitMultiplier = 1.0f;
  // Takes pointer presses (and so blocks what lies under it).
  bool raycastTarget = true;

  void SetSprite(const std::string& path) { sprite = path; }
  void SetColor(Color c) { color = c; }
  // Animation keys the colour (fades, flashes) as a template would set it.
  void SetAnimatedColor(Color c) override { color = c; }

  // Set by a button that drives this image: its state tint and the sprite shown instead.
  Color stateTint{1.0f, 1.0f, 1.0f, 1.0f};
  std::string overrideSprite;

  // The sprite drawn now.
  const std::string& activeSprite() const {
    return overrideSprite.empty() ? sprite : overrideSprite;
  }
  // The colour drawn now: the colour times the state tint.
  Color drawColor() const {
    return {color.r * stateTint.r, color.g * stateTint.g, color.b * stateTint.b,
            color.a * stateTint.a};
  }
  // True when the borders ask for nine-slicing.
  bool sliced() const;

  // Hands the renderer this image as laid out in element, under the clip the layout gives it.
  void Draw(DrawList& list, const UIElement& element, int clip);

 private:
  // Last frame's pixel size, so that only sizes that settle are rasterised: a size that changes
  // every frame (a panel scaling in) is drawn from the nearest texture meanwhile.
  int lastPixelWidth_ = 0;
  int lastPixelHeight_ = 0;
  bool Settled(int w, int h) {
    const bool settled = w == lastPixelWidth_ && h == lastPixelHeight_;
    lastPixelWidth_ = w;
    lastPixelHeight_ = h;
    return settled;
  }
};

}  // namespace upward
