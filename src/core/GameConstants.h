#pragma once
// Numbers the game and its content tools share, in one place so that a tool's model of the game
// cannot drift from it. Values that differ per character (jump speed, gravity scale) are not
// here: they stay template data, which the tools read from the templates.
namespace upward {

// Stage templates the content holds ("Prefabs/Stages/Stage1" to "Stage200").
inline constexpr int STAGE_COUNT = 200;

}  // namespace upward
