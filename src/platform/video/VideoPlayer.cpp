#include "platform/video/VideoPlayer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/net/FetchAddress.h"
#include "platform/net/FetchService.h"
#include "platform/ui/RawImage.h"
#include "platform/video/MpvLibrary.h"
#include "platform/video/VideoCache.h"
#ifdef __EMSCRIPTEN__
#include "platform/video/WebVideo.h"
#endif

namespace upward {

#ifdef UPWARD_HAVE_MPV
namespace {
// Pictures are scaled by libmpv to fit this box; the panel is small.
constexpr int MAX_PICTURE_SIDE = 480;
// Stepped, the longest a frame waits for libmpv's next picture before it shows the last one.
constexpr auto STEP_WAIT = std::chrono::seconds(2);
// Stepped, after a load: how long a picture drawn but not counted as new (libmpv sometimes shows
// the first one that way and then never again while paused) waits for its counted twin before a
// frame step asks for the next.
constexpr auto FIRST_PICTURE_WAIT = std::chrono::milliseconds(250);
// How long after a load libmpv may take to give its first picture before the video counts as one
// that does not play (a damaged file libmpv opens but cannot decode).
constexpr auto FIRST_PICTURE_LIMIT = std::chrono::seconds(10);
}  // namespace

struct VideoPlayer::Mpv {
  const MpvLibrary* lib = nullptr;
  mpv_handle* handle = nullptr;
  mpv_render_context* render = nullptr;
  long long width = 0;
  long long height = 0;
  bool stepped = false;
  // Stepped: playback has started since the last load (before that libmpv drops frame steps),
  // and the next picture is still to be asked for.
  bool restarted = false;
  bool stepOwed = false;
  // libmpv said a new picture is ready, and it has not been drawn yet (its size may come later).
  bool frameDue = false;
  // Since the last load: a picture was counted; one was drawn without being counted (and no
  // step asked for because of it).
  bool counted = false;
  bool drawnUncounted = false;
  // Stepped: a wait for a picture ran out, and none has come since. Frames do not wait again
  // until one does, so a video that stops giving pictures cannot hold every frame up.
  bool stalled = false;
  std::chrono::steady_clock::time_point loadedAt;
  // libmpv's threads only signal here that something is ready; the game's thread does the rest.
  std::mutex mutex;
  std::condition_variable ready;
  bool signalled = false;

  ~Mpv() {
    if (render != nullptr) lib->render_context_free(render);
    if (handle != nullptr) lib->terminate_destroy(handle);
  }

  // Called on libmpv's threads, for a new picture or new events.
  static void OnSignal(void* self) {
    auto& mpv = *static_cast<Mpv*>(self);
    {
      std::lock_guard lock(mpv.mutex);
      mpv.signalled = true;
    }
    mpv.ready.notify_one();
  }

  // Stepped: waits until libmpv signals or the deadline passes; false at the deadline.
  bool WaitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex);
    const bool woke = ready.wait_until(lock, deadline, [this] { return signalled; });
    signalled = false;
    return woke;
  }
  void ClearSignal() {
    std::lock_guard lock(mutex);
    signalled = false;
  }

  // A player for local files only, muted, without a window, a terminal, scripts or config.
  bool Create(const MpvLibrary& library, bool looping, bool step, std::string* why) {
    lib = &library;
    stepped = step;
    handle = lib->create();
    if (handle == nullptr) return *why = "libmpv could not start", false;
    const std::pair<const char*, const char*> options[] = {
        {"vo", "libmpv"},
        {"ao", "null"},
        {"aid", "no"},
        {"mute", "yes"},
        {"audio-display", "no"},
        {"terminal", "no"},
        {"config", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"osc", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"hwdec", "no"},
        {"cache", "no"},
        {"access-references", "no"},
        // libmpv's own network access is off: only local files are ever opened.
        {"demuxer-lavf-o", "protocol_whitelist=file"},
        {"keep-open", "yes"},
        {"loop-file", looping ? "inf" : "no"},
        // Stepped: paused, and moved on by one picture for each game frame (a frame step), with
        // no waiting for display times.
        {"pause", stepped ? "yes" : "no"},
        {"untimed", stepped ? "yes" : "no"},
    };
    for (const auto& [name, value] : options) {
      if (lib->set_option_string(handle, name, value) < 0) {
        Log("video: libmpv refused ", name, "=", value);
      }
    }
    if (lib->initialize(handle) < 0) return *why = "libmpv did not initialise", false;
    lib->observe_property(handle, 1, "dwidth", MPV_FORMAT_INT64);
    lib->observe_property(handle, 2, "dheight", MPV_FORMAT_INT64);
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (lib->render_context_create(&render, handle, params) < 0) {
      render = nullptr;
      return *why = "libmpv has no software renderer", false;
    }
    lib->set_wakeup_callback(handle, &Mpv::OnSignal, this);
    lib->render_context_set_update_callback(render, &Mpv::OnSignal, this);
    return true;
  }

  void Command(std::initializer_list<const char*> words) {
    std::vector<const char*> args(words);
    args.push_back(nullptr);
    // Asynchronous, so no command waits for libmpv's core inside a frame.
    lib->command_async(handle, 0, args.data());
  }
};
#elif defined(__EMSCRIPTEN__)
namespace {
// Pictures are scaled to fit this box as they are copied from the page; the panel is small.
constexpr int MAX_PICTURE_SIDE = 480;
}  // namespace

