#pragma once
// Advances every live Animator once a frame on game time, after frame tasks have resumed, so
// the parameters set during Update and by tasks are seen in the same frame.
//
//   scene.AddSystem(std::make_unique<AnimationSystem>());
//
// Animators enter and leave its list as they are enabled and disabled; one enabled while the
// list is being walked (by a clip event) gets its first pose this frame and plays from the next.
#include <cstddef>
#include <vector>

#include "platform/EngineSystem.h"

namespace upward {

class Animator;

class AnimationSystem final : public EngineSystem {
 public:
  void Animate(Scene& scene, float dt) override;

  // Called by Animator on enable and disable.
  void Add(Animator& animator);
  void Remove(Animator& animator);

  // Animators currently enabled on active objects.
  size_t animatorCount() const { return count_; }

 private:
  void Compact();

  std::vector<Animator*> animators_;  // null where one left during a walk
  size_t count_ = 0;
  bool walking_ = false;
  bool holes_ = false;
};

}  // namespace upward
