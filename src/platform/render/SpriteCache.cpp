#include "platform/render/SpriteCache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>

#include "platform/DataFolder.h"
#include "platform/Log.h"

namespace upward {

namespace {
constexpr int kMaxTextureSide = 4096;
// Frames a texture may go unused before it is freed.
constexpr std::uint64_t kKeepFrames = 240;
}  // namespace

SpriteCache::SpriteCache(SDL_Renderer* renderer, const DataFolder& data)
    : renderer_(renderer), data_(&data) {}

SpriteCache::~SpriteCache() { Clear(); }

std::string SpriteCache::FileOf(const std::string& resourcePath) {
  if (resourcePath.size() >= 4 && resourcePath.compare(resourcePath.size() - 4, 4, ".svg") == 0)
    return resourcePath;
  return resourcePath + ".svg";
}

SpriteCache::Entry& SpriteCache::Load(const std::string& path) {
  Entry& e = entries_[path];
  if (e.loaded) return e;
  e.loaded = true;
  std::string error;
  auto text = data_->Read(FileOf(path), &error);
  if (!text) {
    Log("sprite \"", path, "\": ", error);
    return e;
  }
  e.svg = std::move(*text);
  SDL_RWops* rw = SDL_RWFromConstMem(e.svg.data(), static_cast<int>(e.svg.size()));
  SDL_Surface* s = rw != nullptr ? IMG_LoadSVG_RW(rw) : nullptr;
  if (rw != nullptr) SDL_RWclose(rw);
  if (s == nullptr || s->w <= 0 || s->h <= 0) {
    Log("sprite \"", path, "\": not a readable SVG (", SDL_GetError(), ")");
    if (s != nullptr) SDL_FreeSurface(s);
    e.svg.clear();
    return e;
  }
  e.natural = {static_cast<float>(s->w), static_cast<float>(s->h)};
  SDL_FreeSurface(s);
  e.ok = true;
  return e;
}

bool SpriteCache::NaturalSize(const std::string& path, Vec2& out) {
  Entry& e = Load(path);
  if (!e.ok) return false;
  out = e.natural;
  return true;
}

SpriteTexture SpriteCache::Rasterize(Entry& e, const std::string& path, int w, int h) {
  SDL_RWops* rw = SDL_RWFromConstMem(e.svg.data(), static_cast<int>(e.svg.size()));
  if (rw == nullptr) return {};
  SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
  SDL_RWclose(rw);
  if (s == nullptr) {
    Log("sprite \"", path, "\": rasterising at ", w, "x", h, " failed (", SDL_GetError(), ")");
    return {};
  }
  SpriteTexture t{SDL_CreateTextureFromSurface(renderer_, s), s->w, s->h};
  SDL_FreeSurface(s);
  if (!t) {
    Log("sprite \"", path, "\": no texture (", SDL_GetError(), ")");
    return {};
  }
  SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
  ++rasterCount_;
  e.rasters.push_back({w, h, t, frame_});
  return t;
}

SpriteTexture SpriteCache::Get(const std::string& path, int w, int h, bool allowNew) {
  Entry& e = Load(path);
  if (!e.ok) return {};
  w = std::clamp(w, 1, kMaxTextureSide);
  h = std::clamp(h, 1, kMaxTextureSide);
  Raster* nearest = nullptr;
  int nearestDistance = 0;
  for (Raster& r : e.rasters) {
    if (r.w == w && r.h == h) {
      r.lastUsed = frame_;
      return r.texture;
    }
    const int d = std::abs(r.w - w) + std::abs(r.h - h);
    if (nearest == nullptr || d < nearestDistance) {
      nearest = &r;
      nearestDistance = d;
    }
  }
  if (!allowNew && nearest != nullptr) {
    nearest->lastUsed = frame_;
    return nearest->texture;
  }
  return Rasterize(e, path, w, h);
}

void SpriteCache::EndFrame() {
  ++frame_;
  if (frame_ % 60 != 0) return;
  for (auto& [path, e] : entries_) {
    auto& rs = e.rasters;
    rs.erase(std::remove_if(rs.begin(), rs.end(),
                            [&](const Raster& r) {
                              if (frame_ - r.lastUsed <= kKeepFrames) return false;
                              SDL_DestroyTexture(r.texture.texture);
                              return true;
                            }),
             rs.end());
  }
}

void SpriteCache::Clear() {
  for (auto& [path, e] : entries_) {
    for (Raster& r : e.rasters) SDL_DestroyTexture(r.texture.texture);
    e.rasters.clear();
  }
}

size_t SpriteCache::textureCount() const {
  size_t n = 0;
  for (const auto& [path, e] : entries_) n += e.rasters.size();
  return n;
}

}  // namespace upward
