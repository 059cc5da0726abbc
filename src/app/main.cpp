// The upward program: reads the command line, builds the game's scene (in a window, or headless
// on the simulated clock) and runs it.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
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

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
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
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

#ifdef __EMSCRIPTEN__
// The page's one game: the browser calls Frame on it, and the page's test reads its state.
GameApp* browserGame = nullptr;

void BrowserFrame(void* game) {
  auto& app = *static_cast<GameApp*>(game);
  app.Frame();
  if (const std::string why = app.startUpError(); !why.empty()) {
    Fail(why);
    emscripten_cancel_main_loop();
  }
}

// The browser owns the loop: main returns and the page calls a frame 30 times a second (a loop of
// our own would never give the page back to the browser).
int RunInBrowser(GameConfig config) {
  // Kept always in the page (fixed-size histograms): the browser has no exit to write them at, so
  // the page reads them whenever it asks.
  config.frameStats = true;
  browserGame = new GameApp(config);
  std::string error;
  if (!browserGame->Build(&error)) return Fail(error);
  emscripten_set_main_loop_arg(&BrowserFrame, browserGame, 30, false);
  return 0;
}
#endif

int Run(const Options& options) {
  GameConfig config;
  config.dataDir = DataDir(options);
  config.prefDir = options.prefDir;
  config.headless = options.headless;
  config.locale = options.locale;
  config.seed = options.seed;
  config.prefs = options.prefs;
  config.promoHost = options.promoHost;
  config.promoCa = options.promoCa;
  config.social = options.social;
  config.draw = !options.headless || !options.screenshots.empty();
  if (options.windowWidth > 0) {
    config.screenWidth = options.windowWidth;
    config.screenHeight = options.windowHeight;
  }
  config.fullscreen = options.fullscreen;
  config.vibrator = options.vibrator;
  if (options.safeArea) {
    // Pixels of the window as it opens; the insets then scale with it.
    const auto& [top, bottom, left, right] = *options.safeArea;
    config.safeArea =
        SafeArea::FromPixels(top, bottom, left, right, config.screenWidth, config.screenHeight);
  }
  config.frameStats = !options.frameStatsFile.empty();
  config.ads.fill = options.adsFill;
  config.ads.latency = options.adsLatency;
  ParseAdFailMode(options.adsFail, config.ads.fail);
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

  // A stage played directly, without the start-up and the screens.
  if (options.stageTest) return StageTestMain(options, config.dataDir);

#ifdef __EMSCRIPTEN__
  return RunInBrowser(config);
#endif
  GameApp app(config);
  std::string error;
  if (!app.Build(&error)) return Fail(error);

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
  while (!app.quitRequested() && (limit < 0 || app.clock().Now() + 1e-9 < limit)) {
    app.Frame();
    if (const std::string why = app.startUpError(); !why.empty()) return Fail(why);
    while (nextShot < timed.size() && app.clock().Now() + 1e-9 >= timed[nextShot].first)
      shoot(timed[nextShot++].second);
  }
  while (nextShot < timed.size()) shoot(timed[nextShot++].second);
  for (const std::string& file : atExit) shoot(file);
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
