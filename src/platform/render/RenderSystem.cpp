#include "platform/render/RenderSystem.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "platform/Component.h"
#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/render/DirectRendering.h"

namespace upward {

std::unique_ptr<RenderSystem> RenderSystem::CreateForWindow(SDL_Window* window,
                                                            const DataFolder& data,
                                                            std::string* error) {
  SDL_Renderer* r = nullptr;
  // A renderer the user names (SDL_RENDER_DRIVER) is left to SDL.
  const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool onTheProcessor =
      (named == nullptr || *named == '\0') && DisplayDrawsGlOnTheProcessor(window);
  if (onTheProcessor) {
    // GL there is drawn by the processor as well, and starting it (Mesa's shader compiler, then
    // SDL's shaders compiled) takes a tenth of a second or more before the first frame. SDL's
    // software renderer draws the same pictures, as a headless run draws them, straight into the
    // window's memory rather than through a GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (r == nullptr) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (r == nullptr) r = SDL_CreateRenderer(window, -1, 0);
  if (r == nullptr) {
    if (error != nullptr) *error = std::string("cannot create a renderer: ") + SDL_GetError();
    return nullptr;
  }
  if (SDL_RendererInfo info{}; SDL_GetRendererInfo(r, &info) == 0)
    Log("render: the window draws with SDL's ", info.name, " renderer",
        onTheProcessor ? " (the display offers no direct rendering)" : "");
  return std::unique_ptr<RenderSystem>(new RenderSystem(r, nullptr, window, data, true));
}

std::unique_ptr<RenderSystem> RenderSystem::CreateHeadless(const DataFolder& data, int width,
                                                           int height, std::string* error) {
  // A size below one is raised to one, so there is at least one pixel to draw into.
  width = std::max(1, width);
  height = std::max(1, height);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = s != nullptr ? SDL_CreateSoftwareRenderer(s) : nullptr;
  if (r == nullptr) {
    if (error != nullptr)
      *error = std::string("cannot create a software renderer: ") + SDL_GetError();
    // The surface may exist although its renderer failed, and nothing else would free it.
    if (s != nullptr) SDL_FreeSurface(s);
    return nullptr;
  }
  return std::unique_ptr<RenderSystem>(new RenderSystem(r, s, nullptr, data, true));
}

// Wraps a renderer that the caller keeps: the destructor does not destroy it, ResizeHeadless
// refuses, and a device reset drops the cached textures without making a new renderer.
RenderSystem::RenderSystem(SDL_Renderer* renderer, const DataFolder& data)
    : RenderSystem(renderer, nullptr, nullptr, data, false) {}

// The draw list keeps pointers to the sprite cache and the font library, so both must exist before
// it is built and outlive it.
RenderSystem::RenderSystem(SDL_Renderer* renderer, SDL_Surface* surface, SDL_Window* window,
                           const DataFolder& data, bool owns)
    : renderer_(renderer),
      surface_(surface),
      window_(window),
      ownsRenderer_(owns),
      data_(&data),
      sprites_(std::make_unique<SpriteCache>(renderer, data)),
      fonts_(std::make_unique<FontLibrary>(data)),
      list_(std::make_unique<DrawList>(renderer, *sprites_, *fonts_)) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_GetRendererOutputSize(renderer_, &outputW_, &outputH_);
  // SDL keeps the bare pointer to this object, so the destructor has to remove the watch.
  SDL_AddEventWatch(&RenderSystem::WatchResets, this);
  keepsPixels_ = KeepsPixels();
}

// True when last frame's pixels are still there to draw over, as with a headless surface or SDL's
// software renderer. ChangedRegions gives up when this is false, and the frame is drawn whole.
bool RenderSystem::KeepsPixels() const {
  SDL_RendererInfo info{};
  return surface_ != nullptr ||
         (SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0);
}

// SDL may call a watch from whichever thread adds the event, so this does no rendering: it sets
// atomic flags, and the next Draw acts on them.
int RenderSystem::WatchResets(void* self, SDL_Event* event) {
  auto* render = static_cast<RenderSystem*>(self);
  if (event->type == SDL_WINDOWEVENT && (event->window.event == SDL_WINDOWEVENT_EXPOSED ||
                                         event->window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                         event->window.event == SDL_WINDOWEVENT_SHOWN ||
                                         event->window.event == SDL_WINDOWEVENT_RESTORED ||
                                         event->window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED)) {
    render->redrawPending_.store(true);
  } else if (event->type == SDL_RENDER_DEVICE_RESET) {
    // 2 means the device was lost, which also covers a weaker reset already waiting as 1.
    render->resetPending_.store(2);
  } else if (event->type == SDL_RENDER_TARGETS_RESET) {
    // The 1 is stored only over a 0, so a device reset waiting as 2 is not lowered.
    int none = 0;
    render->resetPending_.compare_exchange_strong(none, 1);
  }
  return 1;
}

// Lost render targets cost just the cached textures, which are made again when next needed. A lost
// device also takes the renderer, which can be replaced here only if this object owns it and knows
// its window.
void RenderSystem::RecreateAfterReset(bool device) {
  ReleaseTextures();
  if (device && window_ != nullptr && ownsRenderer_) {
    // The old renderer's device is gone: a new renderer for the same window.
    SDL_DestroyRenderer(renderer_);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) {
      Log("render: no renderer after a device reset (", SDL_GetError(), ")");
      // The renderer is null from here on, and Draw returns early while it is.
      return;
    }
    // The sprite cache and the draw list hold their own copies of the renderer pointer, so both
    // must be switched before they make another texture.
    sprites_->SetRenderer(renderer_);
    list_->renderer_ = renderer_;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    keepsPixels_ = KeepsPixels();
  }
  ++textureResets_;
}

