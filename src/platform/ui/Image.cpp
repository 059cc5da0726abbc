/*
 * Turns a laid-out element into one draw item, as a plain rectangle, a nine-sliced sprite or a
 * stretched sprite. Draw maps the canvas rectangle to screen pixels, flips it to a top-left
 * origin, and asks the sprite cache for a texture of the pixel size it will cover. Invisible tints
 * and empty rectangles leave early, before the cache is asked for anything.
 */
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
  // Canvas pixels count up from the bottom, the draw list's down from the top: on an output 1920
  // high, a rectangle at y 100 and 200 high starts at 1620.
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
    SpriteCut cut;
    // The sprite's raster size before slicing: 64 sprite pixels at a canvas scale of 1.5 become
    // 96, so texPerSprite is 1.5.
    cut.baseW = std::max(1, RoundPx(natural.x * scale));
    cut.baseH = std::max(1, RoundPx(natural.y * scale));
    const float texPerSprite = static_cast<float>(cut.baseW) / natural.x;
    // The rectangle's edges at whole pixels, so it meets its neighbours without a seam and is
    // drawn pixel for pixel.
    const int x0 = RoundPx(dst.x), x1 = RoundPx(dst.x + dst.w);
    const int y0 = RoundPx(dst.y), y1 = RoundPx(dst.y + dst.h);
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return;
    // Borders: left, bottom, right, top; in raster pixels and in screen pixels.
    float d[4];
    for (int i = 0; i < 4; ++i) {
      // Negative borders count as zero. The multiplier changes only the border on screen, not the
      // part cut from the raster: a border of 10 with both scales at 1.5 and a multiplier of 2
      // cuts 15 pixels and covers 30.
      const float b = std::max(0.0f, border[static_cast<size_t>(i)]);
      cut.srcBorder[static_cast<size_t>(i)] = RoundPx(b * texPerSprite);
      d[i] = b * pixelsPerUnitMultiplier * scale;
    }
    // A rectangle smaller than its borders shrinks them evenly.
    const float fx =
        d[0] + d[2] > static_cast<float>(w) ? static_cast<float>(w) / (d[0] + d[2]) : 1.0f;
    const float fy =
        d[1] + d[3] > static_cast<float>(h) ? static_cast<float>(h) / (d[1] + d[3]) : 1.0f;
    cut.dstBorder = {RoundPx(d[0] * fx), RoundPx(d[1] * fy), RoundPx(d[2] * fx),
                     RoundPx(d[3] * fy)};
    // Two shrunk borders can both round up, as 2.5 and 2.5 in a width of 5 might, so the right and
    // top ones give way to keep the sum within the rectangle.
    cut.dstBorder[2] = std::min(cut.dstBorder[2], w - cut.dstBorder[0]);
    cut.dstBorder[3] = std::min(cut.dstBorder[3], h - cut.dstBorder[1]);
    // Settled also records the size, so it must run just once per draw; a second call with the
    // same size would report it settled at once.
    const SpriteTexture tex = sprites.Get(path, w, h, Settled(w, h), cut);
    if (!tex) return;
    item.texture = tex.texture;
    item.dst = {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(w),
                static_cast<float>(h)};
    list.AddScreen(item);
    ++list.stats().imagesDrawn;
    return;
  }
  if (preserveAspect && natural.x > 0.0f && natural.y > 0.0f) {
    // The tighter direction decides: a 100 by 50 sprite in a 300 by 300 rectangle gets k = 3, is
    // 300 by 150, and moves down 75 to the centre.
    const float k = std::min(dst.w / natural.x, dst.h / natural.y);
    const float w = natural.x * k, h = natural.y * k;
    dst = {dst.x + (dst.w - w) * 0.5f, dst.y + (dst.h - h) * 0.5f, w, h};
  }
  const int pxW = std::max(1, RoundPx(dst.w));
  const int pxH = std::max(1, RoundPx(dst.h));
  // Rasterised stretched to the rectangle, so it is drawn pixel for pixel.
  SpriteCut stretched;
  stretched.stretch = true;
  const SpriteTexture tex = sprites.Get(path, pxW, pxH, Settled(pxW, pxH), stretched);
  if (!tex) return;
  item.texture = tex.texture;
  item.dst = {static_cast<float>(RoundPx(dst.x)), static_cast<float>(RoundPx(dst.y)),
              static_cast<float>(pxW), static_cast<float>(pxH)};
  list.AddScreen(item);
  ++list.stats().imagesDrawn;
}

}  // namespace upward
