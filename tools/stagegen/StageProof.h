#pragma once
// The real game's side of the stage generator: the character and the start of play as the data
// folder has them, proofs of recordings through the stage test, and the generator's output files.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "StageSolver.h"

namespace upward::stagegen {

// The character's collider and jump from its template in the data folder.
std::optional<CharacterShape> ReadCharacterShape(const std::string& dataDir, std::string* error);

// Writes stage 1's template into the data folder and measures, on the real game, where the
// character stands and how long after the stage is shown play begins.
std::optional<PlaySetup> MeasurePlaySetup(const std::string& dataDir, std::string* error);

// The stage at a phase as a run without the character shows it after every physics step, for
// maxFrames frames of play; its period through `period`.
std::optional<Timeline> SampleTimeline(const std::string& dataDir, int stage, int phase,
                                       CharacterShape shape, int maxFrames, double* period,
                                       std::string* error);

// Solving on the real game: the design's template is written into the data folder, sampled,
// its recordings played there by the stage test and, when `measureFairness`, measured through
// the game against the goals (every tap's reach as wide as the solver asks, and 70 % of the
// noisy trials clearing).
SolveContext RealGameContext(const std::string& dataDir, CharacterShape shape, PlaySetup setup,
                             bool measureFairness);

// The tap times a recording holds for the given frames.
std::vector<double> TapTimes(const std::vector<int>& tapFrames);

// One stage's line of the difficulty table: its design and, per phase, its recording's figures.
nlohmann::json DifficultyEntry(const StageSolution& solution);
// How fast the hazards of a stage's line in the table run (1 when the line does not say).
float PaceOf(const nlohmann::json& entry);
// The table: per group of 20 stages the smallest and the median tightest window and the lowest
// clear rate, then every stage's line.
nlohmann::json DifficultyTable(const std::vector<nlohmann::json>& entries);

// Writes text to a file, creating its folder; false when it cannot.
bool WriteText(const std::string& path, const std::string& text);
// The text of a file, or nullopt.
std::optional<std::string> ReadText(const std::string& path);

}  // namespace upward::stagegen
