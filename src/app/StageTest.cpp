#include "app/StageTest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>

#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/GameApp.h"
#include "core/GameConstants.h"
#include "hazards/HazardCycle.h"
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
#include "world/BackgroundController.h"
#include "world/GameManager.h"
#include "world/PlayerController.h"
#include "world/SkinController.h"
#include "world/StageController.h"

namespace upward {

namespace {

// The least time from a death to the stage's hiding on a retry: the wait before the result
// screen and the retry's fade before the reset, seconds.
constexpr double DEATH_TO_RETRY = 0.8 + 0.45;
// Play must begin this soon after the stage is shown, or the set-up is broken.
constexpr double MAX_SECONDS_BEFORE_PLAY = 5.0;
// Times that differ by less than this are the same instant.
constexpr double TIME_EPSILON = 1e-9;
// The game's frame rate, which the phases are rounded to.
constexpr double FRAMES_PER_SECOND = 30.0;

// Plays the HUD's part in a run: hands taps to the character's jump in the frame each falls in.
// The stage itself is shown by the real diamond, touched by the falling character as in a run,
// so that it starts at the very physics step, and in the very state, a player meets it in.
class StageTestDriver final : public Component {
 public:
  StageTestDriver(GameObject* stage, StageTestConfig::StepHook afterStep)
      : stage_(stage), afterStep_(std::move(afterStep)) {}

  void Start() override { StartTask(WatchSteps()); }

  void Update() override {
    if (!playing_) return;
    GameManager* gm = GameManager::Instance();
    const double elapsed = scene().time().gameTime - playStart_;
    while (next_ < taps_.size() && taps_[next_] <= elapsed + TIME_EPSILON) {
      ++next_;
      if (gm != nullptr && gm->IsGameStarted() && !gm->IsGameEnded()) gm->CharacterJump();
    }
  }

  // Play begins: taps from the next frame on, as seconds from gameTime.
  void Play(std::vector<double> taps, double gameTime) {
    taps_ = std::move(taps);
    std::sort(taps_.begin(), taps_.end());
    playing_ = true;
    playStart_ = gameTime;
  }
  // More taps, as seconds from the start of play; those already due are seen in the next frame.
  void AddTaps(const std::vector<double>& more) {
    if (more.empty()) return;
    taps_.insert(taps_.end(), more.begin(), more.end());
    std::sort(taps_.begin() + static_cast<std::ptrdiff_t>(next_), taps_.end());
  }
  bool shown() const { return stage_->activeSelf() && lastShownFrame_ > 0; }
  // The frame of the latest touch of the diamond that showed the stage.
  std::uint64_t lastShownFrame() const { return lastShownFrame_; }

 private:
  Task WatchSteps() {
    std::uint64_t frame = scene().time().frameCount;
    int step = 0;
    bool active = false;
    for (;;) {
      co_await NextPhysicsStep{};
      // The frame count rises at the end of a frame, so it names the frame this step is in.
      if (scene().time().frameCount != frame) {
        frame = scene().time().frameCount;
        step = 0;
      }
      const int place = step++;
      const bool was = active;
      active = stage_->activeSelf();
      // The touch comes with this step's contacts, after its physics: the stage's first step
      // is the next one.
      if (active && !was) {
        lastShownFrame_ = frame;
        continue;
      }
      if (active && afterStep_) afterStep_(frame, place, *stage_);
    }
  }

  GameObject* stage_;
  StageTestConfig::StepHook afterStep_;
  std::vector<double> taps_;
  size_t next_ = 0;
  bool playing_ = false;
  double playStart_ = 0.0;
  std::uint64_t lastShownFrame_ = 0;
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

namespace {

// The longest round the hazards under stage say they have.
double LongestCycle(GameObject& stage) {
  std::vector<HazardCycle*> parts;
  stage.GetComponentsInChildren<HazardCycle>(parts, true);
  double longest = 0.0;
  for (const HazardCycle* part : parts) {
    const double cycle = part->CycleLength();
    if (std::isfinite(cycle)) longest = std::max(longest, cycle);
  }
  return longest;
}

}  // namespace

double StagePeriod(GameObject& stage) {
  double longest = 0.0;
  std::vector<Animator*> animators;
  stage.GetComponentsInChildren<Animator>(animators, true);
  for (const Animator* a : animators) {
    if (const AnimatorController* c = a->description())
      for (const AnimClipDef& clip : c->clips)
        if (clip.loop && std::isfinite(clip.length))
          longest = std::max(longest, static_cast<double>(clip.length));
  }
  longest = std::max(longest, LongestCycle(stage));
  return std::min(longest, MAX_STAGE_PERIOD);
}

std::string RecordingPathOf(int stage, int phase) {
  const int index = ((stage - 1) % StageController::MAX_STAGE + StageController::MAX_STAGE) %
                    StageController::MAX_STAGE;
  return "Recordings/Stage" + std::to_string(index + 1) + ".p" + std::to_string(phase) + ".txt";
}

// One stage test's game: built, brought along its phase's route to the moment the player gets
// control, then played once.
struct PreparedStage::Game {
  StageTestConfig config;
  StageTestResult result;
  ScratchFolder scratch;
  std::unique_ptr<GameApp> app;
  GameManager* gm = nullptr;
  GameObject* character = nullptr;
  GameObject* stage = nullptr;
  StageTestDriver* driver = nullptr;
  double playStart = 0.0;

