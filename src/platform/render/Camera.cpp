#include "platform/render/Camera.h"

#include "platform/GameObject.h"

namespace upward {

Vec2 CameraView::WorldToScreen(Vec2 world) const {
  const float cx = static_cast<float>(viewport.x) + static_cast<float>(viewport.w) * 0.5f;
  const float cy = static_cast<float>(viewport.y) + static_cast<float>(viewport.h) * 0.5f;
  return {cx + (world.x - center.x) * pixelsPerUnit, cy - (world.y - center.y) * pixelsPerUnit};
}

Vec2 CameraView::ScreenToWorld(Vec2 pointerFromBottom, int screenHeight) const {
  const float sx = pointerFromBottom.x;
  const float sy = static_cast<float>(screenHeight) - pointerFromBottom.y;
  const float cx = static_cast<float>(viewport.x) + static_cast<float>(viewport.w) * 0.5f;
  const float cy = static_cast<float>(viewport.y) + static_cast<float>(viewport.h) * 0.5f;
  if (pixelsPerUnit <= 0.0f) return center;
  return {center.x + (sx - cx) / pixelsPerUnit, center.y - (sy - cy) / pixelsPerUnit};
}

bool CameraView::Overlaps(Vec2 min, Vec2 max) const {
  return max.x >= center.x - halfWidth && min.x <= center.x + halfWidth &&
         max.y >= center.y - halfHeight && min.y <= center.y + halfHeight;
}

CameraView Camera::ViewFor(int screenWidth, int screenHeight) const {
  CameraView v;
  v.viewport = FitAspect(screenWidth, screenHeight);
  v.center = transform().position();
  v.halfHeight = orthographicSize > 0.0f ? orthographicSize : 5.0f;
  v.halfWidth = v.halfHeight * PORTRAIT_ASPECT;
  v.pixelsPerUnit = static_cast<float>(v.viewport.h) / (2.0f * v.halfHeight);
  return v;
}

}  // namespace upward
