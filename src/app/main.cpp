// The upward program: reads the command line, builds the game's scene (in a window, or headless
// on the simulated clock) and runs it.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "app/Options.h"
#include "app/StageTest.h"
#include "core/GameConstants.h"
#include "platform/Clock.h"
#include "platform/Engine.h"
#include "platform/InputScript.h"
#include "platform/LocalFile.h"
#include "platform/store/PreferenceStore.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

#include "platform/render/BrowserSvg.h"
#include "platform/render/SvgSize.h"
#endif

namespace upward {
namespace {

constexpr double DEFAULT_HEADLESS_SECONDS = 10.0;

int Fail(const std::string& message) {
  std::fprintf(stderr, "upward: %s\n", message.c_str());
  return 2;
}

// The data folder: the one asked for, else the one beside the program, else the one an install
// puts beside its bin folder (share/upward/data), else the build's.
std::string DataDir(const Options& options) {
  if (!options.dataDir.empty()) return options.dataDir;
  if (char* base = SDL_GetBasePath()) {
    const std::string dir(base);
    SDL_free(base);
    for (const std::string& candidate : {dir + "data", dir + "../share/upward/data"}) {
      if (IsRegularFile(candidate + "/Scenes/Main.json")) return candidate;
    }
  }
  return UPWARD_DEFAULT_DATA_DIR;
}

bool WriteText(const std::string& path, const std::string& text) {
  // Only a regular file: a FIFO in its place would hold the exit waiting for a reader.
  const int fd = OpenOwnFile(path, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) return false;
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  return ::close(fd) == 0 && written == text.size();
}

// Why a file the run is asked to write at its end cannot be: checked at the start, so a run is
// not played through only to fail at its last step. "" when it can be written.
std::string WhyNotWritable(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path file(path);
  const fs::file_status status = fs::status(file, ec);
  if (fs::exists(status)) {
    if (!fs::is_regular_file(status)) return "not a regular file";
    if (::access(path.c_str(), W_OK) != 0) return std::strerror(errno);
    return "";
  }
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, ec)) return "no folder " + folder.string();
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return "";
}

#ifndef __EMSCRIPTEN__
// The signal that asked a headless run to end (SIGTERM, SIGINT), or 0.
volatile std::sig_atomic_t stopSignal = 0;

void OnStopSignal(int signal) { stopSignal = signal; }

// A headless run ends on SIGTERM or SIGINT as at the end of its time: its dump, statistics and
// screenshots written, the store saved. (In a window SDL turns them into a quit.)
void EndOnStopSignals() {
  struct sigaction action {};
  action.sa_handler = &OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}
#endif

#ifdef __EMSCRIPTEN__
// The page's one game: the browser calls Frame on it, and the page's test reads its state.
GameApp* browserGame = nullptr;

// The game's frames are held to 30 a second on the browser's animation frames: a display of 60,
// 90, 120 or 144 Hz runs a frame on the first of its refreshes at least this long after the last,
// so each frame starts with a refresh, as the compositor wants (a timer's 30 a second drifts
// against the display and shows some frames late).
constexpr double BROWSER_FRAME_MS = 1000.0 / 30.0;
constexpr double BROWSER_FRAME_SLACK_MS = 5.0;
double lastBrowserFrame = -1.0;

void RunBrowserFrame(GameApp& app) {
  lastBrowserFrame = emscripten_get_now();
  app.Frame();
  if (const std::string why = app.startUpError(); !why.empty()) {
    Fail(why);
    emscripten_cancel_main_loop();
  }
}

void BrowserFrame(void* game) {
  const double now = emscripten_get_now();
  if (lastBrowserFrame >= 0 && now - lastBrowserFrame < BROWSER_FRAME_MS - BROWSER_FRAME_SLACK_MS)
    return;
  RunBrowserFrame(*static_cast<GameApp*>(game));
}

// The browser owns the loop: main returns and the page calls a frame on each animation frame (a
// loop of our own would never give the page back to the browser).
int RunInBrowser(GameConfig config) {
  // Kept always in the page (fixed-size histograms): the browser has no exit to write them at, so
  // the page reads them whenever it asks.
  config.frameStats = true;
  browserGame = new GameApp(config);
  std::string error;
  if (!browserGame->Build(&error)) return Fail(error);
  emscripten_set_main_loop_arg(&BrowserFrame, browserGame, 0, false);
  return 0;
}
#endif

