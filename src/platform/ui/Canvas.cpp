/*
 * Derives a canvas's scale, size and pixel origin from a screen; the ScreenShape overload runs the
 * viewport one first and then overrides parts of its result, so later steps read what earlier ones
 * stored.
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
  // Blending logarithms lets opposite ratios cancel: with m = 0.5, sw = 2 and sh = 0.5 give 2^0 =
  // 1, where a plain average would give 1.25.
  scale_ = std::exp2(std::log2(sw) * (1.0f - m) + std::log2(sh) * m);
  size_ = {static_cast<float>(viewport.w) / scale_, static_cast<float>(viewport.h) / scale_};
  // Flips the top-left viewport to a bottom-left origin: a screen 2000 high with y = 100 and h =
  // 1700 gives 200.
  origin_ = {static_cast<float>(viewport.x),
             static_cast<float>(screenHeight - viewport.y - viewport.h)};
  screenRect_ = {-origin_.x / scale_, -origin_.y / scale_, size_.x, size_.y};
  wide_ = false;
  columnRect_ = rect();
  columnScale_ = scale_;
}

void Canvas::SetScreen(const ScreenShape& shape) {
  SetScreen(shape.wide ? shape.safe : shape.column, shape.height);
  if (shape.wide) {
    wide_ = true;
    scale_ = static_cast<float>(std::max(1, shape.safe.h)) / WIDE_LAYOUT_HEIGHT;
    size_ = {static_cast<float>(shape.safe.w) / scale_, static_cast<float>(shape.safe.h) / scale_};
  }
  screenRect_ = {-origin_.x / scale_, -origin_.y / scale_, static_cast<float>(shape.width) / scale_,
                 static_cast<float>(shape.height) / scale_};
  // Reads scale_ and origin_, so it must follow the wide override.
  const Vec2 column = ScreenToCanvas({static_cast<float>(shape.column.x),
                                      static_cast<float>(shape.height - shape.column.y - shape.column.h)});
  columnRect_ = {column.x, column.y, static_cast<float>(shape.column.w) / scale_,
                 static_cast<float>(shape.column.h) / scale_};
  columnScale_ = shape.referenceScale;
}

UIRect Canvas::CanvasToScreen(const UIRect& r) const {
  const Vec2 p = CanvasToScreen(r.min());
  return {p.x, p.y, r.width * scale_, r.height * scale_};
}

}  // namespace upward
