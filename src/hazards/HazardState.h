#pragma once
// A hazard whose state is more than its objects' poses, bodies and animations (a timer, a flag,
// the shot it has out) shows that state, so that a snapshot of its stage tells apart two moments
// from which the hazard would go on differently.
#include <functional>

#include <nlohmann/json.hpp>

namespace upward {

class GameObject;

// How a snapshot writes a number (rounded to its tolerance) and an object (its whole state).
struct StateWriter {
  std::function<double(double)> number;
  std::function<nlohmann::json(GameObject&)> object;
};

class HazardState {
 public:
  // Adds the hazard's state to its object's snapshot, under a key of its own.
  virtual void WriteState(nlohmann::json& into, const StateWriter& write) const = 0;

 protected:
  ~HazardState() = default;
};

}  // namespace upward
