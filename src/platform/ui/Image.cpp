#include "platform/ui/Image.h"

#include <algorithm>

#include "platform/render/DrawList.h"
#include "platform/render/SpriteCache.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UILayout.h"

namespace upward {

bool Image::sliced() const {
  if (border.size() != 4) return false;
  for (float b : border)
    if (b > 0.0f) return true;
  return false;
}

void Image::Draw(DrawList& list, const UIElement& e, int clip) {
  const Color tint = drawColor();
  if (tint.a <= 0.0f) return;
  const UIRect s = e.canvas->CanvasToScreen(e.rect);
  if (s.width <= 0.0f || s.height <= 0.0f) return;
  SpriteCache& sprites = list.sprites();
  SDL_FRect dst{s.x, static_cast<float>(list.outputHeight()) - (s.y + s.height), s.width, s.height};
  DrawItem item;
  item.color = ToSdlColor(tint);
  item.clip = clip;
  const std::string& path = activeSprite();
  Vec2 natural;
  if (path.empty() || !sprites.NaturalSize(path, natural)) {
    if (!path.empty()) return;  // a sprite that cannot be read draws nothing
    item.dst = dst;
    list.AddScreen(item);
    ++list.stats().imagesDrawn;
    return;
  }
  if (sliced()) {
    const float scale = e.canvas->scaleFactor();
    const SpriteTexture tex = sprites.Get(path, std::max(1, RoundPx(natural.x * scale)),
                                          std::max(1, RoundPx(natural.y * scale)), true);
    if (!tex) return;
    const float texPerSprite = static_cast<float>(tex.w) / natural.x;
    // Borders: left, bottom, right, top; in texture pixels and in screen pixels.
    float b[4], d[4];
    for (int i = 0; i < 4; ++i) {
      b[i] = std::max(0.0f, border[static_cast<size_t>(i)]) * texPerSprite;
      d[i] = std::max(0.0f, border[static_cast<size_t>(i)]) * pixelsPerUnitMultiplier * scale;
    }
    // A rectangle smaller than its borders shrinks them evenly.
    const float fx = d[0] + d[2] > dst.w ? dst.w / (d[0] + d[2]) : 1.0f;
    const float fy = d[1] + d[3] > dst.h ? dst.h / (d[1] + d[3]) : 1.0f;
    d[0] *= fx;
    d[2] *= fx;
    d[1] *= fy;
    d[3] *= fy;
    const float sx[4] = {0, b[0], static_cast<float>(tex.w) - b[2], static_cast<float>(tex.w)};
    const float sy[4] = {0, b[3], static_cast<float>(tex.h) - b[1], static_cast<float>(tex.h)};
    const float dx[4] = {dst.x, dst.x + d[0], dst.x + dst.w - d[2], dst.x + dst.w};
    const float dy[4] = {dst.y, dst.y + d[3], dst.y + dst.h - d[1], dst.y + dst.h};
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) {
        const int srcW = RoundPx(sx[col + 1]) - RoundPx(sx[col]);
        const int srcH = RoundPx(sy[row + 1]) - RoundPx(sy[row]);
        const float dstW = dx[col + 1] - dx[col], dstH = dy[row + 1] - dy[row];
        if (srcW <= 0 || srcH <= 0 || dstW <= 0.0f || dstH <= 0.0f) continue;
        DrawItem piece = item;
        piece.texture = tex.texture;
        piece.src = {RoundPx(sx[col]), RoundPx(sy[row]), srcW, srcH};
        piece.hasSrc = true;
        piece.dst = {dx[col], dy[row], dstW, dstH};
        list.AddScreen(piece);
      }
    ++list.stats().imagesDrawn;
    return;
  }
  if (preserveAspect && natural.x > 0.0f && natural.y > 0.0f) {
    const float k = std::min(dst.w / natural.x, dst.h / natural.y);
    const float w = natural.x * k, h = natural.y * k;
    dst = {dst.x + (dst.w - w) * 0.5f, dst.y + (dst.h - h) * 0.5f, w, h};
  }
  const int pxW = std::max(1, RoundPx(dst.w));
  const int pxH = std::max(1, RoundPx(dst.h));
  const SpriteTexture tex = sprites.Get(path, pxW, pxH, true);
  if (!tex) return;
  item.texture = tex.texture;
  item.dst = {static_cast<float>(RoundPx(dst.x)), static_cast<float>(RoundPx(dst.y)),
              static_cast<float>(pxW), static_cast<float>(pxH)};
  list.AddScreen(item);
  ++list.stats().imagesDrawn;
}

}  // namespace upward
