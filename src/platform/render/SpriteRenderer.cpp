#include "platform/render/SpriteRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/render/DrawList.h"
#include "platform/render/SpriteCache.h"

namespace upward {

const std::string& SpriteRenderer::currentSprite() const {
  if (frames.empty()) return sprite;
  const int n = static_cast<int>(frames.size());
  const int i = ((frame % n) + n) % n;
  return frames[static_cast<size_t>(i)];
}

int SpriteRenderer::currentCell() const {
  if (!frames.empty()) return 0;
  const int cells = (sheetColumns > 0 ? sheetColumns : 1) * (sheetRows > 0 ? sheetRows : 1);
  return ((frame % cells) + cells) % cells;
}

void SpriteRenderer::AddDrawItems(DrawList& list) {
  const std::string& path = currentSprite();
  if (path.empty()) return;
  SpriteCache& sprites = list.sprites();
  Vec2 natural;
  if (!sprites.NaturalSize(path, natural)) return;
  const CameraView& view = list.view();
  const float ppu = view.pixelsPerUnit;
  const int cols = std::max(1, frames.empty() ? sheetColumns : 1);
  const int rows = std::max(1, frames.empty() ? sheetRows : 1);
  const Vec2 cellPx{natural.x / static_cast<float>(cols), natural.y / static_cast<float>(rows)};
  const float unitsPerPixel = pixelsPerUnit > 0.0f ? 1.0f / pixelsPerUnit : 0.01f;
  const Vec2 base = (size.x > 0.0f && size.y > 0.0f) ? size : cellPx * unitsPerPixel;
  const Transform& t = transform();
  const Vec2 scale = t.lossyScale();
  const float w = base.x * std::fabs(scale.x);
  const float h = base.y * std::fabs(scale.y);
  if (w <= 0.0f || h <= 0.0f) return;
  const Vec2 center = t.TransformPoint({(0.5f - pivot.x) * base.x, (0.5f - pivot.y) * base.y});
  const float rotation = t.rotation();
  // Culling on the rotated box's bounds.
  const float rad = rotation * DEG_TO_RAD;
  const float cs = std::fabs(std::cos(rad)), sn = std::fabs(std::sin(rad));
  const Vec2 half{(w * cs + h * sn) * 0.5f, (w * sn + h * cs) * 0.5f};
  if (!view.Overlaps(center - half, center + half)) {
    ++list.stats().spritesCulled;
    return;
  }
  const int pxW = std::max(1, RoundPx(w * ppu));
  const int pxH = std::max(1, RoundPx(h * ppu));
  const bool settled = pxW == lastPixelWidth && pxH == lastPixelHeight;
  lastPixelWidth = pxW;
  lastPixelHeight = pxH;
  // The texture is the sprite stretched to its size and mirrored in advance: drawn as it is, it
  // costs no more than a plain one and a clip cuts it exactly where it lies.
  int flip = SDL_FLIP_NONE;
  if (flipX != (scale.x < 0.0f)) flip |= SDL_FLIP_HORIZONTAL;
  if (flipY != (scale.y < 0.0f)) flip |= SDL_FLIP_VERTICAL;
  SpriteCut cut;
  cut.stretch = true;  // drawn at its size whatever the sprite's own aspect
  cut.flip = flip;
  const SpriteTexture tex = sprites.Get(path, pxW * cols, pxH * rows, settled, cut);
  if (!tex) return;

  DrawItem item;
  item.texture = tex.texture;
  if (cols > 1 || rows > 1) {
    const int cell = currentCell();
    const int cw = tex.w / cols, ch = tex.h / rows;
    // The sheet is mirrored as a whole, so its cells are too: the first column is now the last,
    // counted from the mirrored edge.
    int x = (cell % cols) * cw, y = (cell / cols) * ch;
    if ((flip & SDL_FLIP_HORIZONTAL) != 0) x = tex.w - x - cw;
    if ((flip & SDL_FLIP_VERTICAL) != 0) y = tex.h - y - ch;
    item.src = {x, y, cw, ch};
    item.hasSrc = true;
  }
  const Vec2 sc = view.WorldToScreen(center);
  if (rotation == 0.0f) {
    item.dst = {static_cast<float>(RoundPx(sc.x - static_cast<float>(pxW) * 0.5f)),
                static_cast<float>(RoundPx(sc.y - static_cast<float>(pxH) * 0.5f)),
                static_cast<float>(pxW), static_cast<float>(pxH)};
  } else {
    item.dst = {sc.x - w * ppu * 0.5f, sc.y - h * ppu * 0.5f, w * ppu, h * ppu};
    item.angle = -rotation;
  }
  item.color = ToSdlColor(color);
  item.layer = sortingLayer;
  item.order = sortingOrder;
  list.AddWorld(item);
  ++list.stats().spritesDrawn;
}

}  // namespace upward
