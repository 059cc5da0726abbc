#pragma once
// The animation controller component: named float and bool parameters drive a state machine
// whose states play keyframed clips on this object and its children, and whose clip events call
// operations by name on this object's components. It runs on game time through AnimationSystem,
// so a time scale of 0 stops it where it is.
//
// Within a frame the machine runs as if continuously: a transition is taken the moment it is
// ready (an exit point inside the frame included), the rest of the frame's time is played in
// the new state, and transitions may follow one another (at most 16 a frame).
//
// Each activation restarts the state machine in its default state at time 0; parameter values
// are kept, and may be set while the object is hidden.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Component.h"
#include "platform/anim/AnimationTargets.h"
#include "platform/anim/AnimatorController.h"

namespace upward {

class AnimationSystem;

class Animator : public Component {
 public:
  // Scene configuration: the controller description (format in AnimatorController.h).
  AnimatorControllerField controller;

  // Gives a description as JSON (code and tests); the error names the field, empty on success.
  std::string SetController(const nlohmann::json& description);
  // Gives an already checked description; parameters go back to their defaults.
  void SetController(std::shared_ptr<const AnimatorController> description);
  const AnimatorController* description() const { return controller.def.get(); }

  // Parameters. Setting or reading one the controller does not have, or of the other kind,
  // does nothing (reads give 0 / false) and is logged once per name.
  void SetFloat(std::string_view name, float value);
  void SetBool(std::string_view name, bool value);
  float GetFloat(std::string_view name) const;
  bool GetBool(std::string_view name) const;
  bool HasParameter(std::string_view name) const;

  // The state playing now; "" without a controller.
  std::string_view currentStateName() const;
  bool IsInState(std::string_view name) const { return currentStateName() == name; }
  // Seconds played in the current state (clip time, counting loops) and the same over the length.
  double stateTime() const { return time_; }
  double normalizedTime() const;
  // Jumps to the named state at its start; false (and no change) when there is none.
  bool Play(std::string_view state);

  // Moves the animation on by dt game seconds: transitions, events, then the pose. The
  // animation system calls this once a frame; dt 0 only writes a pose not written yet.
  void Advance(float dt);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AnimationSystem;

  // Takes up a description the template wrote into `controller` since the last call.
  void Sync();
  void Restart();
  void Enter(int state);
  void Bind();
  int Parameter(std::string_view name, AnimParamType type) const;
  bool ConditionsHold(const AnimTransitionDef& t) const;
  bool ExitReached(const AnimTransitionDef& t) const;
  // The earliest exit point (normalised) of a transition whose conditions hold; infinity if none.
  double NextExitPoint() const;
  const AnimTransitionDef* ReadyTransition() const;
  // Plays clip time forward to `to`, firing the events passed; false when an event stopped or
  // restarted this animator.
  bool PlayTo(double to);
  bool FireEvent(const AnimEventDef& ev, std::uint32_t restarts);
  void ApplyPose();
  void WarnOnce(const std::string& key, const std::string& message) const;
  const AnimClipDef* clip() const;

  const AnimatorController* active_ = nullptr;  // the description values_ belong to
  std::vector<float> values_;                   // parameter values, a bool as 0 or 1
  int state_ = -1;
  double time_ = 0.0;  // clip seconds in the current state
  bool fresh_ = true;  // entered and not yet played: events at its start are still due
  bool posePending_ = true;
  bool bound_ = false;
  std::uint32_t restarts_ = 0;  // counts restarts from outside, so playback notices them
  std::vector<std::vector<ResolvedCurveTarget>> targets_;  // per clip, per curve
  mutable std::unordered_set<std::string> warned_;
  AnimationSystem* system_ = nullptr;
  int systemIndex_ = -1;
};

}  // namespace upward