RenderSystem::~RenderSystem() {
  // The order matters: first the watch, so that no event reaches a half-destroyed object, then
  // textures, then the list before the caches it points to, then the renderer, and last the
  // surface it draws into.
  SDL_DelEventWatch(&RenderSystem::WatchResets, this);
  ReleaseTextures();
  list_.reset();
  sprites_.reset();
  fonts_.reset();
  if (ownsRenderer_ && renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (surface_ != nullptr) SDL_FreeSurface(surface_);
}

void RenderSystem::ReleaseTextures() {
  // The remembered items name textures that are about to go; a new texture at an old address would
  // otherwise pass for an unchanged one.
  shownValid_ = false;
  if (list_) list_->ReleaseLabels();
  if (sprites_) sprites_->Clear();
}

// The new surface and renderer are made before the old ones are touched, so on failure the old
// pair keeps working and false is returned.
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
  // The renderer goes before the surface it draws into.
  SDL_DestroyRenderer(renderer_);
  SDL_FreeSurface(surface_);
  renderer_ = r;
  surface_ = s;
  sprites_->SetRenderer(r);
  list_->renderer_ = r;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_GetRendererOutputSize(renderer_, &outputW_, &outputH_);
  return true;
}

namespace {
bool SameRect(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
bool SameItem(const DrawItem& a, const DrawItem& b) {
  // The source rectangle counts only when it is in use. Layer and order are left out because they
  // have already done their work by placing the item in its list.
  return a.texture == b.texture && a.hasSrc == b.hasSrc && (!a.hasSrc || SameRect(a.src, b.src)) &&
         a.dst.x == b.dst.x && a.dst.y == b.dst.y && a.dst.w == b.dst.w && a.dst.h == b.dst.h &&
         a.angle == b.angle && a.color.r == b.color.r && a.color.g == b.color.g &&
         a.color.b == b.color.b && a.color.a == b.color.a && a.clip == b.clip;
}
// The sequence counts as well as the content, since a later item covers an earlier one. The size
// test comes first because std::equal here reads as many items from b as a has.
bool SameItems(const std::vector<DrawItem>& a, const std::vector<DrawItem>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameItem);
}
// A texture whose pixels are written every frame (a video) changes under the same pointer.
bool IsStreaming(const DrawItem& item) {
  // A filled rectangle, or a texture that cannot be queried, counts as not streaming.
  int access = 0;
  return item.texture != nullptr &&
         SDL_QueryTexture(item.texture, nullptr, &access, nullptr, nullptr) == 0 &&
         access == SDL_TEXTUREACCESS_STREAMING;
}
bool AnyStreaming(const std::vector<DrawItem>& items) {
  return std::any_of(items.begin(), items.end(), IsStreaming);
}
}  // namespace

