#pragma once
// Plays one stage directly, headless, from the start of play: the counter set, the character
// spawned and play started as after the diamond's pickup pause, taps fed at their times.
#include <optional>
#include <string>
#include <vector>

#include "app/Options.h"
#include "platform/InputScript.h"

namespace upward {

// What a stage test is asked to do.
struct StageTestConfig {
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
};

// How a stage test ended.
struct StageTestResult {
  int stage = 0;
  bool cleared = false;
  bool died = false;
  // Seconds of play until the clear, the death or the limit.
  double time = 0.0;
  // Frames from showing the stage to the start of play, and the character's height then.
  int framesShownBeforePlay = 0;
  float startHeight = 0.0f;
  // Why the test could not run ("" when it ran).
  std::string error;
};

// Runs one stage test in this process on the real game, headless.
StageTestResult RunStageTest(const StageTestConfig& config);

// The jump taps of an input script: taps and presses in the part of the screen that jumps.
std::vector<double> JumpTapsOf(const std::vector<ScriptEvent>& events);

// The recording of a stage in the data folder: "Recordings/StageN.txt".
std::string RecordingPathOf(int stage);

// The one JSON line a stage test prints.
std::string StageTestJson(const StageTestResult& result);

// The program's --stage-test mode: runs the test from the options and prints its JSON line.
int StageTestMain(const Options& options, const std::string& dataDir);

}  // namespace upward
