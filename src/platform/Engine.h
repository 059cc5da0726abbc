#pragma once
// The frame loop: one iterate per frame with fixed physics steps inside it, the catch-up capped.
#include <functional>

#include "platform/Clock.h"

namespace upward {

class Scene;

class Engine {
 public:
  Engine(Scene& scene, Clock& clock);

  // Runs one whole frame in the engine's order.
  void RunFrame();
  // Runs frames until quit is requested or keepGoing (when given) returns false.
  void Run(const std::function<bool()>& keepGoing = {});

  void RequestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  Scene& scene() const { return *scene_; }
  Clock& clock() const { return *clock_; }

 private:
  Scene* scene_;
  Clock* clock_;
  double lastNow_ = 0.0;
  double accumulator_ = 0.0;
  bool started_ = false;
  bool quitRequested_ = false;
};

}  // namespace upward
