#pragma once
// Drawing with SDL_Renderer. Each frame: the world through the first live camera over the whole
// screen (the items of the live world drawables, sorted by layer then order, hierarchy order
// breaking ties); then the items of the screen layers (the interface), in the order they hand
// them over. It knows drawables only through Drawable and DrawList. Sprites are SVG rasterised
// for the pixel size and shape they are drawn at, so they draw pixel for pixel; labels are
// rasterised only when their text, style or pixel size changes. A frame that would show the
// picture on the screen is not drawn; otherwise, where the renderer keeps its pixels, only the
// changed rectangles are.
//
//   window:   auto render = RenderSystem::CreateForWindow(window, data, &error);
//   headless: auto render = RenderSystem::CreateHeadless(data, 540, 960, &error);
//   scene.AddSystem(std::move(render));
//   ...after a frame: scene.GetSystem<RenderSystem>()->Screenshot("frame.png");
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/ComponentList.h"
#include "platform/EngineSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/Drawable.h"
#include "platform/render/FontLibrary.h"
#include "platform/render/SpriteCache.h"
#include "platform/render/Viewport.h"

namespace upward {

class DataFolder;

class RenderSystem : public EngineSystem {
 public:
  // What the last frame drew.
  using Stats = DrawStats;

  // Draws into a window through a renderer made for it (owned here). Null, with error set, when
  // SDL cannot make one.
  static std::unique_ptr<RenderSystem> CreateForWindow(SDL_Window* window, const DataFolder& data,
                                                       std::string* error = nullptr);
  // Draws into an off-screen surface with SDL's software renderer.
  static std::unique_ptr<RenderSystem> CreateHeadless(const DataFolder& data, int width = 540,
                                                      int height = 960,
                                                      std::string* error = nullptr);
  // Draws with a renderer owned elsewhere, which must outlive this system.
  RenderSystem(SDL_Renderer* renderer, const DataFolder& data);
  ~RenderSystem() override;
  RenderSystem(const RenderSystem&) = delete;
  RenderSystem& operator=(const RenderSystem&) = delete;

  // One frame: PrepareFrame, then SubmitFrame and Present unless the frame would show exactly
  // the picture already on the screen (same items, textures, clips and size, nothing streaming,
  // the window not uncovered since), which is then left as it is.
  void Draw(Scene& scene) override;
  // Frames whose picture was already on the screen and so were not drawn again.
  std::uint64_t framesKept() const { return framesKept_; }
  // Frames of which only the part that changed was drawn again.
  std::uint64_t framesPartlyDrawn() const { return framesPartly_; }
  // Builds the frame's draw list from the world drawables and the screen layers, and sorts it.
  void PrepareFrame(Scene& scene);
  // Issues the draw list to the renderer; with a region, only what lies in it (the rest of the
  // picture stays as it is).
  void SubmitFrame();
  void SubmitFrame(const SDL_Rect* region);
  // Shows the frame (a window) and ends it for the caches; with regions, where the renderer
  // keeps its pixels, only those parts of the window are sent to the screen.
  void Present();
  void Present(const SDL_Rect* regions, int count);

  // How many times the renderer lost its textures (SDL_RENDER_TARGETS_RESET or
  // SDL_RENDER_DEVICE_RESET) and had every one of them made again before the next frame.
  int textureResets() const { return textureResets_; }

  // Writes the last drawn frame as a PNG; false (logged) when it cannot.
  bool Screenshot(const std::string& pngPath);
  // Gives the headless surface a new size (a window follows its own size); false when windowed.
  bool ResizeHeadless(int width, int height);

  SDL_Renderer* renderer() const { return renderer_; }
  // The headless surface, or null in a window.
  SDL_Surface* surface() const { return surface_; }
  int outputWidth() const { return outputW_; }
  int outputHeight() const { return outputH_; }
  // The camera's view as of the last frame (valid when a camera was found).
  const CameraView& cameraView() const { return view_; }
  bool hadCamera() const { return hadCamera_; }

  SpriteCache& sprites() { return *sprites_; }
  FontLibrary& fonts() { return *fonts_; }
  const Stats& stats() const { return list_->stats_; }
  // Live world drawables and cameras, as this system lists them.
  size_t worldDrawableCount() const { return drawables_.size(); }
  size_t cameraCount() const { return cameras_.size(); }

  void ComponentEnabled(Component& component) override;
  void ComponentDisabled(Component& component) override;

 private:
  RenderSystem(SDL_Renderer* renderer, SDL_Surface* surface, SDL_Window* window,
               const DataFolder& data, bool owns);
  void PrepareWorld();
  void ReleaseTextures();
  // After a reset: every texture made again, in this frame, before it is shown.
  void RecreateAfterReset(bool device);
  // Whether the renderer draws into memory that stays as it was between frames (keepsPixels_).
  bool KeepsPixels() const;
  static int WatchResets(void* self, SDL_Event* event);
  // The output size, camera, rasterised pictures, background and clips are those of the frame
  // on the screen.
  bool SameSettingsAsShown() const;
  // True when the prepared frame is the picture last shown.
  bool SameAsShown() const;
  // Screen rectangles, apart from each other, that hold every change since the picture last
  // shown and cut no scaled or turned picture, when there are any, they cover well under the
  // whole screen and the renderer keeps its pixels between frames.
  bool ChangedRegions(std::vector<SDL_Rect>& out) const;
  void RememberShown();

  SDL_Renderer* renderer_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  SDL_Window* window_ = nullptr;
  bool ownsRenderer_ = false;
  const DataFolder* data_;
  std::unique_ptr<SpriteCache> sprites_;
  std::unique_ptr<FontLibrary> fonts_;
  std::unique_ptr<DrawList> list_;
  ComponentList<Camera> cameras_;
  ComponentList<Drawable> drawables_;
  int outputW_ = 0;
  int outputH_ = 0;
  CameraView view_;
  bool hadCamera_ = false;
  SDL_Color background_{0, 0, 0, 255};
  // Set from SDL's event watch (on whichever thread pushed the event): 1 targets, 2 device.
  std::atomic<int> resetPending_{0};
  int textureResets_ = 0;
  // What the last drawn frame showed, to tell a still picture from a changed one.
  struct Shown {
    std::vector<DrawItem> world;
    std::vector<DrawItem> screen;
    std::vector<SDL_Rect> clips;
    int w = -1;
    int h = -1;
    SDL_Color background{};
    bool camera = false;
    std::uint64_t sprites = 0;
    std::uint64_t labels = 0;
  };
  Shown shown_;
  bool shownValid_ = false;
  // The window was uncovered, resized or moved to another display since the last drawn frame.
  std::atomic<bool> redrawPending_{false};
  // The parts of this frame drawn again (kept to spare an allocation each frame).
  std::vector<SDL_Rect> regions_;
  std::uint64_t framesKept_ = 0;
  std::uint64_t framesPartly_ = 0;
  // The renderer draws into memory of its own that stays as it was between frames (a headless
  // surface, SDL's software renderer in a window), so part of a frame can be drawn over the last.
  bool keepsPixels_ = false;
};

}  // namespace upward
