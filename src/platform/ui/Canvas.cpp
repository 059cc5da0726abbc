/*
 * Derives from the screen's pixels the scale, size and origin that map canvas units to screen
 * pixels. The conversions use these stored values, so they hold for the last SetScreen call.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

namespace upward {

void Canvas::SetScreen(const Viewport& viewport, int screenHeight) {
  viewport_ = viewport;
  screenHeight_ = screenHeight;
  const float refW = referenceResolution.x > 0 ? referenceResolution.x : 1080.0f;
  const float refH = referenceResolution.y > 0 ? referenceResolution.y : 1920.0f;
  const float sw = std::max(1, viewport.w) / refW;
  const float sh = std::max(1, viewport.h) / refH;
  const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  // Blending logarithms makes opposite ratios cancel: a 2160 by 960 viewport on the default
  // reference gives 2 and 0.5, logs 1 and -1, so an even blend scales by 1.
  scale_ = std::exp2(std::log2(sw) * (1.0f - m) + std::log2(sh) * m);
  size_ = {static_cast<float>(viewport.w) / scale_, static_cast<float>(viewport.h) / scale_};
  origin_ = {static_cast<float>(viewport.x),
             static_cast<float>(screenHeight - viewport.y - viewport.h)};
  screenRect_ = {-origin_.x / scale_, -origin_.y / scale_, size_.x, size_.y};
}

void Canvas::SetScreen(const ScreenShape& shape) {
  // Must run first: the wider screenRect_ below uses its origin and scale.
  SetScreen(shape.column, shape.height);
  screenRect_ = {-origin_.x / scale_, -origin_.y / scale_, static_cast<float>(shape.width) / scale_,
                 static_cast<float>(shape.height) / scale_};
}

UIRect Canvas::CanvasToScreen(const UIRect& r) const {
  const Vec2 p = CanvasToScreen(r.min());
  return {p.x, p.y, r.width * scale_, r.height * scale_};
}

}  // namespace upward
