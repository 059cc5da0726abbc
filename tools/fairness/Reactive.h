#pragma once
// A player who reacts to what the screen shows instead of knowing what the game's random engine
// will draw: how often a stage with guns that fire at random clears, for seeds of that engine
// other than the one its recordings were made with.
//
// The player sees the screen `reaction` seconds late: every decision reads only what was drawn
// that long before it; a tap it decides on comes in the next frame, late by the timing noise when
// the noise makes it late. Below the first random gun it taps as the stage's recording does (each
// tap shifted by the noise). Once a tap can land the character on the floor under that gun, and
// the recording's climb is past what lies below the floor, it hops onto the floor; there it waits
// until it has seen the shot withdrawn and the sight come up after it arrived, then climbs
// through the shot's height to the next floor or the finish. On a floor below a timed hazard it
// waits for the moment at which its climb meets the hazard a whole number of the hazard's loops
// from where the recording met it (a watcher knows a timed hazard's rhythm). What it knows of its
// own character is what it saw `reaction` ago, moved on by the taps it has given since.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace upward::fairness {

struct ReactiveSettings {
  // Seeds of the game's random engine measured.
  std::vector<unsigned> seeds;
  // Noisy climbs per seed, and the spread of a person's timing (seconds) on every tap.
  int trials = 40;
  double sigma = 0.030;
  // How late the player sees the screen, seconds of game time.
  double reaction = 0.25;
  // The seed the recording was made with: the route's floors are read from a climb with it.
  unsigned recordingSeed = 1u;
  // Waits make a climb longer than its recording.
  double timeLimit = 60.0;
};

struct ReactiveFigures {
  int stage = 0;
  int phase = 0;
  // The stage holds a gun that fires at random (otherwise nothing else is measured).
  bool randomTurret = false;
  // The recording clears at its own seed with the taps as recorded.
  bool recorded = false;
  // Per seed (as the settings list them): climbs that cleared, of trials.
  std::vector<int> clears;
  int trials = 0;
  double lowestRate() const;
};

// The ten seeds of the game's random engine measured besides the recordings' own (2 to 11).
std::vector<unsigned> OtherSeeds();

// Measures one stage at one phase from its recording in the data folder.
ReactiveFigures MeasureReactive(const std::string& dataDir, int stage, int phase,
                                const ReactiveSettings& settings);

nlohmann::json ToJson(const ReactiveFigures& f);
ReactiveFigures ReactiveFromJson(const nlohmann::json& j);

// Writes the figures into the difficulty table: each measured phase's line takes "seedClears"
// (per seed) and "seedTrials", each measured stage's line "seeds". False when the table has no
// line for a figure.
bool MergeReactiveIntoTable(nlohmann::json& table, const std::vector<ReactiveFigures>& figures,
                            const std::vector<unsigned>& seeds);

}  // namespace upward::fairness
