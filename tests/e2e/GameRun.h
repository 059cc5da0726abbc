#pragma once
// The whole game, headless on the simulated clock, for whole-game tests: the real content, the
// real start-up, a fresh store, and helpers that press buttons the way a player does.
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/GameApp.h"
#include "platform/Scene.h"
#include "platform/input/ScriptedInput.h"
#include "screens/UIManager.h"
#include "support/TestScene.h"
#include "world/GameManager.h"

namespace upward::test {

// A data folder that is the build's own with the stage templates replaced by the fixtures of
// tests/e2e/fixtures/Stages, or of another folder of stage fixtures (links to everything else, so
// nothing is copied).
class FixtureData {
 public:
  explicit FixtureData(const std::string& stagesDir = "");
  std::string str() const { return dir_.str(); }

 private:
  TempDir dir_;
};

// How a launch treats advertising: the local network's settings, and whether the player has
// already answered the consent question (personalised), so that the panel does not lie over the
// home screen of tests about something else.
struct AdsSetup {
  LocalAdSettings network;
  bool consentAnswered = true;
};

class GameRun {
 public:
  // A launch on the given store folder (a fresh one when empty) with the device language.
  // configure, when set, adjusts the launch's configuration last.
  explicit GameRun(const std::string& prefDir = "", const std::string& locale = "en_GB",
                   std::vector<PrefSetting> prefs = {}, const std::string& dataDir = "",
                   const std::function<void(GameConfig&)>& configure = {}, AdsSetup ads = {});
  // A fresh launch in English with configure given the last say (promotion server, social SDK).
  explicit GameRun(const std::function<void(GameConfig&)>& configure,
                   const std::string& prefDir = "", std::vector<PrefSetting> prefs = {})
      : GameRun(prefDir, "en_GB", std::move(prefs), "", configure) {}

  GameApp& app() { return *app_; }
  Scene& scene() { return app_->scene(); }
  GameManager& game() { return *GameManager::Instance(); }
  UIManager& ui() { return *UIManager::Instance(); }
  const std::string& prefDir() const { return prefDir_; }

  void Frames(int n);
  void RunFor(double seconds) { app_->RunFor(seconds); }
  // Runs frames until done() holds or the time runs out; true when it held.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds = 30.0);
  // Runs until the start-up has ended (loading screen gone, home screen live).
  bool StartUp() {
    return RunUntil([this] { return ui().startUpDone; });
  }

  // A tap at a point of the screen (fractions, y from the bottom), delivered next frame.
  void Tap(float x, float y);
  void Back();
  void Pause();
  void Resume();
  void Drag(float x0, float x1, float y, int steps, double secondsPerStep);
  // Taps the middle of the active, interactable button whose path ends with suffix; false when
  // there is none.
  bool Press(const std::string& pathSuffix);
  nlohmann::json Dump() const { return app_->Dump(); }
  // The text of the active label whose path ends with suffix ("" when none).
  std::string Label(const std::string& pathSuffix) const;

 private:
  ScriptedInput& input();

 public:
  // The headless input, to push events and read the addresses the game opened.
  ScriptedInput& scriptedInput() { return input(); }

 private:
  // Made only when the caller names no store folder: a forked child that is killed never
  // removes its folders, and one made for nothing would be left behind in the temp folder.
  std::optional<TempDir> ownPrefs_;
  std::string prefDir_;
  std::unique_ptr<GameApp> app_;
};

}  // namespace upward::test
