#pragma once
// The whole state of a stage's hazards at one moment, as JSON: every object's activation and
// pose, every body's velocities, every switch, slider, pendulum, turret, shot and animation's
// timers and flags. Two moments that give equal snapshots go on to play out alike, which is how
// a stage reached by a shortcut is shown to be the stage a player meets.
#include <nlohmann/json.hpp>

namespace upward {

class GameObject;

// The stage's state, and that of the shots its guns own (which live at the scene root).
// Numbers are rounded to tolerance, so that float noise below it does not tell states apart.
nlohmann::json StageSnapshot(GameObject& stage, double tolerance = 1e-4);

// The first place where two snapshots differ ("" when equal), as a path into them.
std::string SnapshotDifference(const nlohmann::json& a, const nlohmann::json& b);

}  // namespace upward
