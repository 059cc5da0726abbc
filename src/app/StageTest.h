#pragma once
// Plays one stage headless as a run meets it: the counter set, the character spawned above the
// diamond as Play does, the stage shown by the diamond's touch and play started after the pickup
// pause, taps fed at their times.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Options.h"
#include "platform/InputScript.h"

namespace upward {

class GameObject;

// The longest cycle of a stage's switches (on and off), looping animations and turret timers,
// capped at MAX_STAGE_PERIOD seconds; 0 when nothing in it cycles.
constexpr double MAX_STAGE_PERIOD = 10.0;
double StagePeriod(GameObject& stage);

// Phases a stage is played at: the points of its cycle at which a player meets it.
constexpr int PHASE_COUNT = 16;

// How a run reaches a stage at a phase after its first entry (phase 0, Play and the diamond):
// the run goes on `playing` seconds with every hazard running, ends as at a death and stays on
// the result screen until `ended` seconds have passed, the stage running on with its turrets
// still, then is retried, and the character falls onto the diamond again. The playing time
// spreads the stage's hazards over its period; the ended time, the turrets' rhythm against them.
struct PhaseRoute {
  double playing = 0.0;
  double ended = 0.0;
};
PhaseRoute PhaseRouteOf(int phase, double period);

// What a stage test is asked to do.
struct StageTestConfig {
  using StepHook = std::function<void(std::uint64_t frame, int step, GameObject& stage)>;
  // A player that decides its taps as the climb goes: called at the moment of control and after
  // every frame of play with the seconds of play so far, the stage and the character; the taps it
  // adds (seconds of play, not before now) are played as the given ones are, from the next frame.
  using LivePlayer = std::function<void(double elapsed, GameObject& stage, GameObject& character,
                                        std::vector<double>& newTaps)>;
  std::string dataDir;
  // The preference store's folder; empty: a fresh temporary one, removed afterwards.
  std::string prefDir;
  // The 1-based stage number; past 200 it wraps as the stage counter does.
  int stage = 1;
  // Jump taps as seconds from the start of play; each is seen in the frame it falls in.
  std::vector<double> taps;
  // Seconds of play after which the test gives up.
  double timeLimit = 30.0;
  // When set, the character's height at the end of every frame of play, from the start of play.
  std::vector<float>* heights = nullptr;
  // The phase the stage is met at, 0 to PHASE_COUNT - 1, as PhaseRouteOf says (with the
  // stage's period, StagePeriod).
  int phase = 0;
  // When set, the way to the stage instead of the phase's (a test retracing a run it made).
  std::optional<PhaseRoute> route;
  // Seed of the game's random engine (the random turrets draw from it).
  unsigned seed = 1u;
  // False: the character has no collider, so nothing touches it and it touches nothing; the
  // stage's hazards move exactly as in play, and the test runs to its limit.
  bool characterCollides = true;
  // When set, called after every physics step from the moment the stage is shown, with the
  // frame count of the frame the step belongs to, the step's place in that frame and the stage.
  StepHook afterStep;
  // When set, called once at the moment the player gets control (before play's first frame).
  std::function<void(GameObject& stage)> atControl;
  // When set, taps are also decided by it as play goes (see LivePlayer).
  LivePlayer player;
  // When set, the frame at this many seconds of play (or the last, if play ends first) is
  // written there as PNG, drawn at the screen size; otherwise nothing is drawn.
  std::string screenshotPath;
  double screenshotAt = 0.0;
  // The screen the stage is framed on, in pixels; 0: 540 x 960.
  int screenWidth = 0;
  int screenHeight = 0;
};

// How a stage test ended.
struct StageTestResult {
  int stage = 0;
  bool cleared = false;
  bool died = false;
  // Seconds of play until the clear, the death or the limit.
  double time = 0.0;
  int phase = 0;
  // Frames from the (latest) showing of the stage to the start of play, and the character's
  // height then.
  int framesShownBeforePlay = 0;
  // The stage's period, and the frame count of play's first frame (as afterStep sees it).
  double period = 0.0;
  std::uint64_t firstPlayFrame = 0;
  float startHeight = 0.0f;
  // Why the test could not run ("" when it ran).
  std::string error;
};

// Runs one stage test in this process on the real game, headless.
StageTestResult RunStageTest(const StageTestConfig& config);

// A stage test brought to the moment the player gets control at its phase, from which many tap
// lists are played: each in a child process of its own, so that this one stays at that moment
// and a play costs only the climb. Where the system gives no child process, each play runs the
// whole test again. The config's hooks (afterStep, heights, atControl) see only the way to
// control, not the plays.
class PreparedStage {
 public:
  explicit PreparedStage(StageTestConfig config);
  ~PreparedStage();
  PreparedStage(const PreparedStage&) = delete;
  PreparedStage& operator=(const PreparedStage&) = delete;

  // The test as far as control: its error, period, first play frame and start height.
  const StageTestResult& atControl() const;
  // Plays taps (seconds from the start of play) from the moment of control, with the taps the
  // player, when given, decides as it goes.
  StageTestResult Play(const std::vector<double>& taps,
                       const StageTestConfig::LivePlayer& player = {});

  struct Game;

 private:
  std::unique_ptr<Game> game_;
};

// The jump taps of an input script: taps and presses in the part of the screen that jumps.
std::vector<double> JumpTapsOf(const std::vector<ScriptEvent>& events);

// The recording of a stage at a phase in the data folder: "Recordings/StageN.pK.txt".
std::string RecordingPathOf(int stage, int phase = 0);

// The one JSON line a stage test prints.
std::string StageTestJson(const StageTestResult& result);

// The program's --stage-test mode: runs the test from the options and prints its JSON line.
int StageTestMain(const Options& options, const std::string& dataDir);

}  // namespace upward
