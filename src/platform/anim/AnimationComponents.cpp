/*
 * Makes Animator known to the registry by name, with its controller as the configurable field.
 */
#include "platform/anim/AnimationComponents.h"

#include "platform/ComponentRegistry.h"
#include "platform/anim/Animator.h"

namespace upward {

void RegisterAnimationComponents(ComponentRegistry& registry) {
  registry.Register<Animator>("Animator").Field("controller", &Animator::controller);
}

}  // namespace upward
