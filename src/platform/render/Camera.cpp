/*
 * Fits a world rectangle into the screen's portrait column and converts points between world and
 * screen. IncludeInPlayArea gathers the rectangle, ViewFor turns it into a CameraView for one
 * screen shape, and that view then converts points and tests boxes without going back to the
 * camera. World y grows upward and screen y downward, so both conversions flip y.
 */
#include "platform/render/Camera.h"

#include <algorithm>

#include "platform/GameObject.h"

namespace upward {

Vec2 CameraView::WorldToScreen(Vec2 world) const {
  const float cx = static_cast<float>(viewport.x) + static_cast<float>(viewport.w) * 0.5f;
  const float cy = static_cast<float>(viewport.y) + static_cast<float>(viewport.h) * 0.5f;
  return {cx + (world.x - center.x) * pixelsPerUnit, cy - (world.y - center.y) * pixelsPerUnit};
}

Vec2 CameraView::ScreenToWorld(Vec2 pointerFromBottom, int screenHeight) const {
  const float sx = pointerFromBottom.x;
  // The pointer's height counts from the bottom: 100 on a screen 800 high becomes row 700.
  const float sy = static_cast<float>(screenHeight) - pointerFromBottom.y;
  const float cx = static_cast<float>(viewport.x) + static_cast<float>(viewport.w) * 0.5f;
  const float cy = static_cast<float>(viewport.y) + static_cast<float>(viewport.h) * 0.5f;
  // Without a positive scale the divisions below have no meaning, so every pointer maps to the
  // centre.
  if (pixelsPerUnit <= 0.0f) return center;
  return {center.x + (sx - cx) / pixelsPerUnit, center.y - (sy - cy) / pixelsPerUnit};
}

// Boxes that only touch the view's edge count as overlapping.
bool CameraView::Overlaps(Vec2 min, Vec2 max) const {
  return max.x >= center.x - halfWidth && min.x <= center.x + halfWidth &&
         max.y >= center.y - halfHeight && min.y <= center.y + halfHeight;
}

void Camera::IncludeInPlayArea(Vec2 min, Vec2 max) {
  // The first rectangle replaces the unset corners, which would otherwise pull the world's origin
  // into the area.
  if (!HasPlayArea()) {
    playAreaMin = min;
    playAreaMax = max;
    return;
  }
  playAreaMin = {std::min(playAreaMin.x, min.x), std::min(playAreaMin.y, min.y)};
  playAreaMax = {std::max(playAreaMax.x, max.x), std::max(playAreaMax.y, max.y)};
}

CameraView Camera::ViewFor(const ScreenShape& shape) const {
  CameraView v;
  v.viewport = {0, 0, shape.width, shape.height};
  const Viewport& column = shape.column;
  const float columnW = static_cast<float>(column.w);
  const float columnH = static_cast<float>(column.h);
  // The screen rectangle the area is fitted into (top-left origin) and the area itself.
  float freeTop = static_cast<float>(column.y);
  float freeH = columnH;
  Vec2 areaMin, areaMax;
  if (HasPlayArea()) {
    const float top = std::max(0.0f, clearTop) * shape.referenceScale;
    // The band at the bottom is the advertising banner's, which a landscape screen's interface
    // lays out in its own units (WIDE_LAYOUT_HEIGHT high).
    const float bottomScale = shape.wide ? static_cast<float>(shape.safe.h) / WIDE_LAYOUT_HEIGHT
                                         : shape.referenceScale;
    const float bottom = std::max(0.0f, clearBottom) * bottomScale;
    freeTop += top;
    // At least one pixel stays, so bands taller than the column cannot make the scale zero or
    // negative.
    freeH = std::max(1.0f, columnH - top - bottom);
    areaMin = playAreaMin;
    areaMax = playAreaMax;
  } else {
    const float half = orthographicSize > 0.0f ? orthographicSize : 5.0f;
    const Vec2 at = transform().position();
    areaMin = {at.x - half * PORTRAIT_ASPECT, at.y - half};
    areaMax = {at.x + half * PORTRAIT_ASPECT, at.y + half};
  }
  const Vec2 area{areaMax.x - areaMin.x, areaMax.y - areaMin.y};
  // The smaller scale shows the area whole: 10 by 10 units in 500 by 800 pixels gives 50, not 80.
  v.pixelsPerUnit = std::max(1e-3f, std::min(columnW / area.x, freeH / area.y));
  // The area's centre goes to the middle of the free band; the screen's centre follows.
  const float freeCx = static_cast<float>(column.x) + columnW * 0.5f;
  const float freeCy = freeTop + freeH * 0.5f;
  const float screenCx = static_cast<float>(shape.width) * 0.5f;
  const float screenCy = static_cast<float>(shape.height) * 0.5f;
  const Vec2 areaCentre{(areaMin.x + areaMax.x) * 0.5f, (areaMin.y + areaMax.y) * 0.5f};
  // With the band's middle 40 pixels below the screen's and 50 pixels per unit, the view centres
  // 0.8 units above the area.
  v.center = {areaCentre.x + (screenCx - freeCx) / v.pixelsPerUnit,
              areaCentre.y - (screenCy - freeCy) / v.pixelsPerUnit};
  v.halfWidth = static_cast<float>(shape.width) * 0.5f / v.pixelsPerUnit;
  v.halfHeight = static_cast<float>(shape.height) * 0.5f / v.pixelsPerUnit;
  return v;
}

}  // namespace upward
