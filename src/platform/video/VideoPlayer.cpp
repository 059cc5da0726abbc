#include "platform/video/VideoPlayer.h"

#ifdef UPWARD_HAVE_MPV
#include <mpv/client.h>
#include <mpv/render.h>
#endif

#include <algorithm>
#include <filesystem>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/net/FetchAddress.h"
#include "platform/net/FetchService.h"
#include "platform/ui/RawImage.h"
#include "platform/video/VideoCache.h"

namespace upward {

#ifdef UPWARD_HAVE_MPV
namespace {
// Pictures are scaled by libmpv to fit this box; the panel is small.
constexpr int kMaxPictureSide = 480;
}  // namespace

struct VideoPlayer::Mpv {
  mpv_handle* handle = nullptr;
  mpv_render_context* render = nullptr;
  std::atomic<bool> newFrame{false};
  long long width = 0;
  long long height = 0;

  ~Mpv() {
    if (render != nullptr) mpv_render_context_free(render);
    if (handle != nullptr) mpv_terminate_destroy(handle);
  }

  static void OnUpdate(void* self) { static_cast<Mpv*>(self)->newFrame.store(true); }

  // A player for local files only, muted, without a window, a terminal, scripts or config.
  bool Create(bool looping, bool stepped, std::string* why) {
    handle = mpv_create();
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
        // Stepped: no waiting for display times, so libmpv hands over its next picture as soon as
        // the game has taken the last one, one a game frame.
        {"untimed", stepped ? "yes" : "no"},
    };
    for (const auto& [name, value] : options) {
      if (mpv_set_option_string(handle, name, value) < 0) {
        Log("video: libmpv refused ", name, "=", value);
      }
    }
    if (mpv_initialize(handle) < 0) return *why = "libmpv did not initialise", false;
    mpv_observe_property(handle, 1, "dwidth", MPV_FORMAT_INT64);
    mpv_observe_property(handle, 2, "dheight", MPV_FORMAT_INT64);
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_create(&render, handle, params) < 0) {
      render = nullptr;
      return *why = "libmpv has no software renderer", false;
    }
    mpv_render_context_set_update_callback(render, &Mpv::OnUpdate, this);
    return true;
  }

  void Command(std::initializer_list<const char*> words) {
    std::vector<const char*> args(words);
    args.push_back(nullptr);
    // Asynchronous, so no command waits for libmpv's core inside a frame.
    mpv_command_async(handle, 0, args.data());
  }
};
#else
// A build without libmpv (the browser's) plays nothing: every panel keeps its still.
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
  loaded_ = false;
  playing_ = false;
  if (surface_) surface_->Clear();
}

void VideoPlayer::Fail(const std::string& why) {
  Log("video: ", why, "; the panel keeps its still");
  failed_ = true;
  playing_ = false;
}

Task VideoPlayer::_Open(std::string source) {
#ifndef UPWARD_HAVE_MPV
  // Nothing is downloaded that could not be played.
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
  } else {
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
    auto mpv = std::make_unique<Mpv>();
    std::string why;
    if (!mpv->Create(isLooping, stepped, &why)) return Fail(why);
    mpv_ = std::move(mpv);
  }
  // A path that could read as an option or a protocol is given as an absolute path.
  const std::string path = std::filesystem::absolute(file).string();
  mpv_->Command({"loadfile", path.c_str(), "replace"});
  loaded_ = true;
#else
  Fail("this build plays no videos (" + file.substr(0, 200) + ")");
#endif
}

void VideoPlayer::Advance() {
  if (!mpv_) return;
#ifdef UPWARD_HAVE_MPV
  while (true) {
    mpv_event* event = mpv_wait_event(mpv_->handle, 0);
    if (event == nullptr || event->event_id == MPV_EVENT_NONE) break;
    if (event->event_id == MPV_EVENT_PROPERTY_CHANGE) {
      auto* p = static_cast<mpv_event_property*>(event->data);
      if (p->format == MPV_FORMAT_INT64) {
        const long long v = *static_cast<int64_t*>(p->data);
        if (event->reply_userdata == 1) mpv_->width = v;
        if (event->reply_userdata == 2) mpv_->height = v;
      }
    } else if (event->event_id == MPV_EVENT_END_FILE) {
      auto* end = static_cast<mpv_event_end_file*>(event->data);
      if (loaded_ && end->reason == MPV_END_FILE_REASON_ERROR) {
        loaded_ = false;
        Fail(std::string("cannot decode the video: ") + mpv_error_string(end->error));
      }
    }
  }
  if (!loaded_ || mpv_->render == nullptr || !surface_) return;
  const uint64_t flags = mpv_render_context_update(mpv_->render);
  mpv_->newFrame.store(false);
  if ((flags & MPV_RENDER_UPDATE_FRAME) == 0 || mpv_->width <= 0 || mpv_->height <= 0) return;

  const double k = std::min(1.0, static_cast<double>(kMaxPictureSide) /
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
  if (mpv_render_context_render(mpv_->render, params) < 0) {
    surface_->Clear();
    return;
  }
  surface_->Commit(w, h);
  ++framesDrawn_;
#endif
}

void VideoSystem::Animate(Scene& /*scene*/, float /*dt*/) {
  players_.ForEach([](VideoPlayer& player) { player.Advance(); });
}

void VideoSystem::ComponentEnabled(Component& component) {
  if (auto* player = dynamic_cast<VideoPlayer*>(&component)) players_.Add(component, *player);
}

void VideoSystem::ComponentDisabled(Component& component) { players_.Remove(component); }

}  // namespace upward
