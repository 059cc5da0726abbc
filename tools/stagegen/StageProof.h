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

// Solving that proves each recording on the real game: the design's template is written into the
// data folder and played there by the stage test.
SolveContext RealGameContext(const std::string& dataDir, CharacterShape shape, PlaySetup setup);

// The tap times a recording holds for the given frames.
std::vector<double> TapTimes(const std::vector<int>& tapFrames);

// One stage's line of the difficulty table.
nlohmann::json DifficultyEntry(const StageSolution& solution);
// The table: every stage's line, then per group of 20 stages the smallest and the median
// tightest window.
nlohmann::json DifficultyTable(const std::vector<nlohmann::json>& entries);

// Writes text to a file, creating its folder; false when it cannot.
bool WriteText(const std::string& path, const std::string& text);
// The text of a file, or nullopt.
std::optional<std::string> ReadText(const std::string& path);

}  // namespace upward::stagegen