void RenderSystem::Draw(Scene& scene) {
  // The exchange reads and clears in one step, so a reset that arrives after it stays pending for
  // the next Draw.
  if (const int reset = resetPending_.exchange(0); reset != 0) {
    RecreateAfterReset(reset == 2);
    if (renderer_ == nullptr) return;
    // Rasterise this frame's sprites at once rather than in the background, so the first frame
    // after the reset already shows every one of them.
    const bool background = sprites_->backgroundRasterising();
    sprites_->SetBackgroundRasterising(false);
    PrepareFrame(scene);
    sprites_->SetBackgroundRasterising(background);
  } else {
    if (renderer_ == nullptr) return;
    PrepareFrame(scene);
  }
  // A still picture costs the software renderer as much as a moving one; it is not drawn again.
  const bool redraw = redrawPending_.exchange(false);
  // A window event that asked for a redraw rules out both shortcuts, because the window's pixels
  // may be lost even though the items are the same.
  if (!redraw && SameAsShown()) {
    ++framesKept_;
    // Present is not reached on this path, so the caches are aged here; otherwise unused textures
    // would never expire while the picture stands still.
    sprites_->EndFrame();
    list_->EndFrame();
    return;
  }
  // Only what changed is drawn again where the renderer keeps last frame's pixels.
  if (!redraw && ChangedRegions(regions_)) {
    // The rectangles are all drawn first and then shown together by one Present.
    for (const SDL_Rect& region : regions_) SubmitFrame(&region);
    ++framesPartly_;
    Present(regions_.data(), static_cast<int>(regions_.size()));
  } else {
    SubmitFrame(nullptr);
    Present(nullptr, 0);
  }
  // This must come after ChangedRegions, which needs the previous frame to know what to erase.
  RememberShown();
}

// Compares what the item lists do not reveal. The raster counters stand in for texture contents: a
// label rasterised anew can get the address its old texture had, which comparing pointers would
// miss.
bool RenderSystem::SameSettingsAsShown() const {
  if (!shownValid_ || shown_.w != outputW_ || shown_.h != outputH_ || shown_.camera != hadCamera_ ||
      shown_.sprites != sprites_->rasterCount() ||
      shown_.labels != list_->stats_.textRasterizations)
    return false;
  // The background matters only with a camera, since the frame is otherwise cleared to black; its
  // alpha is ignored because SubmitFrame fills with 255.
  if (hadCamera_ && (shown_.background.r != background_.r || shown_.background.g != background_.g ||
                     shown_.background.b != background_.b))
    return false;
  const std::vector<SDL_Rect>& clips = list_->clips_;
  // Items store just a clip's index, so a mask that moved would go unnoticed if the rectangles
  // were not compared too.
  return clips.size() == shown_.clips.size() &&
         std::equal(clips.begin(), clips.end(), shown_.clips.begin(), SameRect);
}

bool RenderSystem::SameAsShown() const {
  if (!SameSettingsAsShown()) return false;
  // Without a camera the world is not drawn, so it is compared, and later remembered, as an empty
  // list.
  const std::vector<DrawItem> none;
  if (!SameItems(hadCamera_ ? list_->world_ : none, shown_.world) ||
      !SameItems(list_->screen_, shown_.screen))
    return false;
  // The lists are equal by now, so looking at the remembered ones is enough to find a texture
  // whose pixels may have changed.
  return !AnyStreaming(shown_.world) && !AnyStreaming(shown_.screen);
}

void RenderSystem::RememberShown() {
  shown_.world = hadCamera_ ? list_->world_ : std::vector<DrawItem>{};
  shown_.screen = list_->screen_;
  shown_.clips = list_->clips_;
  shown_.w = outputW_;
  shown_.h = outputH_;
  shown_.background = background_;
  shown_.camera = hadCamera_;
  shown_.sprites = sprites_->rasterCount();
  shown_.labels = list_->stats_.textRasterizations;
  shownValid_ = true;
}

void RenderSystem::ComponentEnabled(Component& component) {
  // The two roles are tested separately, so a component that is both a camera and a drawable joins
  // both lists.
  if (auto* camera = dynamic_cast<Camera*>(&component)) cameras_.Add(component, *camera);
  if (auto* drawable = dynamic_cast<Drawable*>(&component)) drawables_.Add(component, *drawable);
}

void RenderSystem::ComponentDisabled(Component& component) {
  cameras_.Remove(component);
  drawables_.Remove(component);
}

