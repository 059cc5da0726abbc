#include "platform/Clock.h"

#include <SDL.h>

#include <algorithm>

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
  // Sleep most of the way, then spin the last millisecond so frames stay even.
  for (;;) {
    const double left = end - Now();
    if (left <= 0.0) return;
    if (left > 0.002) {
      SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000.0));
    } else {
      SDL_Delay(0);
    }
  }
}

void SimulatedClock::EndFrame(double frameStart, int targetFrameRate) {
  const int rate = targetFrameRate > 0 ? targetFrameRate : fallback_;
  now_ = std::max(now_, frameStart + 1.0 / rate);
}

}  // namespace upward