  explicit Game(StageTestConfig c) : config(std::move(c)) {
    result.stage = config.stage;
    result.phase = config.phase;
    result.error = Reach();
  }

  void Frames(double seconds) {
    const double from = app->scene().time().gameTime;
    while (app->scene().time().gameTime - from + TIME_EPSILON < seconds) app->Frame();
  }

  // Runs frames until play has started (the character on the diamond, the pickup over).
  std::string UntilControl() {
    const double from = app->scene().time().gameTime;
    while (!gm->IsGameStarted()) {
      app->Frame();
      if (app->scene().time().gameTime - from > MAX_SECONDS_BEFORE_PLAY)
        return "play never started";
    }
    return driver->shown() ? "" : "play started without the stage";
  }

  std::string Reach() {
    if (config.stage < 1) return "the stage number starts at 1";
    if (config.phase < 0 || config.phase >= PHASE_COUNT)
      return "the phase is 0 to " + std::to_string(PHASE_COUNT - 1);
    GameConfig game;
    game.dataDir = config.dataDir;
    game.prefDir = config.prefDir.empty() ? scratch.path() : config.prefDir;
    if (game.prefDir.empty()) return "cannot make a folder for the preference store";
    game.headless = true;
    game.seed = config.seed;
    // A stage test measures the climb alone: no advertising call and no promotion fetch at all.
    game.advertising = false;
    game.promotion = false;
    // Nothing is drawn unless a picture is asked for; without a picture or a size asked for, a
    // small screen of the default shape keeps the set-up cheap.
    const bool wantPicture = !config.screenshotPath.empty();
    game.draw = wantPicture;
    if (config.screenWidth > 0 && config.screenHeight > 0) {
      game.screenWidth = config.screenWidth;
      game.screenHeight = config.screenHeight;
    } else {
      game.screenWidth = wantPicture ? 540 : 90;
      game.screenHeight = wantPicture ? 960 : 160;
    }
    app = std::make_unique<GameApp>(game);
    std::string error;
    if (!app->Build(&error)) return error;
    // The screens stay unbuilt: the test needs only the world.
    if (UIManager* ui = UIManager::Instance()) ui->runStartUp = false;
    app->Frame();

    gm = GameManager::Instance();
    StageController* stages = gm != nullptr ? gm->GetStageSystem() : nullptr;
    SkinController* skins = gm != nullptr ? gm->GetSkinSystem() : nullptr;
    if (stages == nullptr || skins == nullptr || gm->backgroundControl == nullptr)
      return "the scene has no game controller with stages, characters and a background";

    stages->SetStageCount(config.stage - 1);
    const int index = stages->GetCurrentStage();
    const std::string stagePath =
        std::string(StageController::STAGE_PATH) + "Stage" + std::to_string(index + 1);
    const Template* stageTemplate = app->templates().Load(stagePath, &error);
    if (stageTemplate == nullptr) return error;
    stages->preStage[static_cast<size_t>(index)] = stageTemplate;

    Scene& scene = app->scene();
    if (app->templates().Instantiate("Prefabs/Property/DisplayBox", scene,
                                     gm->backgroundParent.Get(), &error) == nullptr)
      return error;
    GameObject* diamond = app->templates().Instantiate("Prefabs/Property/Diamond", scene,
                                                       gm->backgroundParent.Get(), &error);
    if (diamond == nullptr) return error;
    gm->backgroundControl->diamond = diamond;
    const std::string characterPath = std::string(SkinController::PLAYER_PATH) + "Player1";
    character =
        app->templates().Instantiate(characterPath, scene, gm->characterParent.Get(), &error);
    if (character == nullptr) return error;
    PlayerController* control = character->GetComponent<PlayerController>();
    if (control == nullptr) return characterPath + ": no PlayerController";
    skins->characterSkin[0] = character;
    skins->characterControl[0] = control;
    skins->ChangeSkin(0);
    control->SetEnabled(false);
    character->SetActive(false);

    gm->StartTask(stages->LoadStage(true, false));
    app->Frame();
    stage = stages->stage[static_cast<size_t>(index)].Get();
    if (stage == nullptr) return stagePath + ": cannot be instantiated";
    result.period = StagePeriod(*stage);
    GameObject& driverObject = scene.CreateObject("(Stage test)");
    driver = &driverObject.AddComponent<StageTestDriver>(stage, config.afterStep);

    // As Play does: the diamond shows, the character spawns above it and falls onto it.
    gm->ResetGame();
    if (std::string why = UntilControl(); !why.empty()) return why;
    if (config.phase > 0 || config.route) {
      const PhaseRoute route = config.route ? *config.route : PhaseRouteOf(config.phase, result.period);
      // The run goes on, nothing of the stage meeting the character, ...
      character->SetActive(false);
      Frames(route.playing);
      // ... ends as at a death, the stage running on behind the result screen while its
      // turrets stand still, ...
      gm->isGameEnded = true;
      Frames(route.ended);
      // ... and is retried, as the result screen's fade does it: the stage is hidden and the
      // character falls onto the diamond again.
      const TaskHandle reset = gm->StartTask(gm->Reset(true));
      while (!reset.done()) app->Frame();
      gm->ResetGame();
      if (std::string why = UntilControl(); !why.empty()) return why;
    }
    if (!config.characterCollides) {
      if (BoxCollider2D* box = character->GetComponent<BoxCollider2D>()) box->SetEnabled(false);
    }
    result.firstPlayFrame = scene.time().frameCount;
    playStart = scene.time().gameTime;
    result.framesShownBeforePlay =
        static_cast<int>(scene.time().frameCount - 1 - driver->lastShownFrame());
    result.startHeight = character->transform().position().y;
    if (config.atControl) config.atControl(*stage);
    return "";
  }

