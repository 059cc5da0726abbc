#pragma once
// Builds the game's one scene with every platform kind (window or headless) and runs it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Options.h"
#include "platform/InputScript.h"
#include "platform/ads/LocalAdNetwork.h"
#include "platform/render/Viewport.h"

struct SDL_Window;

namespace upward {

class Clock;
class ComponentRegistry;
class DataFolder;
class Engine;
class PreferenceStore;
class RenderSystem;
class FontLibrary;
class Random;
class Scene;
class TemplateLibrary;
class Analytics;
class Attribution;
class VideoCache;
struct PromoSettings;
struct UserFolders;

struct GameConfig {
  std::string dataDir;
  // The preference store's folder; empty: the per-user folder SDL gives.
  std::string prefDir;
  bool headless = true;
  std::string locale;
  std::optional<unsigned> seed;
  std::vector<ScriptEvent> script;
  std::vector<PrefSetting> prefs;
  int screenWidth = 540;
  int screenHeight = 960;
  // A window: start fullscreen.
  bool fullscreen = false;
  // Headless: the device has a vibrator, as a phone has (a window uses the first rumble device
  // SDL finds).
  bool vibrator = false;
  // The screen's insets (a phone's notch and corners; --safe-area on desktop).
  SafeArea safeArea;
  // A window on the simulated clock (tests of the window's own input); headless always is.
  bool simulatedClock = false;
  // Keep frame timing for FrameStatsJson.
  bool frameStats = false;
  // Headless runs default to no sound device at all, so tests never depend on one.
  bool openAudioDevice = false;
  // Draw frames. Headless runs that take no pictures skip drawing, which is most of a frame's
  // cost with the software renderer; the UI still lays itself out for input.
  bool draw = true;
  // The template of the one scene.
  std::string sceneTemplate = "Scenes/Main";
  // When set, the store the game uses is what this makes of the opened one (a test's reporting
  // layer over it); it is applied before any value is set.
  std::function<std::unique_ptr<PreferenceStore>(std::unique_ptr<PreferenceStore>)> wrapStore;
  // Advertising through the local network; off, the game makes no advertising call at all.
  bool advertising = true;
  // The cross-promotion list and video fetched from the promotion server; off, never asked for.
  bool promotion = true;
  // Fill, latency and failures of the local network. Its seed follows the game's; its worker
  // thread is always on in a window, and on headless only when asked for here.
  LocalAdSettings ads;
  // The promotion server ("host[:port]"; empty: the build's, and none when the build has none)
  // and a CA file trusted for it.
  std::string promoHost;
  std::string promoCa;
  // How the local social SDK's initialisation ends: "ok", "fail" or "already".
  std::string social = "ok";
};

// The configuration a command line asks for, on the data folder given (the program finds that
// itself); the input script is the caller's to read, since reading it can fail.
GameConfig ConfigFromOptions(const Options& options, std::string dataDir);

class GameApp {
 public:
  explicit GameApp(GameConfig config);
  ~GameApp();
  GameApp(const GameApp&) = delete;
  GameApp& operator=(const GameApp&) = delete;

  // Creates the scene with its systems and services and instantiates the scene template. False,
  // with error set, when something the game cannot run without is missing.
  bool Build(std::string* error);

  Scene& scene() const { return *scene_; }
  Engine& engine() const { return *engine_; }
  Clock& clock() const { return *clock_; }
  PreferenceStore* store() const { return store_.get(); }
  TemplateLibrary& templates() const { return *templates_; }
  const GameConfig& config() const { return config_; }

  // Runs frames until simulated real time reaches seconds (headless) or the game quits.
  void RunFor(double seconds);
  // One frame.
  void Frame();
  bool quitRequested() const;
  // Why the start-up stopped (a screen that could not be built), or "" while all is well.
  std::string startUpError() const;

  // The state as one JSON object: frames, times, active objects, the store and the game's own.
  nlohmann::json Dump() const;
  // The dump's advertising object: consent, and each advertisement's state and counts.
  nlohmann::json DumpAds() const;
  // Writes the last drawn frame as PNG.
  bool Screenshot(const std::string& path) const;
  // The window, or null headless.
  SDL_Window* window() const { return window_; }
  // New insets for the screen (a phone turned round): the interface and the camera lay
  // themselves out inside them from the next frame.
  void SetSafeArea(const SafeArea& insets) { config_.safeArea = insets; }

 private:
  // The steps of Build, in their order: the store (and the data and templates it sits beside),
  // the services the scene offers, the systems in the order of a frame's phases, and the scene.
  UserFolders OpenStore();
  void ProvideServices(const UserFolders& folders);
  bool AddSystems(const UserFolders& folders, std::string* why);
  // The input system, and the renderer that goes last among the systems (none headless unless
  // frames are drawn).
  bool AddInput(std::unique_ptr<RenderSystem>& render, std::string* why);
  bool OpenWindow(std::string* why);
  void AddAdNetwork();
  bool BuildScene(std::string* why);

  GameConfig config_;
  std::unique_ptr<ComponentRegistry> registry_;
  std::unique_ptr<DataFolder> data_;
  std::unique_ptr<TemplateLibrary> templates_;
  std::unique_ptr<PreferenceStore> store_;
  std::unique_ptr<Analytics> analytics_;
  std::unique_ptr<Attribution> attribution_;
  std::unique_ptr<VideoCache> videoCache_;
  std::unique_ptr<PromoSettings> promo_;
  std::unique_ptr<Random> random_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<Engine> engine_;
  // Measures the dump's texts when nothing is drawn (the renderer's fonts serve otherwise).
  mutable std::unique_ptr<FontLibrary> dumpFonts_;
  SDL_Window* window_ = nullptr;
  bool sdlVideo_ = false;
  bool sdlGamepads_ = false;
  // The seed of the game's random engine; the advertising network's follows it.
  unsigned seed_ = 0;
};

}  // namespace upward
