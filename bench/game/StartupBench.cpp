// The start-up as a player sees it: from the launch (the exec of the program, before the dynamic
// loader maps its shared libraries) to the first frame with the loading screen, to the loading
// screen gone with the home screen live; the longest frame of work during the start; the shared
// libraries mapped at the first frame; resident memory on the home screen. Frames are drawn with
// the software renderer at 540×960, as a window would draw them, and paced by the simulated clock,
// so frame work is measured without the sleeps a real clock would add. With --window the frames go
// to a real window of that size (a display is needed: run it under xvfb-run), as the game's own
// window shows them.
//
// The launch is timed by the bench starting itself again: the first start notes the time and
// execs its own file, whose start then pays what the game's does (the bench links the same
// libraries the game does).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include "app/GameApp.h"
#include "platform/Clock.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "screens/UIManager.h"

namespace {
constexpr const char* LAUNCHED_AT = "UPWARD_STARTUP_BENCH_LAUNCHED_AT";

long long MonotonicNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The launch, as the first start noted it; this start's own time when there was none.
long long Launch() {
  const char* at = std::getenv(LAUNCHED_AT);
  return at != nullptr ? std::atoll(at) : MonotonicNanoseconds();
}
const long long LAUNCH = Launch();

double SinceLaunch() { return static_cast<double>(MonotonicNanoseconds() - LAUNCH) / 1e9; }

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Shared libraries mapped into the process now (the program itself and the vDSO not counted).
std::set<std::string> MappedLibraries() {
  std::set<std::string> libraries;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    if (path.find(".so") != std::string::npos) libraries.insert(path);
  }
  return libraries;
}
}  // namespace

int main(int argc, char** argv) {
  if (std::getenv(LAUNCHED_AT) == nullptr) {
    const std::string at = std::to_string(LAUNCH);
    setenv(LAUNCHED_AT, at.c_str(), 1);
    execv("/proc/self/exe", argv);
    std::perror("startup_bench: exec");
    return 1;
  }
  unsetenv(LAUNCHED_AT);
  const double atMain = SinceLaunch();
  bool window = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--window") == 0) {
      window = true;
    } else {
      std::fprintf(stderr, "usage: startup_bench [--window]\n");
      return 2;
    }
  }
  namespace fs = std::filesystem;
  const fs::path prefs =
      fs::temp_directory_path() / ("upward-startup-" + std::to_string(std::random_device{}()));
  fs::create_directories(prefs);
  upward::GameConfig config;
  config.dataDir = UPWARD_DATA_DIR_DEFAULT;
  config.prefDir = prefs.string();
  config.draw = true;
  if (window) {
    config.headless = false;
    config.simulatedClock = true;
  }
  upward::GameApp app(config);
  std::string error;
  if (!app.Build(&error)) {
    std::fprintf(stderr, "startup_bench: %s\n", error.c_str());
    return 1;
  }
  const double built = SinceLaunch();
  double firstLoadingFrame = -1;
  size_t librariesAtFirstFrame = 0;
  double longestFrame = 0;
  int frames = 0;
  upward::UIManager* ui = upward::UIManager::Instance();
  app.engine().EnableProfiling(true);
  while (!ui->startUpDone && frames < 2000) {
    const auto before = app.engine().phaseTimes();
    const auto start = std::chrono::steady_clock::now();
    app.Frame();
    const auto after = app.engine().phaseTimes();
    if (std::getenv("UPWARD_STARTUP_PHASES") != nullptr)
      std::fprintf(
          stderr, "frame %d: components %.1f tasks %.1f draw %.1f anim %.1f input %.1f ms\n",
          frames, (after.components - before.components) * 1000,
          (after.tasks - before.tasks) * 1000, (after.draw - before.draw) * 1000,
          (after.animation - before.animation) * 1000, (after.input - before.input) * 1000);
    const double work =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    longestFrame = std::max(longestFrame, work);
    ++frames;
    if (firstLoadingFrame < 0 && ui->loadingScreen && ui->loadingScreen->activeInHierarchy()) {
      firstLoadingFrame = SinceLaunch();
      librariesAtFirstFrame = MappedLibraries().size();
    }
  }
  const double workDone = SinceLaunch();
  // At 30 frames a second the start takes its frames' time, or its work where that is longer.
  const double frameTime = frames / 30.0;
  app.RunFor(1.0);
  std::printf("frames to home: %d (%.2f s at 30 fps; %llu physics steps)\n", frames, frameTime,
              static_cast<unsigned long long>(app.scene().time().physicsStepCount));
  std::printf("%s at 540x960\n", window ? "window" : "headless, drawn");
  std::printf("first loading-screen frame after launch: %.3f s (main at %.3f s, built at %.3f s)\n",
              firstLoadingFrame, atMain, built);
  std::printf("shared libraries mapped at the first frame: %zu\n", librariesAtFirstFrame);
  std::printf("launch to home live, work only: %.3f s; paced at 30 fps: %.3f s\n", workDone,
              std::max(workDone, firstLoadingFrame + frameTime));
  std::printf("longest frame of work during the start: %.2f ms\n", longestFrame * 1000);
  std::printf("resident memory on the home screen: %.1f MB\n", ResidentKilobytes() / 1024.0);
  fs::remove_all(prefs);
  return 0;
}