  // Plays taps from the moment of control; once only.
  StageTestResult Play(const std::vector<double>& taps) {
    StageTestResult out = result;
    if (!out.error.empty()) return out;
    driver->Play(taps, playStart);
    Scene& scene = app->scene();
    std::vector<double> decided;
    auto decide = [&](double elapsed) {
      if (!config.player) return;
      decided.clear();
      config.player(elapsed, *stage, *character, decided);
      driver->AddTaps(decided);
    };
    decide(0.0);
    bool pictured = false;
    auto picture = [&]() {
      if (pictured || config.screenshotPath.empty()) return true;
      pictured = true;
      return app->Screenshot(config.screenshotPath);
    };
    for (;;) {
      app->Frame();
      out.time = scene.time().gameTime - playStart;
      if (out.time + TIME_EPSILON >= config.screenshotAt && !picture()) {
        out.error = "cannot write " + config.screenshotPath;
        return out;
      }
      if (config.heights != nullptr) config.heights->push_back(character->transform().position().y);
      if (gm->GetScore() >= 1) {
        out.cleared = true;
        break;
      }
      if (gm->IsGameEnded()) {
        out.died = true;
        break;
      }
      if (out.time + TIME_EPSILON >= config.timeLimit) break;
      decide(out.time);
    }
    if (!picture()) out.error = "cannot write " + config.screenshotPath;
    return out;
  }
};

PhaseRoute PhaseRouteOf(int phase, double period) {
  PhaseRoute route;
  if (phase <= 0) return route;
  auto frames = [](double seconds) {
    return std::round(seconds * FRAMES_PER_SECOND) / FRAMES_PER_SECOND;
  };
  route.playing = frames(phase * period / PHASE_COUNT);
  // Another share of a turret's cycle for each phase, so that the turrets' rhythm against the
  // rest of the stage is spread as retries spread it.
  const int share = (5 * phase) % PHASE_COUNT;
  route.ended = frames(DEATH_TO_RETRY + share * (2.0 * Turret::FIXED_INTERVAL) / PHASE_COUNT);
  return route;
}

PreparedStage::PreparedStage(StageTestConfig config)
    : game_(std::make_unique<Game>(std::move(config))) {}

PreparedStage::~PreparedStage() = default;

const StageTestResult& PreparedStage::atControl() const { return game_->result; }

StageTestResult PreparedStage::Play(const std::vector<double>& taps,
                                    const StageTestConfig::LivePlayer& player) {
  if (!game_->result.error.empty()) return game_->result;
  // The child plays and reports; this process stays at the moment of control.
  struct Report {
    bool cleared, died, failed;
    double time;
  };
  int fds[2];
  if (pipe(fds) == 0) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      game_->config.player = player;
      const StageTestResult r = game_->Play(taps);
      const Report report{r.cleared, r.died, !r.error.empty(), r.time};
      const bool sent = write(fds[1], &report, sizeof report) == sizeof report;
      _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    if (pid > 0) {
      Report report{};
      const bool got = read(fds[0], &report, sizeof report) == sizeof report;
      close(fds[0]);
      int status = 0;
      waitpid(pid, &status, 0);
      StageTestResult out = game_->result;
      if (!got || report.failed) {
        out.error = "the stage's play ended without its outcome";
        return out;
      }
      out.cleared = report.cleared;
      out.died = report.died;
      out.time = report.time;
      return out;
    }
    close(fds[0]);
  }
  // No child process to be had: the whole test again, in this process.
  StageTestConfig again = game_->config;
  again.taps = taps;
  again.player = player;
  return RunStageTest(again);
}

StageTestResult RunStageTest(const StageTestConfig& config) {
  PreparedStage::Game game(config);
  return game.Play(config.taps);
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
