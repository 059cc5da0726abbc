#include "platform/render/SpriteCache.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/render/SvgRasterizer.h"
#include "platform/render/SvgSize.h"

namespace upward {

namespace {
constexpr int MAX_TEXTURE_SIDE = static_cast<int>(MAX_SVG_SIDE);
// Frames a texture may go unused before it is freed.
constexpr std::uint64_t KEEP_FRAMES = 240;
// A browser page without threads rasterises on the main thread instead, a slice each frame.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool THREADS = false;
#else
constexpr bool THREADS = true;
#endif
constexpr double WORK_PER_FRAME_SECONDS = 0.006;
}  // namespace

SpriteCache::SpriteCache(SDL_Renderer* renderer, const DataFolder& data)
    : renderer_(renderer), data_(&data) {}

SpriteCache::~SpriteCache() {
  StopWorker();
  Clear();
}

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
  // The size comes from the root element's text: rasterising at the natural size just to learn
  // it would cost as much as drawing the sprite, and without bound for a huge one.
  const std::optional<Vec2> size = ReadSvgSize(*text);
  if (!size || text->find("</svg>") == std::string::npos) {
    Log("sprite \"", path, "\": not a readable SVG (no complete root element with a size)");
    return e;
  }
  e.natural = *size;
  e.svg = std::make_shared<const std::string>(std::move(*text));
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
  return AddTexture(e, path, w, h, RasterizeSvg(*e.svg, w, h));
}

SpriteTexture SpriteCache::AddTexture(Entry& e, const std::string& path, int w, int h,
                                      SDL_Surface* s) {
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
  w = std::clamp(w, 1, MAX_TEXTURE_SIDE);
  h = std::clamp(h, 1, MAX_TEXTURE_SIDE);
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
  if (!background_) return Rasterize(e, path, w, h);
  const std::string key = path + "@" + std::to_string(w) + "x" + std::to_string(h);
  {
    std::lock_guard lock(mutex_);
    if (std::find(pending_.begin(), pending_.end(), key) == pending_.end()) {
      pending_.push_back(key);
      queue_.push_back({path, e.svg, w, h, nullptr});
      wake_.notify_one();
    }
  }
  if (nearest != nullptr) {
    nearest->lastUsed = frame_;
    return nearest->texture;
  }
  return {};
}

void SpriteCache::SetBackgroundRasterising(bool on) {
  if (on == background_) return;
  if (!on) {
    FinishBackgroundWork();
    StopWorker();
  }
  background_ = on;
  if (on && THREADS) {
    stop_ = false;
    try {
      worker_ = std::thread([this] { Work(); });
    } catch (const std::system_error& e) {
      // A system out of threads must not reach the frame's code as an exception: every size is
      // rasterised when it is asked for, as with background rasterising off.
      Log("sprites: cannot start the rasterising thread (", e.what(), "); rasterising at once");
      background_ = false;
    }
  }
}

void SpriteCache::WorkOnThisThread(double budgetSeconds) {
  const Uint64 start = SDL_GetPerformanceCounter();
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  // At least one job a frame, so a long queue always moves.
  do {
    Job job;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job.surface = RasterizeSvg(*job.svg, job.w, job.h);
    std::lock_guard lock(mutex_);
    finished_.push_back(std::move(job));
  } while (static_cast<double>(SDL_GetPerformanceCounter() - start) / frequency < budgetSeconds);
}

void SpriteCache::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    job.surface = RasterizeSvg(*job.svg, job.w, job.h);
    lock.lock();
    --running_;
    finished_.push_back(std::move(job));
    idle_.notify_all();
  }
}

void SpriteCache::CollectFinished() {
  std::vector<Job> done;
  {
    std::lock_guard lock(mutex_);
    done.swap(finished_);
    for (const Job& j : done) {
      const std::string key = j.path + "@" + std::to_string(j.w) + "x" + std::to_string(j.h);
      pending_.erase(std::remove(pending_.begin(), pending_.end(), key), pending_.end());
    }
  }
  for (Job& j : done) {
    Entry& e = entries_[j.path];
    const bool have = std::any_of(e.rasters.begin(), e.rasters.end(),
                                  [&](const Raster& r) { return r.w == j.w && r.h == j.h; });
    if (have || !e.ok) {
      if (j.surface != nullptr) SDL_FreeSurface(j.surface);
      continue;
    }
    AddTexture(e, j.path, j.w, j.h, j.surface);
  }
}

void SpriteCache::FinishBackgroundWork() {
  if (!background_) return;
  if (!THREADS) WorkOnThisThread(1e9);
  {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
  }
  CollectFinished();
}

void SpriteCache::StopWorker() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  std::lock_guard lock(mutex_);
  for (Job& j : finished_)
    if (j.surface != nullptr) SDL_FreeSurface(j.surface);
  finished_.clear();
  pending_.clear();
}

void SpriteCache::EndFrame() {
  if (background_ && !THREADS) WorkOnThisThread(WORK_PER_FRAME_SECONDS);
  if (background_) CollectFinished();
  ++frame_;
  if (frame_ % 60 != 0) return;
  for (auto& [path, e] : entries_) {
    auto& rs = e.rasters;
    rs.erase(std::remove_if(rs.begin(), rs.end(),
                            [&](const Raster& r) {
                              if (frame_ - r.lastUsed <= KEEP_FRAMES) return false;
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
