#include "platform/render/Viewport.h"

#include <cmath>

namespace upward {

Viewport FitAspect(int screenWidth, int screenHeight, float aspect) {
  Viewport v;
  if (screenWidth <= 0 || screenHeight <= 0 || !(aspect > 0.0f)) return v;
  const float screenAspect = static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
  if (screenAspect > aspect) {
    v.h = screenHeight;
    v.w = static_cast<int>(std::lround(static_cast<float>(screenHeight) * aspect));
  } else {
    v.w = screenWidth;
    v.h = static_cast<int>(std::lround(static_cast<float>(screenWidth) / aspect));
  }
  if (v.w < 1) v.w = 1;
  if (v.h < 1) v.h = 1;
  v.x = (screenWidth - v.w) / 2;
  v.y = (screenHeight - v.h) / 2;
  return v;
}

}  // namespace upward