// In the browser the page's own decoder stands in for libmpv.
struct VideoPlayer::Mpv {
  std::unique_ptr<WebVideo> video;
  void Command(std::initializer_list<const char*> /*words*/) {}
};
#else
// A build without libmpv or a page plays nothing: every panel keeps its still.
struct VideoPlayer::Mpv {
  void Command(std::initializer_list<const char*> /*words*/) {}
};
#endif

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::Awake() {
  surface_ = gameObject().GetComponent<RawImage>();
  if (!surface_) Log("video: ", gameObject().name(), " has no RawImage to show its pictures");
}

bool VideoPlayer::hasPicture() const { return surface_ && surface_->hasPicture(); }
int VideoPlayer::pictureWidth() const { return surface_ ? surface_->width() : 0; }

void VideoPlayer::OnDisable() { Stop(); }

void VideoPlayer::Play() {
  Stop();
  failed_ = false;
  if (url.empty()) return Fail("no address");
  playing_ = true;
  StartTask(_Open(url));
}

void VideoPlayer::Stop() {
  StopAllTasks();
  if (mpv_ && loaded_) mpv_->Command({"stop"});
#ifdef __EMSCRIPTEN__
  if (mpv_) mpv_->video.reset();
#endif
  loaded_ = false;
  playing_ = false;
  if (surface_) surface_->Clear();
}

void VideoPlayer::Fail(const std::string& why) {
  Log("video: ", why, "; the panel keeps its still");
  failed_ = true;
  playing_ = false;
}

void VideoPlayer::Unplayable(const std::string& why) {
  Fail(why);
  // A downloaded video that does not play is not kept for the next launch.
  if (cachedFrom_.empty()) return;
  if (VideoCache* cache = scene().Service<VideoCache>()) cache->Discard(cachedFrom_);
}

Task VideoPlayer::_Open(std::string source) {
  // Nothing is downloaded that could not be played.
#if defined(UPWARD_HAVE_MPV)
  if (!mpv_ && MpvLibrary::Get() == nullptr) {
    Fail(MpvLibrary::Unavailable());
    co_return;
  }
#elif !defined(__EMSCRIPTEN__)
  Fail("this build plays no videos");
  co_return;
#endif
  std::string file;
  if (IsAddress(source)) {
    VideoCache* cache = scene().Service<VideoCache>();
    FetchService* fetch = scene().GetSystem<FetchService>();
    if (cache == nullptr || fetch == nullptr) {
      Fail("no video cache or fetch service");
      co_return;
    }
    if (cache->IsDiscarded(source)) {
      Fail("the video of " + source.substr(0, 200) + " did not play earlier in this run");
      co_return;
    }
    if (auto cached = cache->Find(source)) {
      file = *cached;
    } else {
      FetchResult got = co_await Await(fetch->Get(source, cache->maxFileBytes()));
      if (!got.ok()) {
        Fail("cannot download " + source.substr(0, 200) + ": " + got.error);
        co_return;
      }
      auto stored = cache->Store(source, got.text);
      if (!stored) {
        Fail("cannot keep the downloaded video");
        co_return;
      }
      file = *stored;
    }
    cachedFrom_ = source;
  } else {
    cachedFrom_.clear();
    FetchService* fetch = scene().GetSystem<FetchService>();
    if (fetch == nullptr || !DataFolder::IsSafeRelativePath(source) ||
        !fetch->data().Exists(source)) {
      Fail("no video file " + source.substr(0, 200));
      co_return;
    }
    file = fetch->data().FullPath(source);
  }
  Load(file);
}