void RenderSystem::PrepareFrame(Scene& scene) {
  // The size is read again for each frame because the window may have changed; Begin and the
  // camera's view both depend on it.
  SDL_GetRendererOutputSize(renderer_, &outputW_, &outputH_);
  list_->Begin(scene, outputW_, outputH_);
  PrepareWorld();
  // Screen layers are engine systems (the interface); they draw above the world in their order.
  for (const auto& system : scene.systems())
    if (auto* layer = dynamic_cast<Drawable*>(system.get())) layer->AddDrawItems(*list_);
}

void RenderSystem::PrepareWorld() {
  // The flag is cleared first, so a scene without a camera skips its world drawables and gets a
  // black background under the screen layers.
  hadCamera_ = false;
  Camera* camera = cameras_.First();
  if (camera == nullptr) return;
  hadCamera_ = true;
  const SafeArea* insets = list_->scene().Service<SafeArea>();
  view_ = camera->ViewFor(ShapeScreen(outputW_, outputH_, insets ? *insets : SafeArea{}));
  // The view has to be in the list before the drawables are called, since they can read it there
  // through view().
  list_->view_ = view_;
  background_ = ToSdlColor(camera->backgroundColor);
  drawables_.ForEach([&](Drawable& d) { d.AddDrawItems(*list_); });
  list_->SortWorld();
}

