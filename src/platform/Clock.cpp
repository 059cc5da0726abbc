#include "platform/Clock.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace upward {

RealClock::RealClock()
    : start_(SDL_GetPerformanceCounter()),
      frequency_(static_cast<double>(SDL_GetPerformanceFrequency())) {}

double RealClock::Now() {
  return static_cast<double>(SDL_GetPerformanceCounter() - start_) / frequency_;
}

void RealClock::EndFrame(double frameStart, int targetFrameRate) {
  if (targetFrameRate <= 0) return;
  const double end = frameStart + 1.0 / targetFrameRate;
  // Sleep all the way: a spin for the last millisecond would keep a core busy for every frame,
  // and the system's fine-grained sleep already wakes within a small part of a millisecond.
  const double left = end - Now();
  if (left > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

void SimulatedClock::EndFrame(double frameStart, int targetFrameRate) {
  const int rate = targetFrameRate > 0 ? targetFrameRate : fallback_;
  now_ = std::max(now_, frameStart + 1.0 / rate);
}

}  // namespace upward
