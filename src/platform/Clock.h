#pragma once
// Where the loop gets its time: the real clock in a window, a simulated one headless.
#include <cstdint>

namespace upward {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since the clock started.
  virtual double Now() = 0;
  // Ends the frame that began at frameStart, holding it to 1/targetFrameRate seconds (0 or less:
  // no pacing).
  virtual void EndFrame(double frameStart, int targetFrameRate) = 0;
};

// The wall clock; pacing sleeps the thread.
class RealClock final : public Clock {
 public:
  RealClock();
  double Now() override;
  void EndFrame(double frameStart, int targetFrameRate) override;

 private:
  std::uint64_t start_;
  double frequency_;
};

// The wall clock of a loop that its host calls once a frame (the browser's animation frames): the
// host paces the frames, so ending one waits for nothing.
class HostPacedClock final : public Clock {
 public:
  double Now() override { return wall_.Now(); }
  void EndFrame(double /*frameStart*/, int /*targetFrameRate*/) override {}

 private:
  RealClock wall_;
};

// A clock that moves only at the end of each frame, by exactly one frame at the target rate (or
// fallbackFrameRate when uncapped), so a headless run is the same on every machine.
class SimulatedClock final : public Clock {
 public:
  explicit SimulatedClock(int fallbackFrameRate = 60) : fallback_(fallbackFrameRate) {}
  double Now() override { return now_; }
  void EndFrame(double frameStart, int targetFrameRate) override;
  // Moves the clock by hand (tests).
  void Advance(double seconds) { now_ += seconds; }

 private:
  double now_ = 0.0;
  int fallback_;
};

}  // namespace upward
