// SVG documents drawn by SDL_image's own rasteriser, for builds without librsvg (the browser's).
// It draws what the game's sprites need except objectBoundingBox gradients, which it paints in
// their last colour, and patterns, which it leaves out.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "platform/render/SvgRasterizer.h"

namespace upward {
namespace {

SDL_Surface* Load(const std::string& svg, int w, int h) {
  SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
  if (rw == nullptr) return nullptr;
  SDL_Surface* s = w > 0 ? IMG_LoadSizedSVG_RW(rw, w, h) : IMG_LoadSVG_RW(rw);
  SDL_RWclose(rw);
  return s;
}

}  // namespace

bool SvgIntrinsicSize(const std::string& svg, Vec2& out) {
  SDL_Surface* s = Load(svg, 0, 0);
  if (s == nullptr) return false;
  out = {static_cast<float>(s->w), static_cast<float>(s->h)};
  SDL_FreeSurface(s);
  return out.x > 0 && out.y > 0;
}

SDL_Surface* RasterizeSvg(const std::string& svg, int w, int h, bool stretch) {
  if (w <= 0 || h <= 0) {
    SDL_SetError("no pixels to draw into (%dx%d)", w, h);
    return nullptr;
  }
  Vec2 natural{};
  if (!SvgIntrinsicSize(svg, natural)) return nullptr;
  const double scale = std::min(w / natural.x, h / natural.y);
  const int fw = std::clamp(static_cast<int>(std::lround(natural.x * scale)), 1, w);
  const int fh = std::clamp(static_cast<int>(std::lround(natural.y * scale)), 1, h);
  SDL_Surface* drawn = Load(svg, fw, fh);
  if (drawn == nullptr) return nullptr;
  SDL_Surface* out = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(drawn);
  if (out == nullptr || !stretch || (out->w == w && out->h == h)) return out;
  // This rasteriser keeps the aspect: the fitted picture is stretched to the rectangle.
  SDL_Surface* stretched = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (stretched != nullptr) {
    SDL_SetSurfaceBlendMode(out, SDL_BLENDMODE_NONE);
    if (SDL_BlitScaled(out, nullptr, stretched, nullptr) != 0) {
      SDL_FreeSurface(stretched);
      stretched = nullptr;
    }
  }
  SDL_FreeSurface(out);
  return stretched;
}

}  // namespace upward