int Run(const Options& options) {
#ifndef __EMSCRIPTEN__
  // From the start, so a signal during the start-up ends the run after it as well.
  if (options.headless && !options.stageTest) EndOnStopSignals();
#endif
  GameConfig config = ConfigFromOptions(options, DataDir(options));
  if (!options.inputFile.empty()) {
    std::string why;
    auto text = ReadLocalFile(options.inputFile, MAX_INPUT_SCRIPT_BYTES, &why);
    if (!text) return Fail("cannot read input script " + options.inputFile + ": " + why);
    ParsedScript script = ParseInputScript(*text);
    if (!script.ok()) return Fail(options.inputFile + ": " + script.error);
    // The stage test takes every tap in the frame it falls in; the game's input, one pointer
    // edge a frame, would take taps closer than that late, and the run would not be the one the
    // script describes.
    if (!options.stageTest)
      if (const std::string late = LateScriptEvent(script.events, FRAME_RATE); !late.empty())
        return Fail(options.inputFile + ": " + late);
    config.script = std::move(script.events);
  }

  // Files the run writes at its end are checked before it starts.
  std::vector<std::string> outputs;
  if (!options.frameStatsFile.empty()) outputs.push_back(options.frameStatsFile);
  for (const auto& shot : options.screenshots) outputs.push_back(shot.second);
  for (const std::string& file : outputs)
    if (const std::string why = WhyNotWritable(file); !why.empty())
      return Fail("cannot write " + file + ": " + why);

  // A stage played directly, without the start-up and the screens.
  if (options.stageTest) return StageTestMain(options, config.dataDir);

#ifdef __EMSCRIPTEN__
  return RunInBrowser(config);
#endif
  GameApp app(config);
  std::string error;
  if (!app.Build(&error)) return Fail(error);
#ifndef __EMSCRIPTEN__
  auto stopped = [] { return stopSignal != 0; };
#else
  auto stopped = [] { return false; };
#endif

  // Screenshots at given times, in time order; those at -1 are taken at exit.
  std::vector<std::pair<double, std::string>> timed;
  std::vector<std::string> atExit;
  for (const auto& [at, file] : options.screenshots) {
    if (at < 0) {
      atExit.push_back(file);
    } else {
      timed.emplace_back(at, file);
    }
  }
  std::stable_sort(timed.begin(), timed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  size_t nextShot = 0;
  int status = 0;
  auto shoot = [&](const std::string& file) {
    if (!app.Screenshot(file)) {
      std::fprintf(stderr, "upward: cannot write screenshot %s\n", file.c_str());
      status = 1;
    }
  };

  const double limit = options.headless ? options.seconds.value_or(DEFAULT_HEADLESS_SECONDS)
                                        : options.seconds.value_or(-1.0);
  while (!app.quitRequested() && !stopped() && (limit < 0 || app.clock().Now() + 1e-9 < limit)) {
    app.Frame();
    if (const std::string why = app.startUpError(); !why.empty()) return Fail(why);
    while (nextShot < timed.size() && app.clock().Now() + 1e-9 >= timed[nextShot].first)
      shoot(timed[nextShot++].second);
  }
  while (nextShot < timed.size()) shoot(timed[nextShot++].second);
  for (const std::string& file : atExit) shoot(file);
  // Every value set survives a power loss from here on, however the run ended.
  if (PreferenceStore* store = app.store()) store->Save();
  // Replacing what is still not UTF-8 keeps a dump from ever ending the program.
  if (options.dump)
    std::cout << app.Dump().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  if (!options.frameStatsFile.empty() &&
      !WriteText(options.frameStatsFile, app.engine().frameStats().ToJson().dump() + "\n")) {
    std::fprintf(stderr, "upward: cannot write frame statistics %s\n",
                 options.frameStatsFile.c_str());
    status = 1;
  }
  return status;
}

}  // namespace
}  // namespace upward

#ifdef __EMSCRIPTEN__
// The state --dump prints, as JSON text, for the page's own test; valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* upward_state() {
  static std::string text;
  // Replacing what is not UTF-8, as --dump does, so that no stored value can end the page.
  text = upward::browserGame != nullptr
             ? upward::browserGame->Dump().dump(-1, ' ', false,
                                                nlohmann::json::error_handler_t::replace)
             : "null";
  return text.c_str();
}

// One frame at once: a page going to the background gets no more animation frames, and the game
// must still see that it was hidden (the run pauses, the store is saved).
extern "C" EMSCRIPTEN_KEEPALIVE void upward_frame_now() {
  if (upward::browserGame != nullptr) upward::RunBrowserFrame(*upward::browserGame);
}

// Starts the browser drawing a sprite of the data folder (a path under it, ".svg" included) fitted
// inside size × size, as the game draws its sprites; the page's fidelity test reads the drawing
// from Module.upwardSvg. Returns the drawing's id, 0 when the file is no readable SVG.
extern "C" EMSCRIPTEN_KEEPALIVE int upward_draw_sprite(const char* path, int size) {
  if (upward::browserGame == nullptr || path == nullptr || size <= 0) return 0;
  std::string why;
  auto text =
      upward::ReadLocalFile(upward::browserGame->config().dataDir + "/" + path, 16 << 20, &why);
  const std::optional<upward::Vec2> natural = text ? upward::ReadSvgSize(*text) : std::nullopt;
  if (!natural) return 0;
  const double scale = std::min(size / natural->x, size / natural->y);
  const int w = std::clamp(static_cast<int>(std::lround(natural->x * scale)), 1, size);
  const int h = std::clamp(static_cast<int>(std::lround(natural->y * scale)), 1, size);
  return upward::browser_svg::Start(*text, natural->x, natural->y, w, h, false);
}

// Frame statistics from the next frame on, for a bench that measures one stretch of play.
extern "C" EMSCRIPTEN_KEEPALIVE void upward_frame_stats_reset() {
  if (upward::browserGame != nullptr) upward::browserGame->engine().ResetFrameStats();
}

// The screen's safe-area insets in CSS pixels of a page of the given size, whenever the page sees
// them change.
extern "C" EMSCRIPTEN_KEEPALIVE void upward_set_safe_area(int top, int bottom, int left, int right,
                                                          int width, int height) {
  if (upward::browserGame == nullptr || width <= 0 || height <= 0) return;
  upward::browserGame->SetSafeArea(
      upward::SafeArea::FromPixels(top, bottom, left, right, width, height));
}

// Frame work and frame interval so far, as --frame-stats writes them; valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* upward_frame_stats() {
  static std::string text;
  text = upward::browserGame != nullptr ? upward::browserGame->engine().frameStats().ToJson().dump()
                                        : "null";
  return text.c_str();
}
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  upward::ParsedOptions parsed = upward::ParseOptions(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "upward: %s\n%s", parsed.error.c_str(), upward::UsageText());
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(upward::UsageText(), stdout);
    return 0;
  }
  if (parsed.options.version) {
    std::fputs(upward::VersionText().c_str(), stdout);
    return 0;
  }
  return upward::Run(parsed.options);
}
