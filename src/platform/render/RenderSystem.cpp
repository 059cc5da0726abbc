#include "platform/render/RenderSystem.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "platform/DataFolder.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextLayout.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UISystem.h"

namespace upward {

namespace {

Uint8 Channel(float v) {
  return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
SDL_Color ToSdl(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

int RoundPx(float v) { return static_cast<int>(std::lround(v)); }

// Frames a label's texture may go unused before it is freed.
constexpr std::uint64_t kKeepTextFrames = 240;

void AppendNumber(std::string& key, float v) {
  key.append(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace

std::unique_ptr<RenderSystem> RenderSystem::CreateForWindow(SDL_Window* window,
                                                            const DataFolder& data,
                                                            std::string* error) {
  SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (r == nullptr) r = SDL_CreateRenderer(window, -1, 0);
  if (r == nullptr) {
    if (error != nullptr) *error = std::string("cannot create a renderer: ") + SDL_GetError();
    return nullptr;
  }
  return std::unique_ptr<RenderSystem>(new RenderSystem(r, nullptr, window, data, true));
}

std::unique_ptr<RenderSystem> RenderSystem::CreateHeadless(const DataFolder& data, int width,
                                                           int height, std::string* error) {
  width = std::max(1, width);
  height = std::max(1, height);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = s != nullptr ? SDL_CreateSoftwareRenderer(s) : nullptr;
  if (r == nullptr) {
    if (error != nullptr)
      *error = std::string("cannot create a software renderer: ") + SDL_GetError();
    if (s != nullptr) SDL_FreeSurface(s);
    return nullptr;
  }
  return std::unique_ptr<RenderSystem>(new RenderSystem(r, s, nullptr, data, true));
}

RenderSystem::RenderSystem(SDL_Renderer* renderer, const DataFolder& data)
    : RenderSystem(renderer, nullptr, nullptr, data, false) {}

RenderSystem::RenderSystem(SDL_Renderer* renderer, SDL_Surface* surface, SDL_Window* window,
                           const DataFolder& data, bool owns)
    : renderer_(renderer),
      surface_(surface),
      window_(window),
      ownsRenderer_(owns),
      data_(&data),
      sprites_(std::make_unique<SpriteCache>(renderer, data)),
      fonts_(std::make_unique<FontLibrary>(data)) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_GetRendererOutputSize(renderer_, &outputW_, &outputH_);
}

RenderSystem::~RenderSystem() {
  ReleaseTextures();
  sprites_.reset();
  fonts_.reset();
  if (ownsRenderer_ && renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (surface_ != nullptr) SDL_FreeSurface(surface_);
}

void RenderSystem::ReleaseTextures() {
  for (auto& [key, entry] : texts_)
    if (entry.texture != nullptr) SDL_DestroyTexture(entry.texture);
  texts_.clear();
  if (sprites_) sprites_->Clear();
}

bool RenderSystem::ResizeHeadless(int width, int height) {
  if (surface_ == nullptr || !ownsRenderer_) return false;
  width = std::max(1, width);
  height = std::max(1, height);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = s != nullptr ? SDL_CreateSoftwareRenderer(s) : nullptr;
  if (r == nullptr) {
    Log("render: cannot resize the headless surface to ", width, "x", height, " (", SDL_GetError(),
        ")");
    if (s != nullptr) SDL_FreeSurface(s);
    return false;
  }
  ReleaseTextures();
  SDL_DestroyRenderer(renderer_);
  SDL_FreeSurface(surface_);
  renderer_ = r;
  surface_ = s;
  sprites_->SetRenderer(r);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_GetRendererOutputSize(renderer_, &outputW_, &outputH_);
  return true;
}

void RenderSystem::Draw(Scene& scene) {
  PrepareFrame(scene);
  SubmitFrame();
  Present();
}

int RenderSystem::ClipIndex(const SDL_Rect& r) {
  if (!clips_.empty()) {
    const SDL_Rect& last = clips_.back();
    if (last.x == r.x && last.y == r.y && last.w == r.w && last.h == r.h)
      return static_cast<int>(clips_.size()) - 1;
  }
  clips_.push_back(r);
  return static_cast<int>(clips_.size()) - 1;
}

void RenderSystem::PrepareFrame(Scene& scene) {
  const std::uint64_t rasterBefore = stats_.textRasterizations;
  stats_ = Stats{};
  stats_.textRasterizations = rasterBefore;
  SDL_GetRendererOutputSize(renderer_, &outputW_, &outputH_);
  world_.clear();
  ui_.clear();
  clips_.clear();
  const Viewport vp = FitAspect(outputW_, outputH_);
  ClipIndex({vp.x, vp.y, vp.w, vp.h});
  PrepareWorld(scene);
  PrepareUI(scene);
}

void RenderSystem::PrepareWorld(Scene& scene) {
  hadCamera_ = false;
  Camera* camera = nullptr;
  for (Camera* c : scene.FindComponents<Camera>())
    if (c->enabled()) {
      camera = c;
      break;
    }
  if (camera == nullptr) return;
  hadCamera_ = true;
  view_ = camera->ViewFor(outputW_, outputH_);
  background_ = ToSdl(camera->backgroundColor);
  const float ppu = view_.pixelsPerUnit;

  for (SpriteRenderer* sr : scene.FindComponents<SpriteRenderer>()) {
    if (!sr->enabled()) continue;
    const std::string& path = sr->currentSprite();
    if (path.empty()) continue;
    Vec2 natural;
    if (!sprites_->NaturalSize(path, natural)) continue;
    const int cols = std::max(1, sr->frames.empty() ? sr->sheetColumns : 1);
    const int rows = std::max(1, sr->frames.empty() ? sr->sheetRows : 1);
    const Vec2 cellPx{natural.x / static_cast<float>(cols), natural.y / static_cast<float>(rows)};
    const float unitsPerPixel = sr->pixelsPerUnit > 0.0f ? 1.0f / sr->pixelsPerUnit : 0.01f;
    const Vec2 base = (sr->size.x > 0.0f && sr->size.y > 0.0f) ? sr->size : cellPx * unitsPerPixel;
    const Transform& t = sr->transform();
    const Vec2 scale = t.lossyScale();
    const float w = base.x * std::fabs(scale.x);
    const float h = base.y * std::fabs(scale.y);
    if (w <= 0.0f || h <= 0.0f) continue;
    const Vec2 center =
        t.TransformPoint({(0.5f - sr->pivot.x) * base.x, (0.5f - sr->pivot.y) * base.y});
    const float rotation = t.rotation();
    // Culling on the rotated box's bounds.
    const float rad = rotation * kDegToRad;
    const float cs = std::fabs(std::cos(rad)), sn = std::fabs(std::sin(rad));
    const Vec2 half{(w * cs + h * sn) * 0.5f, (w * sn + h * cs) * 0.5f};
    if (!view_.Overlaps(center - half, center + half)) {
      ++stats_.spritesCulled;
      continue;
    }
    const int pxW = std::max(1, RoundPx(w * ppu));
    const int pxH = std::max(1, RoundPx(h * ppu));
    const bool settled = pxW == sr->lastPixelWidth && pxH == sr->lastPixelHeight;
    sr->lastPixelWidth = pxW;
    sr->lastPixelHeight = pxH;
    const SpriteTexture tex = sprites_->Get(path, pxW * cols, pxH * rows, settled);
    if (!tex) continue;

    DrawItem item;
    item.texture = tex.texture;
    if (cols > 1 || rows > 1) {
      const int cell = sr->currentCell();
      const int cw = tex.w / cols, ch = tex.h / rows;
      item.src = {(cell % cols) * cw, (cell / cols) * ch, cw, ch};
      item.hasSrc = true;
    }
    const Vec2 sc = view_.WorldToScreen(center);
    if (rotation == 0.0f) {
      item.dst = {static_cast<float>(RoundPx(sc.x - static_cast<float>(pxW) * 0.5f)),
                  static_cast<float>(RoundPx(sc.y - static_cast<float>(pxH) * 0.5f)),
                  static_cast<float>(pxW), static_cast<float>(pxH)};
    } else {
      item.dst = {sc.x - w * ppu * 0.5f, sc.y - h * ppu * 0.5f, w * ppu, h * ppu};
      item.angle = -rotation;
    }
    int flip = SDL_FLIP_NONE;
    if (sr->flipX != (scale.x < 0.0f)) flip |= SDL_FLIP_HORIZONTAL;
    if (sr->flipY != (scale.y < 0.0f)) flip |= SDL_FLIP_VERTICAL;
    item.flip = static_cast<SDL_RendererFlip>(flip);
    item.color = ToSdl(sr->color);
    item.layer = sr->sortingLayer;
    item.order = sr->sortingOrder;
    world_.push_back(item);
    ++stats_.spritesDrawn;
  }

  for (ParticleSystem* ps : scene.FindComponents<ParticleSystem>()) {
    if (!ps->enabled() || ps->particles().empty()) continue;
    SpriteTexture tex;
    if (!ps->sprite.empty()) {
      const int px = std::max(1, RoundPx(std::max(ps->startSize, ps->endSize) * ppu));
      tex = sprites_->Get(ps->sprite, px, px, true);
    }
    for (const Particle& p : ps->particles()) {
      const float size = ps->SizeOf(p);
      if (size <= 0.0f) continue;
      const Vec2 half{size * 0.5f, size * 0.5f};
      if (!view_.Overlaps(p.position - half, p.position + half)) continue;
      const Vec2 sc = view_.WorldToScreen(p.position);
      DrawItem item;
      item.texture = tex.texture;
      item.dst = {sc.x - size * ppu * 0.5f, sc.y - size * ppu * 0.5f, size * ppu, size * ppu};
      item.color = ToSdl(ps->ColorOf(p));
      item.layer = ps->sortingLayer;
      item.order = ps->sortingOrder;
      world_.push_back(item);
      ++stats_.particlesDrawn;
    }
  }

  std::stable_sort(world_.begin(), world_.end(), [](const DrawItem& a, const DrawItem& b) {
    return a.layer != b.layer ? a.layer < b.layer : a.order < b.order;
  });
}

void RenderSystem::PrepareUI(Scene& scene) {
  LayoutScene(scene, outputW_, outputH_, elements_);
  const SDL_Rect vpClip = clips_.front();
  for (const UIElement& e : elements_) {
    int clip = 0;
    if (e.clipped) {
      const UIRect s = e.canvas->CanvasToScreen(e.clip);
      SDL_Rect r{RoundPx(s.x), outputH_ - RoundPx(s.y + s.height), RoundPx(s.width),
                 RoundPx(s.height)};
      SDL_Rect inter;
      if (!SDL_IntersectRect(&r, &vpClip, &inter)) inter = {0, 0, 0, 0};
      clip = ClipIndex(inter);
    } else {
      clip = ClipIndex(vpClip);
    }
    if (Image* img = e.object->GetComponent<Image>(); img != nullptr && img->enabled())
      AddImage(e, *img, clip);
    if (Text* txt = e.object->GetComponent<Text>(); txt != nullptr && txt->enabled())
      AddText(e, *txt, clip);
  }
}

void RenderSystem::AddImage(const UIElement& e, Image& image, int clip) {
  const Color color = image.drawColor();
  if (color.a <= 0.0f) return;
  const UIRect s = e.canvas->CanvasToScreen(e.rect);
  if (s.width <= 0.0f || s.height <= 0.0f) return;
  SDL_FRect dst{s.x, static_cast<float>(outputH_) - (s.y + s.height), s.width, s.height};
  DrawItem item;
  item.color = ToSdl(color);
  item.clip = clip;
  const std::string& path = image.activeSprite();
  Vec2 natural;
  if (path.empty() || !sprites_->NaturalSize(path, natural)) {
    if (!path.empty()) return;  // a sprite that cannot be read draws nothing
    item.dst = dst;
    ui_.push_back(item);
    ++stats_.imagesDrawn;
    return;
  }
  if (image.sliced()) {
    const float scale = e.canvas->scaleFactor();
    const SpriteTexture tex = sprites_->Get(path, std::max(1, RoundPx(natural.x * scale)),
                                            std::max(1, RoundPx(natural.y * scale)), true);
    if (!tex) return;
    const float texPerSprite = static_cast<float>(tex.w) / natural.x;
    // Borders: left, bottom, right, top; in texture pixels and in screen pixels.
    float b[4], d[4];
    for (int i = 0; i < 4; ++i) {
      b[i] = std::max(0.0f, image.border[static_cast<size_t>(i)]) * texPerSprite;
      d[i] = std::max(0.0f, image.border[static_cast<size_t>(i)]) * image.pixelsPerUnitMultiplier *
             scale;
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
        ui_.push_back(piece);
      }
    ++stats_.imagesDrawn;
    return;
  }
  if (image.preserveAspect && natural.x > 0.0f && natural.y > 0.0f) {
    const float k = std::min(dst.w / natural.x, dst.h / natural.y);
    const float w = natural.x * k, h = natural.y * k;
    dst = {dst.x + (dst.w - w) * 0.5f, dst.y + (dst.h - h) * 0.5f, w, h};
  }
  const int pxW = std::max(1, RoundPx(dst.w));
  const int pxH = std::max(1, RoundPx(dst.h));
  const SpriteTexture tex = sprites_->Get(path, pxW, pxH, true);
  if (!tex) return;
  item.texture = tex.texture;
  item.dst = {static_cast<float>(RoundPx(dst.x)), static_cast<float>(RoundPx(dst.y)),
              static_cast<float>(pxW), static_cast<float>(pxH)};
  ui_.push_back(item);
  ++stats_.imagesDrawn;
}

void RenderSystem::AddText(const UIElement& e, Text& text, int clip) {
  if (text.text().empty()) return;
  const float scale = e.canvas->scaleFactor();
  const UIRect s = e.canvas->CanvasToScreen(e.rect);
  const TextSettings settings = text.Settings(scale, std::max(1, RoundPx(s.width)));

  std::string key;
  key.reserve(settings.text.size() + settings.font.size() + 48);
  key += settings.text;
  key += '\x1f';
  key += settings.font;
  key += '\x1f';
  AppendNumber(key, settings.pixelsPerUnit * settings.fontSize);
  AppendNumber(key, settings.color.r);
  AppendNumber(key, settings.color.g);
  AppendNumber(key, settings.color.b);
  AppendNumber(key, settings.color.a);
  AppendNumber(key, settings.lineSpacing);
  AppendNumber(key, settings.pixelsPerUnit);
  key += static_cast<char>((settings.bold ? 1 : 0) | (settings.richText ? 2 : 0) |
                           (settings.wrap ? 4 : 0));
  key += static_cast<char>(settings.align);
  if (settings.wrap)
    key.append(reinterpret_cast<const char*>(&settings.maxWidth), sizeof settings.maxWidth);

  TextEntry& entry = texts_[&text];
  if (entry.text.Get() != &text || entry.key != key) {
    if (entry.texture != nullptr) SDL_DestroyTexture(entry.texture);
    entry.texture = nullptr;
    entry.text = &text;
    entry.key = std::move(key);
    const TextLayoutResult layout = LayoutText(settings, *fonts_);
    if (SDL_Surface* surface = RasterizeText(layout)) {
      entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
      if (entry.texture != nullptr) SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
      entry.w = surface->w;
      entry.h = surface->h;
      SDL_FreeSurface(surface);
    }
    ++stats_.textRasterizations;
  }
  entry.lastUsed = frame_;
  if (entry.texture == nullptr) return;

  const int col = static_cast<int>(text.alignment) % 3;
  const int row = static_cast<int>(text.alignment) / 3;
  const float top = static_cast<float>(outputH_) - (s.y + s.height);
  const float x = s.x + (s.width - static_cast<float>(entry.w)) * 0.5f * static_cast<float>(col);
  const float y = top + (s.height - static_cast<float>(entry.h)) * 0.5f * static_cast<float>(row);
  DrawItem item;
  item.texture = entry.texture;
  item.dst = {static_cast<float>(RoundPx(x)), static_cast<float>(RoundPx(y)),
              static_cast<float>(entry.w), static_cast<float>(entry.h)};
  item.clip = clip;
  ui_.push_back(item);
  ++stats_.labelsDrawn;
}

void RenderSystem::SubmitFrame() {
  SDL_RenderSetClipRect(renderer_, nullptr);
  const SDL_Rect& vp = clips_[0];
  const bool viewFillsOutput = vp.x == 0 && vp.y == 0 && vp.w == outputW_ && vp.h == outputH_;
  if (hadCamera_ && viewFillsOutput) {
    SDL_SetRenderDrawColor(renderer_, background_.r, background_.g, background_.b, 255);
    SDL_RenderClear(renderer_);
  } else {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (hadCamera_) {
      // The sky replaces what is there: no blending needed, and the software renderer's
      // blended fill of a whole screen is slow.
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(renderer_, background_.r, background_.g, background_.b, 255);
      SDL_RenderFillRect(renderer_, &vp);
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }
  }
  int currentClip = -1;
  auto setClip = [&](int clip) {
    if (clip == currentClip) return;
    currentClip = clip;
    SDL_RenderSetClipRect(renderer_, &clips_[static_cast<size_t>(clip)]);
  };
  auto issue = [&](const DrawItem& item) {
    setClip(item.clip);
    if (item.texture == nullptr) {
      SDL_SetRenderDrawColor(renderer_, item.color.r, item.color.g, item.color.b, item.color.a);
      SDL_RenderFillRectF(renderer_, &item.dst);
    } else {
      SDL_SetTextureColorMod(item.texture, item.color.r, item.color.g, item.color.b);
      SDL_SetTextureAlphaMod(item.texture, item.color.a);
      const SDL_Rect* src = item.hasSrc ? &item.src : nullptr;
      if (item.angle == 0.0 && item.flip == SDL_FLIP_NONE) {
        SDL_RenderCopyF(renderer_, item.texture, src, &item.dst);
      } else {
        SDL_RenderCopyExF(renderer_, item.texture, src, &item.dst, item.angle, nullptr, item.flip);
      }
    }
    ++stats_.drawCalls;
  };
  if (hadCamera_)
    for (const DrawItem& item : world_) issue(item);
  for (const DrawItem& item : ui_) issue(item);
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void RenderSystem::Present() {
  SDL_RenderPresent(renderer_);
  sprites_->EndFrame();
  ++frame_;
  if (frame_ % 60 == 0) {
    for (auto it = texts_.begin(); it != texts_.end();) {
      if (!it->second.text || frame_ - it->second.lastUsed > kKeepTextFrames) {
        if (it->second.texture != nullptr) SDL_DestroyTexture(it->second.texture);
        it = texts_.erase(it);
      } else {
        ++it;
      }
    }
  }
}

bool RenderSystem::Screenshot(const std::string& pngPath) {
  SDL_Surface* shot = nullptr;
  if (surface_ != nullptr) {
    SDL_RenderFlush(renderer_);
    shot = surface_;
  } else {
    // A window's back buffer is undefined after present: draw the last frame again and read it.
    SubmitFrame();
    shot = SDL_CreateRGBSurfaceWithFormat(0, outputW_, outputH_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (shot == nullptr || SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                                shot->pixels, shot->pitch) != 0) {
      Log("screenshot ", pngPath, ": cannot read the frame (", SDL_GetError(), ")");
      if (shot != nullptr) SDL_FreeSurface(shot);
      return false;
    }
  }
  const bool ok = IMG_SavePNG(shot, pngPath.c_str()) == 0;
  if (!ok) Log("screenshot ", pngPath, ": cannot write (", SDL_GetError(), ")");
  if (shot != surface_) SDL_FreeSurface(shot);
  return ok;
}

}  // namespace upward
