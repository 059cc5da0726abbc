#pragma once
// Plays one stage directly, headless, from the start of play: the counter set, the character
// spawned and play started as after the diamond's pickup pause, taps fed at their times.
#include <cstdint>
#include <functional>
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

// Phases a stage is played at.
constexpr int PHASE_COUNT = 4;

// What a stage test is asked to do.
struct StageTestConfig {
  using StepHook = std::function<void(std::uint64_t frame, int step, GameObject& stage)>;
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
  // Which quarter of the stage's period (StagePeriod) its hazards have run before play starts:
  // 0 to 3, as if the stage had been shown and a run under way phase x period / 4 seconds earlier.
  int phase = 0;
  // Seed of the game's random engine (the random turrets draw from it).
  unsigned seed = 1u;
  // False: the character has no collider, so nothing touches it and it touches nothing; the
  // stage's hazards move exactly as in play, and the test runs to its limit.
  bool characterCollides = true;
  // When set, called after every physics step from the moment the stage is shown, with the
  // frame count of the frame the step belongs to, the step's place in that frame and the stage.
  StepHook afterStep;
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
  // Frames from showing the stage to the start of play, and the character's height then.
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

// The jump taps of an input script: taps and presses in the part of the screen that jumps.
std::vector<double> JumpTapsOf(const std::vector<ScriptEvent>& events);

// The recording of a stage at a phase in the data folder: "Recordings/StageN.pK.txt".
std::string RecordingPathOf(int stage, int phase = 0);

// The one JSON line a stage test prints.
std::string StageTestJson(const StageTestResult& result);

// The program's --stage-test mode: runs the test from the options and prints its JSON line.
int StageTestMain(const Options& options, const std::string& dataDir);

}  // namespace upward