void VideoPlayer::Load(const std::string& file) {
#ifdef UPWARD_HAVE_MPV
  VideoSystem* system = scene().GetSystem<VideoSystem>();
  const bool stepped = system != nullptr && system->stepped();
  if (!mpv_) {
    const MpvLibrary* library = MpvLibrary::Get();
    if (library == nullptr) return Fail(MpvLibrary::Unavailable());
    auto mpv = std::make_unique<Mpv>();
    std::string why;
    if (!mpv->Create(*library, isLooping, stepped, &why)) return Fail(why);
    mpv_ = std::move(mpv);
  }
  // A path that could read as an option or a protocol is given as an absolute path.
  const std::string path = std::filesystem::absolute(file).string();
  mpv_->Command({"loadfile", path.c_str(), "replace"});
  mpv_->frameDue = false;
  mpv_->counted = false;
  mpv_->drawnUncounted = false;
  mpv_->restarted = false;
  mpv_->stepOwed = false;
  mpv_->stalled = false;
  mpv_->loadedAt = std::chrono::steady_clock::now();
  loaded_ = true;
#elif defined(__EMSCRIPTEN__)
  if (!mpv_) mpv_ = std::make_unique<Mpv>();
  mpv_->video = std::make_unique<WebVideo>(file, isLooping);
  loaded_ = true;
#else
  Fail("this build plays no videos (" + file.substr(0, 200) + ")");
#endif
}

void VideoPlayer::Advance() {
  if (!mpv_) return;
#ifdef UPWARD_HAVE_MPV
  Mpv& mpv = *mpv_;
  // Stepped, each game frame waits for one new picture (the first after a load, then the one a
  // frame step brings) and asks for the next; otherwise the frame takes what is ready and never
  // waits.
  const auto deadline = std::chrono::steady_clock::now() + STEP_WAIT;
  bool taken = false;
  std::optional<std::chrono::steady_clock::time_point> firstDeadline;
  for (;;) {
    // Cleared before looking, so a signal that comes while looking ends the next wait at once.
    mpv.ClearSignal();
    TakeEvents();
    if (!loaded_ || mpv.render == nullptr || !surface_) return;
    // libmpv drops a frame step asked for before playback has started after a load.
    if (mpv.stepOwed && mpv.restarted) {
      mpv.Command({"frame-step"});
      mpv.stepOwed = false;
    }
    if (taken) return;
    if ((mpv_->lib->render_context_update(mpv.render) & MPV_RENDER_UPDATE_FRAME) != 0)
      mpv.frameDue = true;
    if (mpv.frameDue && mpv.width > 0 && mpv.height > 0) {
      mpv.frameDue = false;
      // A redraw of the picture already shown (pausing after a frame step asks for one), or an
      // update with no new picture behind it, is drawn but is not a new picture.
      mpv_render_frame_info info{};
      const mpv_render_param query{MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info};
      const bool redraw =
          mpv_->lib->render_context_get_info(mpv.render, query) >= 0 &&
          ((info.flags & MPV_RENDER_FRAME_INFO_PRESENT) == 0 ||
           (info.flags & (MPV_RENDER_FRAME_INFO_REDRAW | MPV_RENDER_FRAME_INFO_REPEAT)) != 0);
      const bool drew = DrawPicture();
      if (drew && redraw) mpv.drawnUncounted = true;
      if (drew && !redraw) {
        ++framesDrawn_;
        mpv.counted = true;
        mpv.stalled = false;
        if (!mpv.stepped) return;
        // This frame's picture is taken; the next frame's is asked for at once.
        taken = true;
        mpv.stepOwed = true;
        continue;
      }
    }
    if (!mpv.counted && std::chrono::steady_clock::now() - mpv.loadedAt > FIRST_PICTURE_LIMIT) {
      loaded_ = false;
      mpv.Command({"stop"});
      return Unplayable("no picture from the video in time");
    }
    if (!mpv.stepped || mpv.stalled) return;
    if (!mpv.counted && mpv.drawnUncounted && mpv.restarted && !mpv.stepOwed) {
      if (!firstDeadline)
        firstDeadline = std::min(deadline, std::chrono::steady_clock::now() + FIRST_PICTURE_WAIT);
      if (!mpv.WaitUntil(*firstDeadline)) {
        // Asked for once a load: the picture the step brings is the first counted.
        mpv.drawnUncounted = false;
        mpv.stepOwed = true;
      }
      continue;
    }
    if (!mpv.WaitUntil(deadline)) {
      if (!warnedSlow_)
        Log("video: no picture from libmpv in time after picture ", framesDrawn_,
            mpv.restarted ? "" : " (playback not started)", "; the last one stays");
      warnedSlow_ = true;
      mpv.stalled = true;
      // A step libmpv lost would hold the video for good: ask again.
      if (mpv.restarted) mpv.stepOwed = true;
      return;
    }
  }
#elif defined(__EMSCRIPTEN__)
  // The page decodes on its own time; a frame takes the picture it shows, if it moved on.
  if (!loaded_ || !mpv_->video || !surface_) return;
  if (mpv_->video->failed()) {
    loaded_ = false;
    mpv_->video.reset();
    return Fail("the page cannot play the video");
  }
  std::vector<std::uint8_t> pixels;
  int width = 0;
  int height = 0;
  if (mpv_->video->TakePicture(MAX_PICTURE_SIDE, pixels, width, height)) {
    surface_->SetPicture(std::move(pixels), width, height);
    ++framesDrawn_;
  }
#endif
}

