// The upward program: builds the scene, picks the backend (window or headless), runs the loop.
#include <SDL.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Options.h"
#include "core/GameComponents.h"
#include "platform/ComponentRegistry.h"
#include "platform/Clock.h"
#include "platform/Engine.h"
#include "platform/InputScript.h"
#include "platform/PlatformComponents.h"
#include "platform/Scene.h"

namespace upward {
namespace {

constexpr double kDefaultHeadlessSeconds = 10.0;

int Fail(const std::string& message) {
  std::fprintf(stderr, "upward: %s\n", message.c_str());
  return 2;
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

nlohmann::json Dump(const Scene& scene) {
  nlohmann::json j;
  const Time& t = scene.time();
  j["frames"] = t.frameCount;
  j["physicsSteps"] = t.physicsStepCount;
  j["gameTime"] = t.gameTime;
  j["realTime"] = t.realTime;
  j["active"] = scene.ActivePaths();
  j["store"] = nlohmann::json::object();
  return j;
}

// Delivers the script's app-level events; pointer and key events go to the input system.
class ScriptDriver final : public EngineSystem {
 public:
  explicit ScriptDriver(std::vector<ScriptEvent> events) : player_(std::move(events)) {}
  void BeginFrame(Scene& scene) override {
    for (const ScriptEvent& ev : player_.Due(scene.time().realTime)) {
      if (ev.kind == ScriptEventKind::Pause) scene.SendApplicationPause(true);
      if (ev.kind == ScriptEventKind::Resume) scene.SendApplicationPause(false);
    }
  }

 private:
  InputScriptPlayer player_;
};

int Run(const Options& options) {
  ComponentRegistry registry;
  RegisterPlatformComponents(registry);
  RegisterGameComponents(registry);
  Scene scene(registry);
  scene.time().targetFrameRate = 30;

  if (!options.inputFile.empty()) {
    auto text = ReadFile(options.inputFile);
    if (!text) return Fail("cannot read input script " + options.inputFile);
    ParsedScript script = ParseInputScript(*text);
    if (!script.ok()) return Fail(options.inputFile + ": " + script.error);
    scene.AddSystem(std::make_unique<ScriptDriver>(std::move(script.events)));
  }

  if (options.headless) {
    SimulatedClock clock;
    Engine engine(scene, clock);
    const double seconds = options.seconds.value_or(kDefaultHeadlessSeconds);
    engine.Run([&] { return clock.Now() + 1e-9 < seconds; });
    if (options.dump) std::cout << Dump(scene).dump() << "\n";
    return 0;
  }

  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    return Fail(std::string("cannot open a display (") + SDL_GetError() +
                "); run with --headless to play without one");
  }
  SDL_Window* window = SDL_CreateWindow("Upward", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        540, 960, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window == nullptr) {
    SDL_Quit();
    return Fail(std::string("cannot open a window (") + SDL_GetError() +
                "); run with --headless to play without one");
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  RealClock clock;
  Engine engine(scene, clock);
  bool quit = false;
  while (!quit && !engine.quitRequested()) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) quit = true;
    }
    engine.RunFrame();
    SDL_SetRenderDrawColor(renderer, 18, 22, 40, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    if (options.seconds && clock.Now() >= *options.seconds) quit = true;
  }
  if (options.dump) std::cout << Dump(scene).dump() << "\n";
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

}  // namespace
}  // namespace upward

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
  return upward::Run(parsed.options);
}
