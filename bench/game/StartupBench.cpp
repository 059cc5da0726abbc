// The start-up as a player sees it, in one process: from process start to the first frame with
// the loading screen, to the loading screen gone with the home screen live; the longest frame of
// work during the start; resident memory on the home screen. Frames are drawn with the software
// renderer at 540×960, as a window would draw them, and paced by the simulated clock, so frame
// work is measured without the sleeps a real clock would add.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/GameApp.h"
#include "platform/Clock.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "screens/UIManager.h"

namespace {
const auto PROCESS_START = std::chrono::steady_clock::now();

double SinceStart() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - PROCESS_START).count();
}

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}
}  // namespace

int main() {
  namespace fs = std::filesystem;
  const fs::path prefs =
      fs::temp_directory_path() / ("upward-startup-" + std::to_string(std::random_device{}()));
  fs::create_directories(prefs);
  upward::GameConfig config;
  config.dataDir = UPWARD_DATA_DIR_DEFAULT;
  config.prefDir = prefs.string();
  config.draw = true;
  upward::GameApp app(config);
  std::string error;
  if (!app.Build(&error)) {
    std::fprintf(stderr, "startup_bench: %s\n", error.c_str());
    return 1;
  }
  double firstLoadingFrame = -1;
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
    if (firstLoadingFrame < 0 && ui->loadingScreen && ui->loadingScreen->activeInHierarchy())
      firstLoadingFrame = SinceStart();
  }
  const double workDone = SinceStart();
  // At 30 frames a second the start takes its frames' time, or its work where that is longer.
  const double frameTime = frames / 30.0;
  app.RunFor(1.0);
  std::printf("frames to home: %d (%.2f s at 30 fps; %llu physics steps)\n", frames, frameTime,
              static_cast<unsigned long long>(app.scene().time().physicsStepCount));
  std::printf("first loading-screen frame after process start: %.3f s\n", firstLoadingFrame);
  std::printf("process start to home live, work only: %.3f s; paced at 30 fps: %.3f s\n", workDone,
              std::max(workDone, firstLoadingFrame + frameTime));
  std::printf("longest frame of work during the start: %.2f ms\n", longestFrame * 1000);
  std::printf("resident memory on the home screen: %.1f MB\n", ResidentKilobytes() / 1024.0);
  fs::remove_all(prefs);
  return 0;
}
