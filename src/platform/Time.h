#pragma once
// The engine's clocks as the game sees them: game time (scaled), real time, and the steps.
#include <cstdint>

namespace upward {

struct Time {
  // Seconds of game time since start; stands still while timeScale is 0.
  double gameTime = 0.0;
  // Seconds of real time since start, whatever the time scale.
  double realTime = 0.0;
  // Game seconds this frame (real seconds times the scale).
  float deltaTime = 0.0f;
  // Real seconds this frame, after the catch-up cap.
  float unscaledDeltaTime = 0.0f;
  // Length of one physics step in game seconds: an engine setting.
  double fixedDeltaTime = 1.0 / 120.0;
  // Game time runs at this multiple of real time; 0 pauses the game.
  float timeScale = 1.0f;
  // Frames per second the loop paces itself to; 0 or less means as fast as it can.
  int targetFrameRate = 60;
  // The longest real frame the loop will catch up on, so a stall does not snowball.
  float maxDeltaTime = 1.0f / 3.0f;

  std::uint64_t frameCount = 0;
  std::uint64_t physicsStepCount = 0;
};

}  // namespace upward
