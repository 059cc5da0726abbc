#pragma once
// A cheap model of one climb (the character alone: a tap sets its upward speed, gravity pulls it
// down, one-way floors hold it, deadly bands switch on the stage's animation clock) and a search
// over tap frames on it. What it finds is then proven on the real game.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "StageDesign.h"

namespace upward::stagegen {

// The character as the physics sees it.
struct CharacterShape {
  float halfWidth = 0.2f;
  float halfHeight = 0.25f;
  float jumpVelocity = 3.5f;
};

// How play begins, measured on the real game.
struct PlaySetup {
  float startY = 2.85f;  // the character's height when play starts, standing on the display box
  int framesShownBeforePlay = 23;  // frames from showing the stage to the start of play
};

// How much larger than they are hazards count: seconds each side of a deadly part of the loop,
// and units around a band. Negative values shrink them.
struct Margins {
  float time = 0.0f;
  float space = 0.0f;
};

// How a played tap list ended in the model.
struct ModelOutcome {
  bool cleared = false;
  bool died = false;
  int frames = 0;  // frames of play until then
};

class StageModel {
 public:
  static constexpr int kFramesPerSecond = 30;
  static constexpr int kStepsPerFrame = 4;

  StageModel(const StageDesign& design, CharacterShape shape, PlaySetup setup, Margins margins);

  // Plays taps seen in the given frames of play (1 is the first frame after play starts).
  ModelOutcome Play(const std::vector<int>& tapFrames, int maxFrames) const;
  // The tap frames of the earliest clear found, preferring fewer taps; none when no clear is found
  // within maxFrames.
  std::optional<std::vector<int>> Search(int maxFrames, size_t maxStatesPerFrame) const;

 private:
  struct Band {
    float y0, y1, period;
    std::vector<std::pair<float, float>> on;
  };
  struct State {
    float y = 0.0f, v = 0.0f;
    std::uint32_t floorOn = 0, inTrigger = 0;
  };
  enum class Step { Alive, Died, Cleared };
  Step Physics(State& s, int frame) const;
  bool Deadly(const Band& band, float animTime) const;

  CharacterShape shape_;
  PlaySetup setup_;
  Margins margins_;
  std::vector<Band> bands_;
  std::vector<Floor> floors_;
};

// The widths, in seconds, of each tap's timing window: how far that tap alone can move, a frame
// at a time, while the recording still clears in the model.
std::vector<double> TapWindows(const StageModel& exact, const std::vector<int>& tapFrames,
                               int maxFrames);

// A stage with its proven recording.
struct StageSolution {
  StageDesign design;
  std::vector<int> tapFrames;
  std::vector<double> windows;  // each tap's window alone (TapWindows)
  // The difficulty figure, in seconds: (2 × slack + 1) frames, where slack is the most frames by
  // which every deadly part can be widened on each side while a route still clears. It is the
  // width of the tightest timing window on the best route.
  double tightestWindow = 0.0;
  int attempt = 0;            // which draw of the design
  float marginFrames = 0.0f;  // the slack, in frames, of the route recorded
  double playTime = 0.0;      // seconds of play the recording takes in the real game
  bool solved = false;
  std::string problem;  // why it is not solved
};

// What solving needs from outside: the character, how play begins, and a proof on the real game.
struct SolveContext {
  CharacterShape shape;
  PlaySetup setup;
  // Plays the design's template with the tap frames on the real game (nullopt: no real game, the
  // model alone decides); the result says whether it cleared, and its play time.
  std::function<std::optional<std::pair<bool, double>>(const StageDesign&, const std::vector<int>&)>
      prove;
  // The search looks for a clear within this many frames of play (15 s): a stage that makes the
  // player wait longer is redrawn.
  int maxFrames = 450;
  size_t maxStatesPerFrame = 4000;
  int maxAttempts = 100;
  // A draw whose tightest window is narrower than 2 × this + 1 frames is redrawn: a route a
  // frame wide is no fair climb for a person (the last draw is taken whatever its slack).
  int minSlackFrames = 2;
};

// Designs stage n and finds and proves its recording: redraws the design when no recording is
// found or, from stage 11 on, when tapping on every frame would clear it.
StageSolution SolveStage(int n, const SolveContext& context);

// The recording as an input script: one tap a line, times from the start of play.
std::string RecordingText(const StageSolution& solution);

// Stage 11 on must not be cleared by never tapping or by tapping on every frame.
constexpr int kFirstGuardedStage = 11;

}  // namespace upward::stagegen
