#pragma once
// Sprites authored as SVG, rasterised for the pixel size they are drawn at and kept as textures.
// A new size is rasterised when it is asked for with allowNew (a size that has settled); while a
// size keeps changing the nearest texture already made is drawn scaled, so animation stays cheap.
// A stretched, mirrored or nine-sliced sprite gets a texture of its own, shaped to the size it is
// drawn at, so it too is drawn pixel for pixel.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/Math.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace upward {

class DataFolder;

// A rasterised sprite: its texture and that texture's size in pixels.
struct SpriteTexture {
  SDL_Texture* texture = nullptr;
  int w = 0;
  int h = 0;
  explicit operator bool() const { return texture != nullptr; }
};

// How a raster is shaped before it becomes a texture.
struct SpriteCut {
  // Stretched to fill the size asked for exactly, as a picture drawn into a rectangle of another
  // aspect looks, instead of fitted inside it with the sprite's own aspect.
  bool stretch = false;
  // Mirrored across (SDL_FLIP_HORIZONTAL) and/or down (SDL_FLIP_VERTICAL).
  int flip = 0;
  // Nine-sliced when baseW and baseH are set: the sprite is rasterised at baseW × baseH, cut at
  // srcBorder (left, bottom, right, top; pixels of that raster) and stretched to the size asked
  // for with dstBorder pixels at its edges, the corners kept as they are.
  int baseW = 0;
  int baseH = 0;
  std::array<int, 4> srcBorder{};
  std::array<int, 4> dstBorder{};
  bool sliced() const { return baseW > 0 && baseH > 0; }
  bool operator==(const SpriteCut&) const = default;
};

// The sprite's SVG rasterised to fit w × h (stretched or nine-sliced: to exactly w × h) and then
// mirrored as cut says; null (with SDL_GetError set) when it cannot be drawn. Any thread.
SDL_Surface* RasterizeCut(const std::string& svg, int w, int h, const SpriteCut& cut);

class SpriteCache {
 public:
  SpriteCache(SDL_Renderer* renderer, const DataFolder& data);
  ~SpriteCache();
  SpriteCache(const SpriteCache&) = delete;
  SpriteCache& operator=(const SpriteCache&) = delete;

  // The file a sprite resource path names: the path with ".svg" unless it ends in ".svg".
  static std::string FileOf(const std::string& resourcePath);

  // The sprite's own size in SVG pixels; false (logged once) when it cannot be read.
  bool NaturalSize(const std::string& path, Vec2& out);

  // A texture of the sprite rasterised to fit pixelWidth × pixelHeight and shaped by cut, or null
  // when the sprite cannot be read. Without allowNew an existing texture of the same cut and
  // another size may be returned.
  SpriteTexture Get(const std::string& path, int pixelWidth, int pixelHeight, bool allowNew,
                    const SpriteCut& cut = {});

  // Ends a frame: rasters finished in the background become textures, and textures unused for a
  // while are freed.
  void EndFrame();
  // In the background, a size not yet rasterised is made on a worker thread while the nearest
  // texture (or nothing, for a sprite's first appearance) is drawn, so no frame waits for a large
  // SVG. Off by default: every Get then returns the exact size at once.
  void SetBackgroundRasterising(bool on);
  bool backgroundRasterising() const { return background_; }
  // Waits until every background raster has finished and turned into a texture (tests, pictures).
  void FinishBackgroundWork();
  // Frees every texture (the renderer is going away).
  void Clear();
  // Draws with another renderer from now on; call Clear first.
  void SetRenderer(SDL_Renderer* renderer) { renderer_ = renderer; }

  // How many rasterisations have run since creation.
  std::uint64_t rasterCount() const { return rasterCount_; }
  size_t textureCount() const;

 private:
  struct Raster {
    int w = 0;  // the size asked for
    int h = 0;
    SpriteCut cut;
    SpriteTexture texture;  // what the rasteriser made of it (fitted to the sprite's aspect)
    std::uint64_t lastUsed = 0;
  };
  struct Entry {
    bool loaded = false;
    bool ok = false;
    std::shared_ptr<const std::string> svg;
    Vec2 natural{};
    std::vector<Raster> rasters;
  };
  // A raster made on the worker thread, waiting to become a texture on the main thread.
  struct Job {
    std::string path;
    std::shared_ptr<const std::string> svg;
    int w = 0;
    int h = 0;
    SpriteCut cut;
    SDL_Surface* surface = nullptr;
  };
  Entry& Load(const std::string& path);
  SpriteTexture Rasterize(Entry& entry, const std::string& path, int w, int h,
                          const SpriteCut& cut);
  SpriteTexture AddTexture(Entry& e, const std::string& path, int w, int h, const SpriteCut& cut,
                           SDL_Surface* s);
  // What names a raster among those queued or running.
  static std::string JobKey(const std::string& path, int w, int h, const SpriteCut& cut);
  void Work();
  // Where there are no threads: rasterises queued jobs until budgetSeconds have passed.
  void WorkOnThisThread(double budgetSeconds);
#ifdef __EMSCRIPTEN__
  // A job the browser is drawing, at drawW × drawH, before it is sliced and mirrored.
  struct BrowserDrawing {
    Job job;
    int id = 0;
    int drawW = 0;
    int drawH = 0;
  };
  // Takes the browser's finished drawings and starts new ones from the queue.
  void WorkInBrowser();
  std::vector<BrowserDrawing> drawing_;
#endif
  void CollectFinished();
  void StopWorker();

  SDL_Renderer* renderer_;
  const DataFolder* data_;
  std::unordered_map<std::string, Entry> entries_;
  std::uint64_t frame_ = 1;
  std::uint64_t rasterCount_ = 0;

  bool background_ = false;
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> queue_;
  std::vector<Job> finished_;
  std::vector<std::string> pending_;  // JobKey of every job queued or running
  int running_ = 0;
  bool stop_ = false;
};

}  // namespace upward
