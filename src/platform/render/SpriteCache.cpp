/*
 * Turns SVG text into textures sized for the screen and keeps them per sprite path. Get looks for
 * a raster of the exact size and cut, and otherwise rasterises at once or queues a job and hands
 * back the nearest existing texture. Queued jobs pass through a worker thread, the calling thread
 * or the browser, and come back as surfaces in finished_, from which CollectFinished makes
 * textures. mutex_ guards the queue, the finished list, the pending keys, running_ and stop_; the
 * entries and textures are touched without it, so they belong to the thread that calls Get and
 * EndFrame.
 */
#include "platform/render/SpriteCache.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/render/SvgGuard.h"
#include "platform/render/SvgRasterizer.h"
#include "platform/render/SvgSize.h"
#ifdef __EMSCRIPTEN__
#include "platform/render/BrowserSvg.h"
#endif

namespace upward {

namespace {
constexpr int MAX_TEXTURE_SIDE = static_cast<int>(MAX_SVG_SIDE);
// Frames a texture may go unused before it is freed.
constexpr std::uint64_t KEEP_FRAMES = 240;
// A browser page without threads has the browser draw its sprites (BrowserSvg.h), a few at a
// time; what the browser cannot draw is rasterised on the main thread, a slice each frame.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool THREADS = false;
#else
constexpr bool THREADS = true;
#endif
// The budget is tested between jobs, so one slow raster can run past it.
constexpr double WORK_PER_FRAME_SECONDS = 0.006;
#ifdef __EMSCRIPTEN__
// Drawings the browser is asked for at once: enough to keep its decoder busy, few enough that a
// new screen's first sprites are not queued behind a long list.
constexpr size_t BROWSER_DRAWINGS = 8;
#endif

// Mirrors a 32-bit surface in place.
void Mirror(SDL_Surface* s, int flip) {
  // The null test lets ShapeRaster pass on the result of a failed Slice unchecked.
  if (s == nullptr || flip == SDL_FLIP_NONE) return;
  auto* bytes = static_cast<unsigned char*>(s->pixels);
  if ((flip & SDL_FLIP_HORIZONTAL) != 0)
    for (int y = 0; y < s->h; ++y) {
      // Rows are found through pitch, which may be larger than w * 4; only the w pixels are
      // reversed, not the padding.
      auto* row = reinterpret_cast<Uint32*>(bytes + static_cast<size_t>(y) * s->pitch);
      std::reverse(row, row + s->w);
    }
  if ((flip & SDL_FLIP_VERTICAL) != 0)
    for (int top = 0, bottom = s->h - 1; top < bottom; ++top, --bottom)
      std::swap_ranges(bytes + static_cast<size_t>(top) * s->pitch,
                       bytes + static_cast<size_t>(top) * s->pitch + static_cast<size_t>(s->w) * 4,
                       bytes + static_cast<size_t>(bottom) * s->pitch);
}

// The nine pieces of base stretched into a new w × h surface, meeting at whole pixels.
SDL_Surface* Slice(SDL_Surface* base, int w, int h, const SpriteCut& cut) {
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (out == nullptr) return nullptr;
  // Without this the base would be blended onto the empty surface; the pieces must be copied with
  // their alpha as it is.
  SDL_SetSurfaceBlendMode(base, SDL_BLENDMODE_NONE);
  const auto& b = cut.srcBorder;  // left, bottom, right, top
  const auto& d = cut.dstBorder;
  // Cut positions along x. A base 100 wide with borders 20 left and 30 right gives 0, 20, 70, 100;
  // drawn 300 wide with the same borders, dx is 0, 20, 270, 300, so the middle 50 pixels stretch
  // to 250 and the edges keep their width.
  const int sx[4] = {0, std::clamp(b[0], 0, base->w), std::clamp(base->w - b[2], 0, base->w),
                     base->w};
  // Rows run downwards, so the top border (index 3) comes first and the bottom one (index 1) is
  // measured from the far edge.
  const int sy[4] = {0, std::clamp(b[3], 0, base->h), std::clamp(base->h - b[1], 0, base->h),
                     base->h};
  const int dx[4] = {0, std::clamp(d[0], 0, w), std::clamp(w - d[2], 0, w), w};
  const int dy[4] = {0, std::clamp(d[3], 0, h), std::clamp(h - d[1], 0, h), h};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      SDL_Rect from{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
      SDL_Rect to{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
      // Zero borders leave empty pieces, and borders that overlap give the middle a negative size;
      // both are skipped and are not an error.
      if (from.w <= 0 || from.h <= 0 || to.w <= 0 || to.h <= 0) continue;
      if (SDL_BlitScaled(base, &from, out, &to) != 0) {
        SDL_FreeSurface(out);
        return nullptr;
      }
    }
  return out;
}
}  // namespace

// What a drawn raster becomes: sliced, then mirrored. Takes drawn.
SDL_Surface* ShapeRaster(SDL_Surface* drawn, int w, int h, const SpriteCut& cut) {
  if (drawn == nullptr) return nullptr;
  if (!cut.sliced()) {
    Mirror(drawn, cut.flip);
    return drawn;
  }
  // Slicing comes before mirroring because the borders are given for the unmirrored picture; the
  // flip then carries them to the other side.
  SDL_Surface* out = Slice(drawn, w, h, cut);
  SDL_FreeSurface(drawn);
  Mirror(out, cut.flip);
  return out;
}

SDL_Surface* RasterizeCut(const std::string& svg, int w, int h, const SpriteCut& cut) {
  if (!cut.sliced()) return ShapeRaster(RasterizeSvg(svg, w, h, cut.stretch), w, h, cut);
  // The base is stretched to exactly baseW × baseH, since srcBorder counts pixels of a raster of
  // that size; a fitted raster could be smaller and the cuts would fall elsewhere.
  return ShapeRaster(RasterizeSvg(svg, cut.baseW, cut.baseH, true), w, h, cut);
}

SpriteCache::SpriteCache(SDL_Renderer* renderer, const DataFolder& data)
    : renderer_(renderer), data_(&data) {}

SpriteCache::~SpriteCache() {
  // The worker has to be joined before the members it uses are destroyed.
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
  // Set before reading, so a sprite that fails is remembered with ok false: it is logged once and
  // its file is not read again.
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
  // The closing tag is looked for as well, because a file cut short can still have a readable root
  // element.
  if (!size || text->find("</svg>") == std::string::npos) {
    Log("sprite \"", path, "\": not a readable SVG (no complete root element with a size)");
    return e;
  }
  if (const auto why = SvgTooCostly(*text)) {
    Log("sprite \"", path, "\": refused (", *why, "); drawn as nothing");
    return e;
  }
  e.natural = *size;
  // Shared and constant, so a job on the worker thread can hold the text without copying it or
  // taking a lock.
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

// For example "icon" at 64 × 32, stretched and flipped horizontally, gives "icon@64x32/s/f1".
// Borders enter the key only for a sliced cut.
std::string SpriteCache::JobKey(const std::string& path, int w, int h, const SpriteCut& cut) {
  std::string key = path + "@" + std::to_string(w) + "x" + std::to_string(h);
  if (cut.stretch) key += "/s";
  if (cut.flip != 0) key += "/f" + std::to_string(cut.flip);
  if (cut.sliced()) {
    key += "/n" + std::to_string(cut.baseW) + "x" + std::to_string(cut.baseH);
    for (int v : cut.srcBorder) key += "," + std::to_string(v);
    for (int v : cut.dstBorder) key += "," + std::to_string(v);
  }
  return key;
}

SpriteTexture SpriteCache::Rasterize(Entry& e, const std::string& path, int w, int h,
                                     const SpriteCut& cut) {
  return AddTexture(e, path, w, h, cut, RasterizeCut(*e.svg, w, h, cut));
}

// Takes s and frees it whether or not a texture comes of it.
SpriteTexture SpriteCache::AddTexture(Entry& e, const std::string& path, int w, int h,
                                      const SpriteCut& cut, SDL_Surface* s) {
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
  // Filed under the size asked for, not the surface's. A square sprite asked for at 100 × 50 is
  // fitted to 50 × 50, and the next request for 100 × 50 must still match it.
  e.rasters.push_back({w, h, cut, t, frame_});
  return t;
}

SpriteTexture SpriteCache::Get(const std::string& path, int w, int h, bool allowNew,
                               const SpriteCut& cut) {
  Entry& e = Load(path);
  if (!e.ok) return {};
  // The size is clamped before the search, so a request of zero is treated as 1 and an oversized
  // one finds the raster made at the limit.
  w = std::clamp(w, 1, MAX_TEXTURE_SIDE);
  h = std::clamp(h, 1, MAX_TEXTURE_SIDE);
  Raster* nearest = nullptr;
  int nearestDistance = 0;
  for (Raster& r : e.rasters) {
    // Another size of a mirrored picture drawn in its place must be mirrored the same way, and
    // a sliced one sliced.
    if (r.cut.flip != cut.flip || r.cut.sliced() != cut.sliced() || r.cut.stretch != cut.stretch)
      continue;
    if (r.w == w && r.h == h && r.cut == cut) {
      // Each return of a kept texture stamps it with the current frame, which is what keeps
      // EndFrame from freeing it.
      r.lastUsed = frame_;
      return r.texture;
    }
    // Distance is the sum of both differences: for 100 × 50, a raster of 90 × 50 scores 10 and one
    // of 128 × 64 scores 42, so the first is drawn. On a tie the earlier raster stays.
    const int d = std::abs(r.w - w) + std::abs(r.h - h);
    if (nearest == nullptr || d < nearestDistance) {
      nearest = &r;
      nearestDistance = d;
    }
  }
  // Without allowNew a new raster is still made when there is no usable one, or the sprite would
  // not appear at all.
  if (!allowNew && nearest != nullptr) {
    nearest->lastUsed = frame_;
    return nearest->texture;
  }
  if (!background_) return Rasterize(e, path, w, h, cut);
  const std::string key = JobKey(path, w, h, cut);
  {
    std::lock_guard lock(mutex_);
    // A sprite drawn every frame asks again while its job is under way. The key stays in pending_
    // until CollectFinished removes it, so the same raster is queued once.
    if (std::find(pending_.begin(), pending_.end(), key) == pending_.end()) {
      pending_.push_back(key);
      queue_.push_back({path, e.svg, w, h, cut, nullptr});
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
    // Must run while background_ is still true, as FinishBackgroundWork returns at once otherwise;
    // StopWorker would then throw the queued jobs away.
    FinishBackgroundWork();
    StopWorker();
  }
  background_ = on;
  if (on && THREADS) {
    // StopWorker leaves stop_ set, and a new worker would exit immediately if it were not reset.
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
    job.surface = RasterizeCut(*job.svg, job.w, job.h, job.cut);
    std::lock_guard lock(mutex_);
    finished_.push_back(std::move(job));
  } while (static_cast<double>(SDL_GetPerformanceCounter() - start) / frequency < budgetSeconds);
}

#ifdef __EMSCRIPTEN__
void SpriteCache::WorkInBrowser() {
  // Drawings the browser finished become rasters; one it could not make is rasterised here.
  for (auto it = drawing_.begin(); it != drawing_.end();) {
    SDL_Surface* drawn = nullptr;
    const browser_svg::State state = browser_svg::Take(it->id, it->drawW, it->drawH, &drawn);
    if (state == browser_svg::State::Pending) {
      ++it;
      continue;
    }
    // The job is moved out before erase destroys the element that holds it.
    Job job = std::move(it->job);
    it = drawing_.erase(it);
    if (state == browser_svg::State::Done && drawn != nullptr) {
      job.surface = ShapeRaster(drawn, job.w, job.h, job.cut);
    } else {
      Log("sprite \"", job.path, "\": the browser could not draw it; rasterising it here");
      job.surface = RasterizeCut(*job.svg, job.w, job.h, job.cut);
    }
    std::lock_guard lock(mutex_);
    finished_.push_back(std::move(job));
  }
  while (drawing_.size() < BROWSER_DRAWINGS) {
    Job job;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    // The size the browser draws at: the sliced sprite's base, the rectangle when stretched, and
    // otherwise the sprite fitted inside it with its aspect kept, as RasterizeSvg fits it.
    int dw = job.w, dh = job.h;
    const std::optional<Vec2> natural = ReadSvgSize(*job.svg);
    if (job.cut.sliced()) {
      dw = job.cut.baseW;
      dh = job.cut.baseH;
    } else if (!job.cut.stretch && natural) {
      // A 200 × 100 sprite in a 64 × 64 job has scales 0.32 and 0.64; the smaller wins and the
      // browser draws 64 × 32. The clamp keeps a very thin sprite at least one pixel wide and
      // high.
      const double scale = std::min(job.w / natural->x, job.h / natural->y);
      dw = std::clamp(static_cast<int>(std::lround(natural->x * scale)), 1, job.w);
      dh = std::clamp(static_cast<int>(std::lround(natural->y * scale)), 1, job.h);
    }
    const bool stretch = job.cut.sliced() || job.cut.stretch;
    const int id =
        natural ? browser_svg::Start(*job.svg, natural->x, natural->y, dw, dh, stretch) : 0;
    // An id of 0 means there is no browser drawing to wait for, so the job is finished here and
    // the loop goes on to the next.
    if (id == 0) {
      job.surface = RasterizeCut(*job.svg, job.w, job.h, job.cut);
      std::lock_guard lock(mutex_);
      finished_.push_back(std::move(job));
      continue;
    }
    drawing_.push_back({std::move(job), id, dw, dh});
  }
}
#endif

void SpriteCache::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    // Raised before the lock is released, so FinishBackgroundWork cannot see an empty queue and
    // take the job in hand for finished.
    ++running_;
    lock.unlock();
    job.surface = RasterizeCut(*job.svg, job.w, job.h, job.cut);
    lock.lock();
    // The count drops and the job is filed under one lock, so whoever idle_ wakes finds the
    // surface already in finished_.
    --running_;
    finished_.push_back(std::move(job));
    idle_.notify_all();
  }
}

void SpriteCache::CollectFinished() {
  std::vector<Job> done;
  {
    std::lock_guard lock(mutex_);
    // The list is taken under the lock, but textures are made after it is released, so the worker
    // is not held up by them.
    done.swap(finished_);
    for (const Job& j : done) {
      const std::string key = JobKey(j.path, j.w, j.h, j.cut);
      pending_.erase(std::remove(pending_.begin(), pending_.end(), key), pending_.end());
    }
  }
  for (Job& j : done) {
    Entry& e = entries_[j.path];
    const bool have = std::any_of(e.rasters.begin(), e.rasters.end(), [&](const Raster& r) {
      return r.w == j.w && r.h == j.h && r.cut == j.cut;
    });
    // The surface is owned here until it is freed or handed to AddTexture, which also logs a null
    // one.
    if (have || !e.ok) {
      if (j.surface != nullptr) SDL_FreeSurface(j.surface);
      continue;
    }
    AddTexture(e, j.path, j.w, j.h, j.cut, j.surface);
  }
}

void SpriteCache::FinishBackgroundWork() {
  if (!background_) return;
  // A budget this large means the loop ends only when the queue is empty, so the wait below
  // returns at once where there is no worker.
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
    // Changed under the mutex so the worker cannot miss it between testing its condition and going
    // to sleep.
    stop_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  // A raster already running is waited for. Its surface lands in finished_, which is why that list
  // is freed only after the join.
  if (worker_.joinable()) worker_.join();
#ifdef __EMSCRIPTEN__
  for (const BrowserDrawing& d : drawing_) browser_svg::Drop(d.id);
  drawing_.clear();
#endif
  std::lock_guard lock(mutex_);
  for (Job& j : finished_)
    if (j.surface != nullptr) SDL_FreeSurface(j.surface);
  finished_.clear();
  // Forgetting the keys lets Get queue the dropped sizes again if a worker is started later.
  pending_.clear();
}

void SpriteCache::EndFrame() {
#ifdef __EMSCRIPTEN__
  if (background_ && !THREADS) WorkInBrowser();
#else
  if (background_ && !THREADS) WorkOnThisThread(WORK_PER_FRAME_SECONDS);
#endif
  // Runs after the work above, so a job finished in this call is a texture before the next frame
  // asks for it.
  if (background_) CollectFinished();
  ++frame_;
  if (frame_ % 60 != 0) return;
  for (auto& [path, e] : entries_) {
    auto& rs = e.rasters;
    rs.erase(std::remove_if(rs.begin(), rs.end(),
                            [&](const Raster& r) {
                              // The sweep runs every 60th frame: a texture last used at frame 100
                              // is 200 frames old at 300 and stays, and 260 old at 360 and goes.
                              // The entry keeps its SVG text, so it can be rasterised again
                              // without reading the file.
                              if (frame_ - r.lastUsed <= KEEP_FRAMES) return false;
                              SDL_DestroyTexture(r.texture.texture);
                              return true;
                            }),
             rs.end());
  }
}

// Entries keep their text and queued jobs are left alone; those become textures of whichever
// renderer is set when they are collected.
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
