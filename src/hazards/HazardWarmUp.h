#pragma once
// Starting a stage's hazards part-way through their cycles.
//
// A stage's switches, animations, sliding blocks, pendulums and cannons move whenever the stage
// is shown, so showing it and running frames advances them. Turrets run only during a run; this
// lets every turret of a stage run as if one were under way. To start a stage as if it had been
// shown, with a run going on, for t seconds of game time: show it, SetStageWarmUp(stage, true),
// run frames for t seconds, SetStageWarmUp(stage, false).
namespace upward {

class GameObject;

// Switches the warm-up of every turret under stage (shown or hidden) on or off.
void SetStageWarmUp(GameObject& stage, bool on);

}  // namespace upward
