#include "app/StageTest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/GameApp.h"
#include "core/GameConstants.h"
#include "core/GameManager.h"
#include "hazards/HazardWarmUp.h"
#include "hazards/TurnCollide.h"
#include "hazards/Turret.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/InputScript.h"
#include "platform/LocalFile.h"
#include "platform/Scene.h"
#include "platform/Template.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/physics/BoxCollider2D.h"
#include "screens/UIManager.h"
#include "world/PlayerController.h"
#include "world/SkinController.h"
#include "world/StageController.h"

namespace upward {

namespace {

// Play must begin this soon after the stage is shown, or the set-up is broken.
constexpr double MAX_SECONDS_BEFORE_PLAY = 5.0;
// Times that differ by less than this are the same instant.
constexpr double TIME_EPSILON = 1e-9;
// The game's frame rate, which the phases are rounded to.
constexpr double FRAMES_PER_SECOND = 30.0;

// Does what the diamond and the HUD do in a run: shows the stage and starts the pickup pause from
// within a physics step, as the diamond's touch would, then hands taps to the character's jump in
// the frame each falls in, as the HUD would. At a later phase the stage runs first, its turrets
// warmed up as in a run, with the character out of the scene so that nothing of the warm-up can
// touch it.
class StageTestDriver final : public Component {
 public:
  StageTestDriver(std::vector<double> taps, GameObject* character, GameObject* stage,
                  double preRoll, StageTestConfig::StepHook afterStep)
      : taps_(std::move(taps)),
        character_(character),
        stage_(stage),
        preRoll_(preRoll),
        afterStep_(std::move(afterStep)) {}

  void FixedUpdate() override {
    GameManager* gm = GameManager::Instance();
    if (gm == nullptr) return;
    if (!shown_) {
      shown_ = true;
      shownFrame_ = scene().time().frameCount;
      shownTime_ = scene().time().gameTime;
      gm->NextStage(gm->IsFirstStarted(), false);
      if (afterStep_) StartTask(WatchSteps());
      if (preRoll_ <= 0.0) {
        gm->PlayerPickupDiamond();
        return;
      }
      warming_ = true;
      SetStageWarmUp(*stage_, true);
      character_->SetActive(false);
      return;
    }
    if (warming_ && scene().time().gameTime - shownTime_ + TIME_EPSILON >= preRoll_) {
      warming_ = false;
      SetStageWarmUp(*stage_, false);
      character_->SetActive(true);
      gm->PlayerPickupDiamond();
    }
  }

  void Update() override {
    if (!playing_) return;
    GameManager* gm = GameManager::Instance();
    const double elapsed = scene().time().gameTime - playStart_;
    while (next_ < taps_.size() && taps_[next_] <= elapsed + TIME_EPSILON) {
      ++next_;
      if (gm != nullptr && gm->IsGameStarted() && !gm->IsGameEnded()) gm->CharacterJump();
    }
  }

  // Called after the frame in which play began.
  void PlayStarted(double gameTime) {
    playing_ = true;
    playStart_ = gameTime;
  }
  bool shown() const { return shown_; }
  std::uint64_t shownFrame() const { return shownFrame_; }

 private:
  Task WatchSteps() {
    std::uint64_t frame = scene().time().frameCount;
    int step = 0;
    for (;;) {
      co_await NextPhysicsStep{};
      // The frame count rises at the end of a frame, so it names the frame this step is in.
      if (scene().time().frameCount != frame) {
        frame = scene().time().frameCount;
        step = 0;
      }
      afterStep_(frame, step++, *stage_);
    }
  }