namespace {
// The pixels an item can touch: its rectangle, turned about its centre when it is rotated.
SDL_Rect Bounds(const DrawItem& item) {
  float w = item.dst.w;
  float h = item.dst.h;
  if (item.angle != 0.0) {
    const double a = item.angle * 3.14159265358979323846 / 180.0;
    const float c = static_cast<float>(std::abs(std::cos(a)));
    const float s = static_cast<float>(std::abs(std::sin(a)));
    // The absolute cosine and sine give the upright box around the turned one in any quadrant: 40
    // by 20 turned by 90 degrees becomes 20 by 40.
    const float rw = item.dst.w * c + item.dst.h * s;
    const float rh = item.dst.w * s + item.dst.h * c;
    w = rw;
    h = rh;
  }
  const float cx = item.dst.x + item.dst.w * 0.5f;
  const float cy = item.dst.y + item.dst.h * 0.5f;
  // A pixel of margin for the renderer's rounding.
  const int x0 = static_cast<int>(std::floor(cx - w * 0.5f)) - 1;
  // Edges are rounded outward before the margin is added: a span from 10.4 to 15.4 becomes 9 to
  // 17.
  const int y0 = static_cast<int>(std::floor(cy - h * 0.5f)) - 1;
  const int x1 = static_cast<int>(std::ceil(cx + w * 0.5f)) + 1;
  const int y1 = static_cast<int>(std::ceil(cy + h * 0.5f)) + 1;
  return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

void RenderSystem::SubmitFrame() { SubmitFrame(nullptr); }

// Draws the prepared lists, either whole or inside one region. The region is first filled with the
// background, which wipes everything in it, so each item that touches it is drawn again, changed
// or not.
void RenderSystem::SubmitFrame(const SDL_Rect* region) {
  SDL_RenderSetClipRect(renderer_, region);
  const std::vector<SDL_Rect>& clips = list_->clips_;
  DrawStats& stats = list_->stats_;
  // The sky replaces what is there: no blending needed, and the software renderer's blended fill
  // of a whole screen is slow.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  if (hadCamera_) {
    SDL_SetRenderDrawColor(renderer_, background_.r, background_.g, background_.b, 255);
  } else {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  }
  // SDL_RenderClear ignores the clip rectangle and would wipe the whole screen, so a region is
  // filled instead.
  if (region != nullptr) {
    SDL_RenderFillRect(renderer_, region);
  } else {
    SDL_RenderClear(renderer_);
  }
  // Blending goes back on for the translucent rectangles among the items.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  // No clip has the index -1, so the first item drawn sets its clip; after that the call is
  // skipped while the clip stays the same.
  int currentClip = -1;
  auto setClip = [&](int clip) {
    if (clip == currentClip) return;
    currentClip = clip;
    const SDL_Rect& c = clips[static_cast<size_t>(clip)];
    SDL_Rect inside;
    if (region == nullptr) {
      SDL_RenderSetClipRect(renderer_, &c);
    } else if (SDL_IntersectRect(&c, region, &inside)) {
      SDL_RenderSetClipRect(renderer_, &inside);
    } else {
      // Nothing of this clip lies in the region: a clip of no pixels.
      const SDL_Rect empty{region->x, region->y, 0, 0};
      SDL_RenderSetClipRect(renderer_, &empty);
    }
  };
  auto issue = [&](const DrawItem& item) {
    if (region != nullptr) {
      // Items outside the region are dropped before they change the clip or the draw count.
      const SDL_Rect b = Bounds(item);
      if (!SDL_HasIntersection(&b, region)) return;
    }
    setClip(item.clip);
    if (item.texture == nullptr) {
      SDL_SetRenderDrawColor(renderer_, item.color.r, item.color.g, item.color.b, item.color.a);
      SDL_RenderFillRectF(renderer_, &item.dst);
    } else {
      // SDL stores these two settings on the texture, which several items can share, so they are
      // set for plain white as well; otherwise an earlier item's tint would remain.
      SDL_SetTextureColorMod(item.texture, item.color.r, item.color.g, item.color.b);
      SDL_SetTextureAlphaMod(item.texture, item.color.a);
      const SDL_Rect* src = item.hasSrc ? &item.src : nullptr;
      if (item.angle == 0.0) {
        SDL_RenderCopyF(renderer_, item.texture, src, &item.dst);
      } else {
        // With no centre given SDL turns the picture about the middle of dst, which is what Bounds
        // assumes.
        SDL_RenderCopyExF(renderer_, item.texture, src, &item.dst, item.angle, nullptr,
                          SDL_FLIP_NONE);
      }
    }
    // An item that touches two regions is drawn and counted twice.
    ++stats.drawCalls;
  };
  if (hadCamera_)
    for (const DrawItem& item : list_->world_) issue(item);
  for (const DrawItem& item : list_->screen_) issue(item);
  SDL_RenderSetClipRect(renderer_, nullptr);
}

namespace {
// One side is widened before multiplying, so the product does not overflow an int.
long long Area(const SDL_Rect& r) { return static_cast<long long>(r.w) * r.h; }
// More rectangles than this are drawn as the one rectangle around them.
constexpr size_t MAX_REGIONS = 24;
}  // namespace

// Collects the old and new places of the changed items, then grows and joins the rectangles until
// none cuts a scaled or turned picture. A false result tells Draw to draw the whole frame.
bool RenderSystem::ChangedRegions(std::vector<SDL_Rect>& out) const {
  out.clear();
  if (!keepsPixels_ || !SameSettingsAsShown()) return false;
  const std::vector<SDL_Rect>& clips = list_->clips_;
  const std::vector<DrawItem> none;
  const std::vector<DrawItem>& world = hadCamera_ ? list_->world_ : none;
  // Items are paired by their position in the list, so a different count leaves nothing sound to
  // pair.
  if (world.size() != shown_.world.size() || list_->screen_.size() != shown_.screen.size())
    return false;
  std::vector<SDL_Rect>& rects = out;
  auto inClip = [&](const DrawItem& item, SDL_Rect& r) {
    const SDL_Rect b = Bounds(item);
    // Clips equal those of the shown frame by now, so a remembered item's index can be looked up
    // in the current list.
    return SDL_IntersectRect(&b, &clips[static_cast<size_t>(item.clip)], &r) == SDL_TRUE;
  };
  auto add = [&](const DrawItem& item) {
    SDL_Rect r;
    if (inClip(item, r)) rects.push_back(r);
  };
  auto compare = [&](const std::vector<DrawItem>& now, const std::vector<DrawItem>& before) {
    for (size_t i = 0; i < now.size(); ++i)
      // A streaming texture (a video) has new pixels under the same pointer.
      if (!SameItem(now[i], before[i]) || IsStreaming(now[i])) {
        // Both places are needed: the new one to draw the item and the old one to remove it. A
        // sprite that moved from x 10 to x 14 leaves stale pixels at its left edge otherwise.
        add(now[i]);
        add(before[i]);
      }
  };
  compare(world, shown_.world);
  compare(list_->screen_, shown_.screen);
  if (rects.empty()) return false;
  // The software renderer samples a scaled or turned picture from where its clip starts, so one
  // cut by a rectangle's edge would come out shifted against its uncut self: a rectangle takes in
  // every such item it touches, whole. Rectangles that overlap become one, so that no rectangle
  // drawn later cuts what an earlier one took in whole.
  auto whole = [](const DrawItem& item) {
    // A filled rectangle has no picture to sample, so cutting it shifts nothing.
    if (item.texture == nullptr) return false;
    if (item.angle != 0.0) return true;
    int tw = 0, th = 0;
    // If the size cannot be read, the item is treated as scaled, which costs a larger rectangle at
    // worst.
    if (SDL_QueryTexture(item.texture, nullptr, nullptr, &tw, &th) != 0) return true;
    const int sw = item.hasSrc ? item.src.w : tw;
    const int sh = item.hasSrc ? item.src.h : th;
    // Sizes are compared in whole pixels: a source 64 wide drawn 64.3 wide counts as unscaled,
    // while one drawn 80 wide must be taken in whole.
    return sw != static_cast<int>(std::lround(item.dst.w)) ||
           sh != static_cast<int>(std::lround(item.dst.h));
  };
  const long long screenArea = static_cast<long long>(outputW_) * outputH_;
  const std::vector<DrawItem>* lists[] = {&world, &list_->screen_};
  // A rectangle that grows may reach another scaled item or another rectangle, so the passes
  // repeat until one changes nothing. Growth stays within the box around the items and first
  // rectangles, so the loop ends.
  for (bool changed = true; changed;) {
    changed = false;
    for (SDL_Rect& region : rects)
      for (const std::vector<DrawItem>* items : lists)
        for (const DrawItem& item : *items) {
          SDL_Rect r;
          if (!whole(item) || !inClip(item, r) || !SDL_HasIntersection(&r, &region)) continue;
          SDL_Rect both;
          SDL_UnionRect(&region, &r, &both);
          // An item already inside the region leaves it as it was; counting that as a change would
          // keep the loop running forever.
          if (!SameRect(both, region)) {
            region = both;
            changed = true;
          }
        }
    for (size_t i = 0; i < rects.size(); ++i)
      for (size_t j = i + 1; j < rects.size();) {
        if (SDL_HasIntersection(&rects[i], &rects[j])) {
          SDL_UnionRect(&rects[i], &rects[j], &rects[i]);
          rects.erase(rects.begin() + static_cast<long>(j));
          changed = true;
          // The joined rectangle may now overlap ones that were passed over before, so the inner
          // search starts again.
          j = i + 1;
        } else {
          ++j;
        }
      }
    if (rects.size() > MAX_REGIONS) {
      for (size_t i = 1; i < rects.size(); ++i) SDL_UnionRect(&rects[0], &rects[i], &rects[0]);
      rects.resize(1);
      // The one big rectangle may cut scaled items that the smaller ones did not touch, so it
      // needs another pass.
      changed = true;
    }
    long long area = 0;
    // On a screen of 1000 by 800 pixels, 400000 changed pixels are enough to give up and draw
    // everything.
    for (const SDL_Rect& r : rects) area += Area(r);
    // Past half the screen, drawing it all costs about the same and is simpler.
    if (area * 2 >= screenArea) return false;
  }
  const SDL_Rect screen{0, 0, outputW_, outputH_};
  std::erase_if(rects, [&](SDL_Rect& r) { return !SDL_IntersectRect(&r, &screen, &r); });
  // With nothing left on the screen there is no region to draw, and Draw takes the whole-frame
  // path.
  return !rects.empty();
}

void RenderSystem::Present() { Present(nullptr, 0); }

void RenderSystem::Present(const SDL_Rect* regions, int count) {
  // A count above zero comes with a partly drawn frame. The other tests leave just a window drawn
  // by SDL's software renderer, the case where its surface can be sent in parts.
  if (count > 0 && window_ != nullptr && surface_ == nullptr && keepsPixels_) {
    // SDL's software renderer draws into the window's own surface and shows it by sending the
    // whole of it to the window system; only the parts drawn again need sending.
    SDL_RenderFlush(renderer_);
    // If sending the parts fails, the whole frame is presented instead.
    if (SDL_UpdateWindowSurfaceRects(window_, regions, count) != 0) SDL_RenderPresent(renderer_);
  } else {
    SDL_RenderPresent(renderer_);
  }
  // The caches age after the frame is out, so textures freed here are no longer needed by the
  // drawing just done.
  sprites_->EndFrame();
  list_->EndFrame();
}

bool RenderSystem::Screenshot(const std::string& pngPath) {
  SDL_Surface* shot = nullptr;
  // A headless surface already holds the last frame; the flush carries out drawing commands that
  // SDL may still have queued.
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
  // The headless surface belongs to this object and must survive; only the temporary copy made for
  // a window is freed.
  if (shot != surface_) SDL_FreeSurface(shot);
  return ok;
}

}  // namespace upward
