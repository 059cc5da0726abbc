#pragma once
// The one way into the renderer: drawables add draw items (textures or filled rectangles in
// output pixels, top-left origin) and labels; the renderer sorts the world's items by layer
// then order and draws them, then the screen items in the order they came.
#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/render/Camera.h"
#include "platform/render/TextLayout.h"
#include "platform/render/Viewport.h"

namespace upward {

class Component;
class FontLibrary;
class Scene;
class SpriteCache;

// One thing to draw.
struct DrawItem {
  SDL_Texture* texture = nullptr;  // null: a filled rectangle
  SDL_Rect src{};
  bool hasSrc = false;
  SDL_FRect dst{};
  double angle = 0.0;  // a mirrored picture is a texture of its own, so there is no flip here
  SDL_Color color{255, 255, 255, 255};
  int clip = 0;  // a clip from DrawList::Clip; 0 is the portrait viewport
  int layer = 0;
  int order = 0;
};

// What the last frame drew.
struct DrawStats {
  int spritesDrawn = 0;
  int spritesCulled = 0;
  int particlesDrawn = 0;
  int imagesDrawn = 0;
  int labelsDrawn = 0;
  int drawCalls = 0;
  std::uint64_t textRasterizations = 0;  // since creation
};

// A colour in 0..1 as the renderer's bytes.
SDL_Color ToSdlColor(Color c);
// Rounds to the nearest pixel.
inline int RoundPx(float v) { return static_cast<int>(std::lround(v)); }

class DrawList {
 public:
  DrawList(SDL_Renderer* renderer, SpriteCache& sprites, FontLibrary& fonts);
  ~DrawList();
  DrawList(const DrawList&) = delete;
  DrawList& operator=(const DrawList&) = delete;

  // The scene being drawn, the output size and the portrait viewport inside it.
  Scene& scene() const { return *scene_; }
  int outputWidth() const { return outputW_; }
  int outputHeight() const { return outputH_; }
  // The whole screen, the clip of everything not under a mask.
  const SDL_Rect& viewportClip() const { return clips_.front(); }
  // The camera's view; world drawables are called only while there is one.
  const CameraView& view() const { return view_; }
  SpriteCache& sprites() { return *sprites_; }
  DrawStats& stats() { return stats_; }

  // A clip rectangle (output pixels) for screen items; the same rectangle twice in a row gives
  // the same clip.
  int Clip(const SDL_Rect& r);
  // A world item: drawn through the camera, sorted by layer then order, ties as they came.
  void AddWorld(const DrawItem& item) { world_.push_back(item); }
  // A screen item: drawn above the world, in the order they came.
  void AddScreen(const DrawItem& item) { screen_.push_back(item); }
  // A label of owner: laid out and rasterised only when its settings change, placed in box
  // (output pixels) by align (0, 0.5 or 1 across and down). False when it draws nothing.
  bool AddLabel(Component& owner, const TextSettings& settings, const SDL_FRect& box, Vec2 align,
                int clip);
  // A picture of owner given as bytes (red, green, blue, unused; rows of width * 4), kept in a
  // texture that is updated only when serial changes, drawn into dst. False when it draws
  // nothing.
  bool AddPicture(Component& owner, const std::uint8_t* pixels, int width, int height,
                  std::uint64_t serial, const SDL_FRect& dst, int clip);

 private:
  friend class RenderSystem;
  struct LabelEntry {
    Ref<Component> owner;
    std::string key;
    SDL_Texture* texture = nullptr;
    int w = 0;
    int h = 0;
    std::uint64_t lastUsed = 0;
  };

  struct PictureEntry {
    Ref<Component> owner;
    SDL_Texture* texture = nullptr;
    int w = 0;
    int h = 0;
    std::uint64_t serial = 0;
    std::uint64_t lastUsed = 0;
  };

  void Begin(Scene& scene, int outputW, int outputH);
  void SortWorld();
  void EndFrame();
  void ReleaseLabels();

  SDL_Renderer* renderer_;
  SpriteCache* sprites_;
  FontLibrary* fonts_;
  Scene* scene_ = nullptr;
  std::unordered_map<const Component*, LabelEntry> labels_;
  std::unordered_map<const Component*, PictureEntry> pictures_;
  std::vector<DrawItem> world_;
  std::vector<DrawItem> screen_;
  std::vector<SDL_Rect> clips_;
  int outputW_ = 0;
  int outputH_ = 0;
  CameraView view_;
  DrawStats stats_;
  std::uint64_t frame_ = 1;
};

}  // namespace upward