#ifdef UPWARD_HAVE_MPV
void VideoPlayer::TakeEvents() {
  while (true) {
    mpv_event* event = mpv_->lib->wait_event(mpv_->handle, 0);
    if (event == nullptr || event->event_id == MPV_EVENT_NONE) break;
    if (event->event_id == MPV_EVENT_PROPERTY_CHANGE) {
      auto* p = static_cast<mpv_event_property*>(event->data);
      if (p->format == MPV_FORMAT_INT64) {
        const long long v = *static_cast<int64_t*>(p->data);
        if (event->reply_userdata == 1) mpv_->width = v;
        if (event->reply_userdata == 2) mpv_->height = v;
      }
    } else if (event->event_id == MPV_EVENT_PLAYBACK_RESTART) {
      mpv_->restarted = true;
    } else if (event->event_id == MPV_EVENT_END_FILE) {
      auto* end = static_cast<mpv_event_end_file*>(event->data);
      if (loaded_ && end->reason == MPV_END_FILE_REASON_ERROR) {
        loaded_ = false;
        Unplayable(std::string("cannot decode the video: ") + mpv_->lib->error_string(end->error));
      }
    }
  }
}

bool VideoPlayer::DrawPicture() {
  const double k = std::min(1.0, static_cast<double>(MAX_PICTURE_SIDE) /
                                     static_cast<double>(std::max(mpv_->width, mpv_->height)));
  const int w = std::max(1, static_cast<int>(static_cast<double>(mpv_->width) * k));
  const int h = std::max(1, static_cast<int>(static_cast<double>(mpv_->height) * k));
  std::vector<std::uint8_t>& picture = surface_->Buffer(w, h);
  int size[2] = {w, h};
  size_t stride = static_cast<size_t>(w) * 4;
  int noBlock = 0;
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_SW_SIZE, size},
      {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("rgb0")},
      {MPV_RENDER_PARAM_SW_STRIDE, &stride},
      {MPV_RENDER_PARAM_SW_POINTER, picture.data()},
      // Take the picture that is there; never wait for its display time.
      {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &noBlock},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  if (mpv_->lib->render_context_render(mpv_->render, params) < 0) {
    surface_->Clear();
    return false;
  }
  surface_->Commit(w, h);
  return true;
}
#else
void VideoPlayer::TakeEvents() {}
bool VideoPlayer::DrawPicture() { return false; }
#endif

void VideoSystem::Animate(Scene& /*scene*/, float /*dt*/) {
  players_.ForEach([](VideoPlayer& player) { player.Advance(); });
}

void VideoSystem::ComponentEnabled(Component& component) {
  if (auto* player = dynamic_cast<VideoPlayer*>(&component)) players_.Add(component, *player);
}

void VideoSystem::ComponentDisabled(Component& component) { players_.Remove(component); }

}  // namespace upward
