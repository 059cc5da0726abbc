#pragma once
// The frame loop: one iterate per frame with fixed physics steps inside it, the catch-up capped.
#include <functional>

#include "platform/Clock.h"
#include "platform/FrameStats.h"

namespace upward {

class Scene;

class Engine {
 public:
  // Where a frame's time went, summed over the frames run while profiling was on (seconds of
  // wall time; for benchmarks, never read by the game).
  struct PhaseTimes {
    double input = 0;       // BeginFrame and Poll of the systems
    double components = 0;  // Start, FixedUpdate, Update
    double physics = 0;     // the systems' physics steps with their contact hooks
    double tasks = 0;       // resuming frame tasks
    double animation = 0;   // the Animate phase
    double draw = 0;        // the Draw phase
  };
  void EnableProfiling(bool on) { profiling_ = on; }
  const PhaseTimes& phaseTimes() const { return times_; }

  Engine(Scene& scene, Clock& clock);

  // Runs one whole frame in the engine's order.
  void RunFrame();
  // Runs frames until quit is requested or keepGoing (when given) returns false.
  void Run(const std::function<bool()>& keepGoing = {});

  void RequestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // Frame timing of every frame from now on: work on the wall clock, intervals on the engine's
  // clock.
  void EnableFrameStats(bool on) { frameStatsOn_ = on; }
  const FrameStats& frameStats() const { return frameStats_; }
  // Starts the statistics again from the next frame (a bench that measures one stretch of play).
  void ResetFrameStats() { frameStats_ = FrameStats{}; }

  Scene& scene() const { return *scene_; }
  Clock& clock() const { return *clock_; }

 private:
  Scene* scene_;
  Clock* clock_;
  double lastNow_ = 0.0;
  double accumulator_ = 0.0;
  bool started_ = false;
  bool quitRequested_ = false;
  bool profiling_ = false;
  PhaseTimes times_;
  bool frameStatsOn_ = false;
  FrameStats frameStats_;
  double lastFrameStart_ = -1.0;
};

}  // namespace upward