  std::vector<double> taps_;
  GameObject* character_;
  GameObject* stage_;
  double preRoll_;
  StageTestConfig::StepHook afterStep_;
  size_t next_ = 0;
  bool shown_ = false;
  bool warming_ = false;
  bool playing_ = false;
  double playStart_ = 0.0;
  double shownTime_ = 0.0;
  std::uint64_t shownFrame_ = 0;
};

// Where scratch folders go: a folder in memory where the system has one. A store thrown away
// after one climb needs none of the disk flushes SQLite makes while it creates the file, and on
// a busy disk those flushes took several times as long as the climb itself.
std::filesystem::path ScratchParent() {
  std::error_code ec;
  const std::filesystem::path memory = "/dev/shm";
  if (std::filesystem::is_directory(memory, ec) && access(memory.c_str(), W_OK | X_OK) == 0)
    return memory;
  return std::filesystem::temp_directory_path(ec);
}

// A fresh folder for a store nobody else reads, removed with the object.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (ScratchParent() / "upward-stage-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr) path_ = buffer.data();
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

std::vector<double> JumpTapsOf(const std::vector<ScriptEvent>& events) {
  std::vector<double> taps;
  for (const ScriptEvent& e : events)
    if ((e.kind == ScriptEventKind::Tap || e.kind == ScriptEventKind::Down) && e.y <= JUMP_AREA_TOP)
      taps.push_back(e.time);
  return taps;
}

double StagePeriod(GameObject& stage) {
  double longest = 0.0;
  std::vector<Animator*> animators;
  stage.GetComponentsInChildren<Animator>(animators, true);
  for (const Animator* a : animators) {
    if (const AnimatorController* c = a->description())
      for (const AnimClipDef& clip : c->clips)
        if (clip.loop) longest = std::max(longest, static_cast<double>(clip.length));
  }
  std::vector<TurnCollide*> switches;
  stage.GetComponentsInChildren<TurnCollide>(switches, true);
  // A switch comes back to where it began after two switches.
  for (const TurnCollide* t : switches) longest = std::max(longest, 2.0 * t->delay);
  std::vector<Turret*> turrets;
  stage.GetComponentsInChildren<Turret>(turrets, true);
  for (const Turret* t : turrets)
    longest =
        std::max(longest, t->isIntervalRandom
                              ? static_cast<double>(Turret::RANDOM_AIM + Turret::RANDOM_FLIGHT_MAX)
                              : 2.0 * Turret::FIXED_INTERVAL);
  if (!std::isfinite(longest) || longest < 0.0) return 0.0;
  return std::min(longest, MAX_STAGE_PERIOD);
}

std::string RecordingPathOf(int stage, int phase) {
  const int index = ((stage - 1) % StageController::MAX_STAGE + StageController::MAX_STAGE) %
                    StageController::MAX_STAGE;
  return "Recordings/Stage" + std::to_string(index + 1) + ".p" + std::to_string(phase) + ".txt";
}

StageTestResult RunStageTest(const StageTestConfig& config) {
  StageTestResult result;
  result.stage = config.stage;
  auto fail = [&](std::string why) {
    result.error = std::move(why);
    return result;
  };
  if (config.stage < 1) return fail("the stage number starts at 1");
  if (config.phase < 0 || config.phase >= PHASE_COUNT) return fail("the phase is 0 to 3");
  result.phase = config.phase;

  ScratchFolder scratch;
  GameConfig game;
  game.dataDir = config.dataDir;
  game.prefDir = config.prefDir.empty() ? scratch.path() : config.prefDir;
  if (game.prefDir.empty()) return fail("cannot make a folder for the preference store");
  game.headless = true;
  game.seed = config.seed;
  // A stage test measures the climb alone: no advertising call and no promotion fetch at all.
  game.advertising = false;
  game.promotion = false;
  // Nothing is drawn unless a picture is asked for; without a picture or a size asked for, a small
  // screen of the default shape keeps the set-up cheap.
  const bool wantPicture = !config.screenshotPath.empty();
  game.draw = wantPicture;
  if (config.screenWidth > 0 && config.screenHeight > 0) {
    game.screenWidth = config.screenWidth;
    game.screenHeight = config.screenHeight;
  } else {
    game.screenWidth = wantPicture ? 540 : 90;
    game.screenHeight = wantPicture ? 960 : 160;
  }
  GameApp app(game);
  std::string error;
  if (!app.Build(&error)) return fail(error);
  // The screens stay unbuilt: the test needs only the world.
  if (UIManager* ui = UIManager::Instance()) ui->runStartUp = false;
  app.Frame();

  GameManager* gm = GameManager::Instance();
  StageController* stages = gm != nullptr ? gm->GetStageSystem() : nullptr;
  SkinController* skins = gm != nullptr ? gm->GetSkinSystem() : nullptr;
  if (stages == nullptr || skins == nullptr)
    return fail("the scene has no game controller with stages and characters");

  stages->SetStageCount(config.stage - 1);
  const int index = stages->GetCurrentStage();
  const std::string stagePath =
      std::string(StageController::STAGE_PATH) + "Stage" + std::to_string(index + 1);
  const Template* stageTemplate = app.templates().Load(stagePath, &error);
  if (stageTemplate == nullptr) return fail(error);
  stages->preStage[static_cast<size_t>(index)] = stageTemplate;

  Scene& scene = app.scene();
  if (app.templates().Instantiate("Prefabs/Property/DisplayBox", scene, gm->backgroundParent.Get(),
                                  &error) == nullptr)
    return fail(error);
  const std::string characterPath = std::string(SkinController::PLAYER_PATH) + "Player1";
  GameObject* character =
      app.templates().Instantiate(characterPath, scene, gm->characterParent.Get(), &error);
  if (character == nullptr) return fail(error);
  PlayerController* control = character->GetComponent<PlayerController>();
  if (control == nullptr) return fail(characterPath + ": no PlayerController");
  skins->characterSkin[0] = character;
  skins->characterControl[0] = control;
  skins->ChangeSkin(0);
  control->SetEnabled(false);
  character->SetActive(false);

  gm->StartTask(stages->LoadStage(true, false));
  app.Frame();
  if (!stages->stage[static_cast<size_t>(index)])
    return fail(stagePath + ": cannot be instantiated");

  gm->ResetGame();
  GameObject* stageObject = stages->stage[static_cast<size_t>(index)].Get();
  result.period = StagePeriod(*stageObject);
  // Whole frames: the stage's hazards advance a frame at a time.
  const double preRoll =
      std::round(config.phase * result.period / PHASE_COUNT * FRAMES_PER_SECOND) /
      FRAMES_PER_SECOND;
  if (!config.characterCollides) {
    if (BoxCollider2D* box = character->GetComponent<BoxCollider2D>()) box->SetEnabled(false);
  }
  GameObject& driverObject = scene.CreateObject("(Stage test)");
  StageTestDriver& driver = driverObject.AddComponent<StageTestDriver>(
      config.taps, character, stageObject, preRoll, config.afterStep);

  const double setUpStart = scene.time().gameTime;
  while (!gm->IsGameStarted()) {
    app.Frame();
    if (scene.time().gameTime - setUpStart > MAX_SECONDS_BEFORE_PLAY + preRoll)
      return fail("play never started");
  }
  result.firstPlayFrame = scene.time().frameCount;
  const double playStart = scene.time().gameTime;
  result.framesShownBeforePlay =
      static_cast<int>(scene.time().frameCount - 1 - driver.shownFrame());
  result.startHeight = character->transform().position().y;
  driver.PlayStarted(playStart);

  bool pictured = false;
  auto picture = [&]() {
    if (pictured || config.screenshotPath.empty()) return true;
    pictured = true;
    return app.Screenshot(config.screenshotPath);
  };
  for (;;) {
    app.Frame();
    result.time = scene.time().gameTime - playStart;
    if (result.time + TIME_EPSILON >= config.screenshotAt && !picture())
      return fail("cannot write " + config.screenshotPath);
    if (config.heights != nullptr) config.heights->push_back(character->transform().position().y);
    if (gm->GetScore() >= 1) {
      result.cleared = true;
      break;
    }
    if (gm->IsGameEnded()) {
      result.died = true;
      break;
    }
    if (result.time + TIME_EPSILON >= config.timeLimit) break;
  }
  if (!picture()) return fail("cannot write " + config.screenshotPath);
  return result;
}

std::string StageTestJson(const StageTestResult& result) {
  nlohmann::json j;
  j["stage"] = result.stage;
  j["phase"] = result.phase;
  j["cleared"] = result.cleared;
  j["died"] = result.died;
  // Milliseconds are as fine as a frame can tell.
  j["time"] = static_cast<double>(static_cast<long long>(result.time * 1000.0 + 0.5)) / 1000.0;
  if (!result.error.empty()) j["error"] = result.error;
  return j.dump();
}

int StageTestMain(const Options& options, const std::string& dataDir) {
  StageTestConfig config;
  config.dataDir = dataDir;
  config.prefDir = options.prefDir;
  config.stage = options.stageTest.value_or(1);
  config.phase = options.phase.value_or(0);
  if (options.seed) config.seed = *options.seed;
  if (options.seconds) config.timeLimit = *options.seconds;
  config.screenWidth = options.windowWidth;
  config.screenHeight = options.windowHeight;
  if (!options.screenshots.empty()) {
    config.screenshotPath = options.screenshots.front().second;
    config.screenshotAt = options.screenshots.front().first < 0.0
                              ? config.timeLimit
                              : options.screenshots.front().first;
  }
  const std::string file =
      options.inputFile.empty()
          ? (std::filesystem::path(dataDir) / RecordingPathOf(config.stage, config.phase)).string()
          : options.inputFile;
  std::string why;
  const std::optional<std::string> text = ReadLocalFile(file, MAX_INPUT_SCRIPT_BYTES, &why);
  if (!text) {
    std::fprintf(stderr, "upward: cannot read input script %s: %s\n", file.c_str(), why.c_str());
    return 2;
  }
  ParsedScript script = ParseInputScript(*text);
  if (!script.ok()) {
    std::fprintf(stderr, "upward: %s: %s\n", file.c_str(), script.error.c_str());
    return 2;
  }
  config.taps = JumpTapsOf(script.events);
  const StageTestResult result = RunStageTest(config);
  std::printf("%s\n", StageTestJson(result).c_str());
  if (!result.error.empty()) {
    std::fprintf(stderr, "upward: %s\n", result.error.c_str());
    return 2;
  }
  return 0;
}

}  // namespace upward
