/*
 * Launches the whole game headless on a prepared data folder and plays it by pushing input events
 * and running frames. Tap, Back, Pause and Resume just queue an event, so the caller must run
 * frames afterwards, while Drag and Press run their own. Press and Label find their target in the
 * app's JSON dump by the end of its path.
 */
#include "e2e/GameRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/StoredKeys.h"

#include "platform/Clock.h"

namespace upward::test {

// Prefabs and Stages have to be real folders here: linking either one whole would bring in the
// real stages, and the stage links would then be made inside the real data.
FixtureData::FixtureData(const std::string& stagesDir) {
  namespace fs = std::filesystem;
  const fs::path real = DataDir();
  for (const auto& entry : fs::directory_iterator(real)) {
    if (entry.path().filename() == "Prefabs") continue;
    // On POSIX a directory link is an ordinary symlink, so this serves plain files too.
    fs::create_directory_symlink(entry.path(), dir_.path() / entry.path().filename());
  }
  fs::create_directories(dir_.path() / "Prefabs");
  if (fs::exists(real / "Prefabs")) {
    for (const auto& entry : fs::directory_iterator(real / "Prefabs")) {
      if (entry.path().filename() == "Stages") continue;
      fs::create_directory_symlink(entry.path(), dir_.path() / "Prefabs" / entry.path().filename());
    }
  }
  // The fixture's stages first; the start needs every one of the 200 slots, so the slots after
  // them hold the first fixture stage again.
  const fs::path fixtures = stagesDir.empty()
                                ? fs::path(UPWARD_TEST_SOURCE_DIR) / "e2e" / "fixtures" / "Stages"
                                : fs::path(stagesDir);
  const fs::path stages = dir_.path() / "Prefabs" / "Stages";
  fs::create_directories(stages);
  // With fixtures Stage1 to Stage3, Stage4.json links to Stage1.json. The link's target is not
  // checked, so Stage1.json must exist, and stagesDir should be absolute because a relative target
  // is resolved from the link's own folder.
  for (int i = 1; i <= 200; ++i) {
    const std::string name = "Stage" + std::to_string(i) + ".json";
    fs::create_symlink(fs::exists(fixtures / name) ? fixtures / name : fixtures / "Stage1.json",
                       stages / name);
  }
}

GameRun::GameRun(const std::string& prefDir, const std::string& locale,
                 std::vector<PrefSetting> prefs, const std::string& dataDir,
                 const std::function<void(GameConfig&)>& configure, AdsSetup ads)
    : prefDir_(prefDir) {
  // ownPrefs_ is declared before app_, so the app is destroyed before the temporary folder that
  // holds its store.
  if (prefDir_.empty()) prefDir_ = ownPrefs_.emplace().str();
  const bool consentGiven = std::any_of(prefs.begin(), prefs.end(), [](const PrefSetting& p) {
    return p.key == StoredKeys::ADS_CONSENT;
  });
  // A consent value passed by the caller wins over this default answer.
  if (ads.consentAnswered && !consentGiven)
    prefs.insert(prefs.begin(), PrefSetting{StoredKeys::ADS_CONSENT, "1", true, 1});
  GameConfig config;
  config.dataDir = dataDir.empty() ? DataDir() : dataDir;
  config.prefDir = prefDir_;
  config.headless = true;
  config.locale = locale;
  config.seed = 1;
  config.prefs = std::move(prefs);
  config.draw = false;
  config.ads = ads.network;
  if (configure) configure(config);
  app_ = std::make_unique<GameApp>(config);
  std::string error;
  // The failure is recorded but does not stop the test, since gtest's ASSERT macros cannot be used
  // in a constructor.
  const bool built = app_->Build(&error);
  EXPECT_TRUE(built) << error;
}

// The cast is unchecked and relies on the launch being headless.
ScriptedInput& GameRun::input() { return static_cast<ScriptedInput&>(*scene().GetSystem<Input>()); }

void GameRun::Frames(int n) {
  for (int i = 0; i < n; ++i) app_->Frame();
}

bool GameRun::RunUntil(const std::function<bool()>& done, double maxSeconds) {
  // The limit is in the game's own clock, not wall time, so it passes as frames run.
  const double end = app_->clock().Now() + maxSeconds;
  while (app_->clock().Now() < end) {
    if (done()) return true;
    app_->Frame();
    if (!app_->startUpError().empty()) {
      ADD_FAILURE() << app_->startUpError();
      return false;
    }
  }
  // The last frame may have met the condition just as the time ran out.
  return done();
}

void GameRun::Tap(float x, float y) {
  ScriptEvent ev;
  ev.kind = ScriptEventKind::Tap;
  ev.x = x;
  ev.y = y;
  input().Push(ev);
}

void GameRun::Back() {
  ScriptEvent ev;
  ev.kind = ScriptEventKind::Back;
  input().Push(ev);
}

void GameRun::Pause() {
  ScriptEvent ev;
  ev.kind = ScriptEventKind::Pause;
  input().Push(ev);
}

void GameRun::Resume() {
  ScriptEvent ev;
  ev.kind = ScriptEventKind::Resume;
  input().Push(ev);
}

// The press gets a frame to itself before the first move. From 0.2 to 0.8 in 3 steps the moves go
// to 0.4, 0.6 and 0.8, and the release reuses the last point. With 0 steps it is a press and
// release at x0.
void GameRun::Drag(float x0, float x1, float y, int steps, double secondsPerStep) {
  ScriptEvent ev;
  ev.kind = ScriptEventKind::Down;
  ev.x = x0;
  ev.y = y;
  input().Push(ev);
  Frames(1);
  for (int i = 1; i <= steps; ++i) {
    ev.kind = ScriptEventKind::Move;
    ev.x = x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(steps);
    input().Push(ev);
    RunFor(secondsPerStep);
  }
  ev.kind = ScriptEventKind::Up;
  input().Push(ev);
  Frames(1);
}

bool GameRun::Press(const std::string& pathSuffix) {
  const nlohmann::json buttons = Dump()["game"]["buttons"];
  for (auto it = buttons.begin(); it != buttons.end(); ++it) {
    const std::string& path = it.key();
    // The length test comes first because the subtraction is unsigned and would wrap for a path
    // shorter than the suffix. When several paths match, the first in key order is taken, so a
    // longer suffix may be needed to tell buttons apart.
    if (path.size() < pathSuffix.size() ||
        path.compare(path.size() - pathSuffix.size(), pathSuffix.size(), pathSuffix) != 0)
      continue;
    const auto& r = it.value();
    // The rectangle holds two opposite corners: 0.2, 0.1, 0.4, 0.3 gives a tap at 0.3, 0.2.
    Tap((r[0].get<float>() + r[2].get<float>()) / 2, (r[1].get<float>() + r[3].get<float>()) / 2);
    Frames(3);
    return true;
  }
  return false;
}

// An empty result can mean either no match or a label whose text is empty.
std::string GameRun::Label(const std::string& pathSuffix) const {
  const nlohmann::json labels = Dump()["game"]["labels"];
  for (auto it = labels.begin(); it != labels.end(); ++it) {
    const std::string& path = it.key();
    if (path.size() >= pathSuffix.size() &&
        path.compare(path.size() - pathSuffix.size(), pathSuffix.size(), pathSuffix) == 0)
      return it.value().get<std::string>();
  }
  return {};
}

}  // namespace upward::test
