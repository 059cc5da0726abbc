#pragma once
// A hazard that repeats on a timer of its own says how long one round takes, so that a stage's
// period is the longest of its hazards' rounds without anyone knowing each kind. (A hazard that
// an animation loop drives needs nothing more: the loop's length is its round.)
namespace upward {

class HazardCycle {
 public:
  // Seconds of game time until the hazard is back where it began; 0 when it never comes back.
  virtual float CycleLength() const = 0;

 protected:
  ~HazardCycle() = default;
};

}  // namespace upward
