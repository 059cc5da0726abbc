#pragma once
// How fair a stage is to a person, measured by playing its recordings through the real game,
// headless: how far each tap may move while the climb still clears, and how often the climb
// clears when every tap wanders as a person's timing does.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/StageTest.h"

namespace upward::fairness {

struct Settings {
  // A window is counted this many frames out each side at most.
  int maxReach = 8;
  // Noisy trials per stage and phase, and the spread of a person's timing (seconds).
  int trials = 40;
  double sigma = 0.030;
  // A second, wider spread for the same number of trials (0: none), when no goal stops the
  // measure early.
  double wideSigma = 0.060;
  // Seed of the game's random engine in every play (random turrets draw from it).
  unsigned gameSeed = 1u;
  double timeLimit = 30.0;
  // Goals: when set, measuring stops at the first figure that misses one (belowGoal).
  int requiredWindow = 0;
  int requiredClears = 0;
  // Goal of every tap's reach: how many frames it must move alone each way, earlier and later.
  int requiredReach = 0;
  // With goals: measuring also stops counting a figure once it meets its goal, so that only
  // whether the goals are met is known, not the figures themselves.
  bool stopAtGoal = false;
  // With stopAtGoal: the noisy trials, and those with the wider noise, are all played all the
  // same, so that the clear rates are known (a stage's difficulty is chosen by them).
  bool countEveryTrial = false;
};

// The figures of one stage at one phase. Every climb of a measure starts from the one moment
// of control that the phase's route reaches.
struct PhaseFigures {
  int stage = 0;
  int phase = 0;
  bool recorded = false;  // a recording was found
  bool clears = false;    // the recording clears as it stands
  // Per tap, the consecutive frame offsets (0 included) at which moving that tap alone still
  // clears; the smallest of them; both capped at 2 x maxReach + 1.
  std::vector<int> windows;
  int tightestWindow = 0;
  // Per tap, how many frames earlier and later it may move alone (each offset in between
  // clearing), up to maxReach; the smallest of all of them.
  std::vector<int> earlier, later;
  int tightestReach = 0;
  // Noisy trials that cleared, of trials.
  int noisyClears = 0;
  int trials = 0;
  // The same with the wider spread.
  int wideNoisyClears = 0;
  int wideTrials = 0;
  // A goal of the settings was missed; the figures are then incomplete.
  bool belowGoal = false;
  double clearRate() const { return trials > 0 ? static_cast<double>(noisyClears) / trials : 0.0; }
  double wideClearRate() const {
    return wideTrials > 0 ? static_cast<double>(wideNoisyClears) / wideTrials : 0.0;
  }
};

// The stage test's settings every measure starts from: a stage at a phase, with the game's
// random engine seeded so.
StageTestConfig MeasureConfig(const std::string& dataDir, int stage, int phase, unsigned seed,
                              double timeLimit);

// Plays the stage with the given jump taps (seconds from the start of play); true when it clears.
bool Clears(const std::string& dataDir, int stage, int phase, const std::vector<double>& taps,
            const Settings& settings);

// The jump taps of the stage's recording at a phase in the data folder, or nullopt.
std::optional<std::vector<double>> RecordingTaps(const std::string& dataDir, int stage, int phase);

// Measures one stage at one phase from the given taps.
PhaseFigures Measure(const std::string& dataDir, int stage, int phase,
                     const std::vector<double>& taps, const Settings& settings);
// The same from its recording in the data folder.
PhaseFigures MeasureRecording(const std::string& dataDir, int stage, int phase,
                              const Settings& settings);

nlohmann::json ToJson(const PhaseFigures& f);
PhaseFigures FromJson(const nlohmann::json& j);

// Per group of 20 stages: the smallest and the median tightest window over its stages (a
// stage's tightest window being the smallest over its phases), the smallest reach, the smallest
// clear rate of any phase, and the median over the stages of their mean clear rates with each
// spread.
nlohmann::json GroupSummary(const std::vector<PhaseFigures>& figures, int groupSize = 20);

// The elements of a stage in the data folder (its template's parts but the finish line), or -1.
int ElementCount(const std::string& dataDir, int stage);

// Writes the figures into a difficulty table (its "stages", each with "stage" and "phases", each
// phase with "phase"): every measured phase takes its figures, and the table's "groups" are
// summed up again from all it holds, with the median of the stages' "elements" and of their
// mean "playTime" where the lines hold them. False when the table has no line for a figure.
bool MergeIntoTable(nlohmann::json& table, const std::vector<PhaseFigures>& figures);

// Runs work(i) for i in [0, count) in up to `workers` processes of their own, each game in a
// process of its own core; the results come back in order. A job whose process fails is null.
std::vector<nlohmann::json> RunInProcesses(int count, int workers,
                                           const std::function<nlohmann::json(int)>& work);

}  // namespace upward::fairness
