// What the cross-promotion costs, through the real game against the promotion server of
// tools/promoserver on loopback:
//  - the start-up to the home screen with the server answering, with nothing listening on the
//    promotion port, and with the server holding every reply (wall time and frames, headless on
//    the simulated clock, so the figure is the start's own work);
//  - the main thread's time in the animate phase, where videos advance, per frame with the
//    panel's video playing and with the panel hidden: in a window (SDL's dummy video driver,
//    frames paced at 30 a second, libmpv decoding on its own clock) and headless (stepped, each
//    frame waiting for libmpv's next picture);
//  - the sizes of what the promotion leaves on disk: the video cache, the cached list and the
//    outside SDKs' event files.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/GameApp.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/video/VideoPlayer.h"
#include "screens/UIManager.h"
#include "services/CPVideo.h"
#include "services/SDKController.h"
#include "support/PromoServer.h"

namespace {

using upward::GameApp;
using upward::GameConfig;
using upward::SDKController;
using upward::test::PromoServer;
using upward::test::TempDir;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Stats {
  double mean = 0, p50 = 0, p95 = 0, max = 0;
};

Stats Summarise(std::vector<double> v) {
  Stats s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  for (double x : v) s.mean += x;
  s.mean /= static_cast<double>(v.size());
  s.p50 = v[v.size() / 2];
  s.p95 = v[std::min(v.size() - 1, v.size() * 95 / 100)];
  s.max = v.back();
  return s;
}

nlohmann::json Routes(const std::string& holdUntil = "") {
  nlohmann::json app = {{"Platform", 1},
                        {"Package", "org.example.climb"},
                        {"Title", "Climb"},
                        {"Description", "d"},
                        {"URL", "https://play.example/climb"},
                        {"VideoURL", "{ORIGIN}/videos/promo.mp4"}};
  nlohmann::json routes = {
      {SDKController::ENDPOINT_PATH,
       {{"status", 200}, {"body", nlohmann::json::array({app}).dump()}}},
      {"/videos/promo.mp4", {{"bodyFile", UPWARD_SOURCE_DIR "/tools/promoserver/promo.mp4"}}}};
  if (!holdUntil.empty()) routes[SDKController::ENDPOINT_PATH]["holdUntil"] = holdUntil;
  return routes;
}

GameConfig Config(const std::string& prefs, const std::string& host, const std::string& ca) {
  GameConfig config;
  config.dataDir = UPWARD_DATA_DIR_DEFAULT;
  config.prefDir = prefs;
  config.draw = false;
  config.seed = 1;
  config.promoHost = host;
  config.promoCa = ca;
  config.prefs.push_back(upward::PrefSetting{"AdsConsent", "", true, 1});
  return config;
}

// Seconds of work and frames from building the game to the home screen live.
std::pair<double, int> StartUp(const GameConfig& config) {
  const auto start = Clock::now();
  GameApp app(config);
  std::string error;
  if (!app.Build(&error)) {
    std::fprintf(stderr, "promo_bench: %s\n", error.c_str());
    std::exit(1);
  }
  int frames = 0;
  upward::UIManager* ui = upward::UIManager::Instance();
  while (!ui->startUpDone && frames < 2000) {
    app.Frame();
    ++frames;
  }
  return {Seconds(Clock::now() - start), frames};
}

void StartUpFigures() {
  const int runs = 7;
  struct Case {
    const char* name;
    std::vector<double> seconds;
    int frames = 0;
  };
  Case answering{"server answering", {}, 0}, closed{"nothing listening", {}, 0},
      held{"every reply held", {}, 0};
  for (int i = 0; i < runs; ++i) {
    {
      PromoServer server(Routes());
      TempDir prefs;
      auto [s, f] = StartUp(Config(prefs.str(), server.host(), server.caFile()));
      answering.seconds.push_back(s);
      answering.frames = f;
    }
    {
      TempDir prefs;
      auto [s, f] = StartUp(Config(prefs.str(), "127.0.0.1:9", ""));
      closed.seconds.push_back(s);
      closed.frames = f;
    }
    {
      TempDir gate;
      PromoServer server(Routes((gate.path() / "never").string()));
      TempDir prefs;
      auto [s, f] = StartUp(Config(prefs.str(), server.host(), server.caFile()));
      held.seconds.push_back(s);
      held.frames = f;
    }
  }
  std::printf("start-up to the home screen (%d runs each, headless, simulated clock):\n", runs);
  for (const Case* c : {&answering, &closed, &held}) {
    const Stats s = Summarise(c->seconds);
    std::printf("  %-18s median %.3f s, max %.3f s of work; %d frames\n", c->name, s.p50, s.max,
                c->frames);
  }
}

// The animate phase's milliseconds per frame over frames frames, video playing or not.
Stats AnimatePhase(GameApp& app, int frames, bool paced) {
  std::vector<double> ms;
  for (int i = 0; i < frames; ++i) {
    const double before = app.engine().phaseTimes().animation;
    const auto start = Clock::now();
    app.Frame();
    ms.push_back((app.engine().phaseTimes().animation - before) * 1000.0);
    if (paced) std::this_thread::sleep_until(start + std::chrono::microseconds(33333));
  }
  return Summarise(ms);
}

void VideoFigures(bool window) {
  PromoServer server(Routes());
  TempDir prefs;
  GameConfig config = Config(prefs.str(), server.host(), server.caFile());
  if (window) {
    config.headless = false;
    config.simulatedClock = true;
  }
  GameApp app(config);
  std::string error;
  if (!app.Build(&error)) {
    std::fprintf(stderr, "promo_bench: %s\n", error.c_str());
    std::exit(1);
  }
  app.engine().EnableProfiling(true);
  upward::UIManager* ui = upward::UIManager::Instance();
  SDKController* sdk = SDKController::Instance();
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < until && !(ui->startUpDone && sdk->isLoaded)) app.Frame();
  sdk->HideCPVideo();
  sdk->ShowCPVideo();
  upward::VideoPlayer& video = *sdk->cpVideo->videoPlayer;
  while (Clock::now() < until && !video.hasPicture()) app.Frame();
  if (!video.hasPicture()) {
    std::fprintf(stderr, "promo_bench: the video did not play\n");
    std::exit(1);
  }
  const int frames = 300;
  const std::uint64_t drawnBefore = video.framesDrawn();
  const Stats playing = AnimatePhase(app, frames, window);
  const std::uint64_t drawn = video.framesDrawn() - drawnBefore;
  sdk->HideCPVideo();
  const Stats hidden = AnimatePhase(app, frames, window);
  std::printf("animate phase per frame, %s (%d frames each; %llu video pictures taken):\n",
              window ? "in a window, paced at 30 fps" : "headless, stepped", frames,
              static_cast<unsigned long long>(drawn));
  std::printf("  video playing  mean %.3f  p50 %.3f  p95 %.3f  max %.3f ms\n", playing.mean,
              playing.p50, playing.p95, playing.max);
  std::printf("  panel hidden   mean %.3f  p50 %.3f  p95 %.3f  max %.3f ms\n", hidden.mean,
              hidden.p50, hidden.p95, hidden.max);

  if (!window) {
    std::uintmax_t cache = 0;
    for (const auto& e : fs::recursive_directory_iterator(prefs.path() / "videos"))
      if (e.is_regular_file()) cache += e.file_size();
    std::printf("on disk after one showing: video cache %ju bytes; event files", cache);
    for (const char* name : {"analytics.jsonl", "social.jsonl", "attribution.jsonl"}) {
      const fs::path p = prefs.path() / name;
      std::printf(" %s %ju", name, fs::exists(p) ? fs::file_size(p) : 0);
    }
    std::printf(" bytes; cached list (\"cpvideo\") %zu bytes\n",
                app.Dump()["store"].value("cpvideo", std::string()).size());
  }
}

}  // namespace

int main() {
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (std::getenv("SDL_AUDIODRIVER") == nullptr) setenv("SDL_AUDIODRIVER", "dummy", 1);
  StartUpFigures();
  VideoFigures(false);
  VideoFigures(true);
  return 0;
}
