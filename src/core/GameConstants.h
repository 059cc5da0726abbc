#pragma once
// Numbers the game and its content tools share, in one place so that a tool's model of the game
// cannot drift from it. Values that differ per character (jump speed, gravity scale) are not
// here: they stay template data, which the tools read from the templates.
namespace upward {

// Frames a second the game runs at, and the headless clock steps by.
inline constexpr int FRAME_RATE = 30;

// Stage templates the content holds ("Prefabs/Stages/Stage1" to "Stage200").
inline constexpr int STAGE_COUNT = 200;

// Taps above this fraction of the screen height land on the HUD's buttons, not on the climb. The
// in-game screen and the stage test (which the stage tools drive) both split taps here.
inline constexpr float JUMP_AREA_TOP = 0.85f;

}  // namespace upward
