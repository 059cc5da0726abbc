/*
 * Keeps the list of enabled animators and advances them on each Animate call. An animator stores
 * its own index in the list, so Remove finds its slot without a search. Playback can add or remove
 * animators during the walk, so a removal then only nulls the slot, and the list is closed up once
 * the walk ends.
 */
#include "platform/anim/AnimationSystem.h"

#include "platform/Assert.h"
#include "platform/anim/Animator.h"

namespace upward {

void AnimationSystem::Add(Animator& animator) {
  UPWARD_ASSERT(animator.system_ == nullptr, "animator added to the animation system twice");
  animator.system_ = this;
  animator.systemIndex_ = static_cast<int>(animators_.size());
  animators_.push_back(&animator);
  ++count_;
}

void AnimationSystem::Remove(Animator& animator) {
  if (animator.system_ != this) return;
  const size_t i = static_cast<size_t>(animator.systemIndex_);
  UPWARD_ASSERT(i < animators_.size() && animators_[i] == &animator,
                "animation system list broken");
  animators_[i] = nullptr;
  animator.system_ = nullptr;
  animator.systemIndex_ = -1;
  --count_;
  holes_ = true;
  if (!walking_) Compact();
}

void AnimationSystem::Compact() {
  if (!holes_) return;
  size_t out = 0;
  for (Animator* a : animators_) {
    if (a == nullptr) continue;
    a->systemIndex_ = static_cast<int>(out);
    animators_[out++] = a;
  }
  animators_.resize(out);
  holes_ = false;
}

void AnimationSystem::Animate(Scene& /*scene*/, float dt) {
  walking_ = true;
  // Fixed before the walk, so animators appended during it miss this dt. The second loop rereads
  // size() instead, because writing a first pose can enable still more.
  const size_t playing = animators_.size();
  for (size_t i = 0; i < playing; ++i)
    if (Animator* a = animators_[i]) a->Advance(dt);
  // Enabled during the walk: show their first pose now, play from the next frame.
  for (size_t i = playing; i < animators_.size(); ++i)
    if (Animator* a = animators_[i]) a->Advance(0.0f);
  walking_ = false;
  Compact();
}

}  // namespace upward
