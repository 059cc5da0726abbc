#pragma once
// A cheap model of one climb and a search over tap frames on it. The character alone is modelled
// (a tap sets its upward speed, gravity pulls it down, one-way floors and solid boxes hold it);
// where and when the stage is deadly comes from the real game: a run of the stage without the
// character, sampled after every physics step. What the search finds is then proven on the real
// game.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "StageDesign.h"
#include "app/StageTest.h"

namespace upward::stagegen {

// Shapes touch in the physics a little before their outlines meet: each polygon carries a skin
// of 0.01, so two overlap once they are 0.02 apart.
constexpr float SHAPE_SKIN = 0.02f;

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

// The heights of the character's centre at which it overlaps something, at one physics step.
struct YSpan {
  float lo = 0.0f, hi = 0.0f;
};
struct StepSpans {
  std::vector<YSpan> deadly;  // touching kills
  std::vector<YSpan> solid;   // a solid box that is not deadly: it holds the character
};
// The stage around the column, physics step by physics step from the start of play: index
// (frame - 1) x 4 + step for the frames of play 1, 2, ...
struct Timeline {
  std::vector<StepSpans> steps;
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
  static constexpr int FRAMES_PER_SECOND = 30;
  static constexpr int STEPS_PER_FRAME = 4;

  StageModel(const StageDesign& design, const Timeline& timeline, CharacterShape shape,
             PlaySetup setup, Margins margins);

  // Plays taps seen in the given frames of play (1 is the first frame after play starts).
  // heights, when given, receives the character's height at the end of every frame played.
  ModelOutcome Play(const std::vector<int>& tapFrames, int maxFrames,
                    std::vector<float>* heights = nullptr) const;
  // The tap frames of the earliest clear found, preferring fewer taps; none when no clear is found
  // within maxFrames. With `more`, the search goes on extraFrames frames past the earliest clear
  // and gathers up to maxRoutes clearing routes there, the earliest first.
  std::optional<std::vector<int>> Search(int maxFrames, size_t maxStatesPerFrame,
                                         std::vector<std::vector<int>>* more = nullptr,
                                         int extraFrames = 0, size_t maxRoutes = 0) const;

 private:
  struct State {
    float y = 0.0f, v = 0.0f;
    std::uint32_t floorOn = 0, inTrigger = 0;
  };
  enum class Step { Alive, Died, Cleared };
  Step Physics(State& s, int frame) const;

  CharacterShape shape_;
  PlaySetup setup_;
  Margins margins_;
  // Deadly spans widened by the margins, merged, per step; solid spans as sampled.
  std::vector<std::vector<YSpan>> deadly_;
  std::vector<std::vector<YSpan>> solid_;
  std::vector<Floor> floors_;
};

// One phase of a stage with its proven recording.
struct PhaseSolution {
  int phase = 0;
  std::vector<int> tapFrames;
  float marginFrames = 0.0f;  // the slack, in frames, of the route recorded
  double playTime = 0.0;      // seconds of play the recording takes in the real game
  int modelWindow = 0;        // the tightest window and noisy clears (of 40) on the model
  int modelNoisyClears = 0;
  // Noisy clears of 40 through the game when it was measured there, else on the model; and
  // with the wider noise (60 ms) through the game, else the same.
  int noisyClears = 0;
  int noisyClears60 = 0;
};

// A stage with its proven recordings, one per phase.
struct StageSolution {
  StageDesign design;
  std::vector<PhaseSolution> phases;
  double period = 0.0;    // the stage's period, as the game finds it
  int attempt = 0;        // which draw of the design
  float pace = 1.0f;      // and how fast its hazards run
  bool measured = false;  // its routes were also measured through the game while it was solved
  bool solved = false;
  double clearRate = 0.0;    // the mean over its phases of the noisy clears' share
  double clearRate60 = 0.0;  // the same with the wider noise
  std::string problem;  // why it is not solved, or why earlier draws were dropped
};

// What solving needs from outside: the character, how play begins, the stage sampled and
// recordings proven and measured on the real game.
struct SolveContext {
  CharacterShape shape;
  PlaySetup setup;
  // Writes the design's template where the game reads it.
  std::function<bool(const StageDesign&)> write;
  // The stage at a phase, sampled from a run without the character; its period through `period`.
  std::function<std::optional<Timeline>(const StageDesign&, int phase, double* period)> sample;
  // Plays the design's template at a phase with the tap frames on the real game; the result says
  // whether it cleared, and its play time.
  std::function<std::pair<bool, double>(const StageDesign&, int phase, const std::vector<int>&)>
      prove;
  // Whether a recording meets the fairness goals through the real game (every tap's reach at
  // least `reach` frames each way, and the share of noisy trials): its noisy clears of 40 when
  // it does, with every tap shifted by 30 ms and by 60 ms. Unset: the model's own measure
  // (ModelFairness) decides. Either way the figures are the fairness tool's to write.
  std::function<std::optional<std::pair<int, int>>(const StageDesign&, int phase,
                                                   const std::vector<int>&, int reach)>
      measure;
  // Whether a solved draw is taken after all: a last check through the game that the solver's
  // own goals do not make (a player who reacts to guns that fire at random), made with the
  // draw's template written where the game reads it. Unset: every solved draw may be taken.
  std::function<bool(const StageSolution&)> accept;
  // The model's goal for the share of noisy trials that clear.
  double modelClearRate = 0.75;
  // From this draw on the goals are lowered a step, and another every 40 draws.
  int relaxFrom = 60;
  // The search looks for a clear within this many frames of play (15 s): a stage that makes the
  // player wait longer is redrawn.
  int maxFrames = 450;
  size_t maxStatesPerFrame = 2000;
  // Routes gathered per search, within this many frames of play after the earliest clear.
  int extraFrames = 45;
  size_t maxRoutes = 1200;
  // How many of them are measured on the model to pick the fairest, and how many of the
  // fairest have their taps centred in their windows before they are ranked again.
  size_t routesRanked = 30;
  size_t routesCentred = 6;
  // Draws that meet the goals compared for the one nearest the stage's band of clear rates,
  // when none of them is within it; up to the larger count while the nearest is harder than the
  // band or easier by more than `nearBand`.
  int drawsCompared = 2;
  int moreDrawsCompared = 6;
  double nearBand = 0.05;
  // A draw cleared more often than its band is solved again with its hazards this much faster,
  // up to this many times, while that brings it nearer the band.
  float paceStep = 1.1f;
  int paceSteps = 7;
  // From these draws on, a stage that found none is drawn with slower hazards: a step each.
  int slowerFrom[2] = {40, 70};
  int maxAttempts = 160;
  // The first draw tried (a reproduction starts at the committed one).
  int firstAttempt = 0;
  // Above 0: every draw is solved at this pace only (a reproduction of the committed one).
  float fixedPace = 0.0f;
  // A draw whose tightest window is narrower than 2 × this + 1 frames is redrawn: a route a
  // frame wide is no fair climb for a person (the last draw is taken whatever its slack).
  int minSlackFrames = 2;
};

// How many frames every tap of stage n's recordings must be free to move alone, each way.
int MinReachFrames(int n);
// How fast stage n's hazards run at first (1 for the first group of 20), group by group faster.
float NominalPace(int n);
// The share of noisy trials (30 ms) that must clear at every phase.
constexpr double MIN_CLEAR_RATE = 0.7;
// The band of mean clear rates (over its phases, with taps shifted by 60 ms) stage n aims at: the
// climb grows harder group by group of 20 stages, in a saw-tooth of ten with a breather as the
// tenth. The wider noise tells stages apart where 30 ms, against taps that may all move two
// frames each way, clears nearly every climb.
struct ClearBand {
  double lo = 0.0, hi = 1.0;
};
ClearBand TargetClearBand(int n);

// Designs stage n and finds and proves its recording: redraws the design when no recording
// meets the goals or, from stage 11 on, when tapping on every frame would clear it. Of the
// draws that meet the goals it takes the first within the stage's band of clear rates, or the
// nearest to it of the first `drawsCompared` (or `moreDrawsCompared`).
StageSolution SolveStage(int n, const SolveContext& context);

// The fairness figures of a recording on the model: each tap's window (frames, at most 17), the
// noisy trials (every tap shifted by a Gaussian of sigma seconds) that cleared, of `trials`.
struct ModelFigures {
  std::vector<int> windows;
  int tightest = 0;
  // Per tap how far it may move alone earlier and later (up to 8 frames), and the smallest.
  std::vector<int> earlier, later;
  int tightestReach = 0;
  int noisyClears = 0;
  int trials = 0;
};
ModelFigures ModelFairness(const StageModel& exact, const std::vector<int>& tapFrames,
                           int maxFrames, int stage, int phase, int trials = 40,
                           double sigma = 0.030);

// A phase's recording as an input script: one tap a line, times from the start of play.
std::string RecordingText(const StageSolution& solution, int phase);

// Stage 11 on must not be cleared by never tapping or by tapping on every frame.
constexpr int FIRST_GUARDED_STAGE = 11;

// Phases each stage is proven at.
constexpr int PHASES = PHASE_COUNT;

}  // namespace upward::stagegen
