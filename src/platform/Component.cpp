/*
 * Connects a component to its scene, which runs its tasks and hears of enabled changes that matter
 * while the object is active.
 */
#include "platform/Component.h"

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace upward {

Scene& Component::scene() const { return gameObject_->scene(); }

std::string_view Component::typeName() const {
  return type_ != nullptr ? std::string_view(type_->name) : std::string_view("(unregistered)");
}

void Component::SetEnabled(bool enabled) {
  if (enabled == enabled_ || destroyed_) return;
  enabled_ = enabled;
  // On an inactive object only the flag changes; the scene is not told.
  if (gameObject_ == nullptr || !gameObject_->activeInHierarchy()) return;
  if (enabled_) {
    scene().ComponentWentLive(*this);
  } else if (live_) {
    // Reported only if the component had actually gone live.
    scene().ComponentWentDead(*this);
  }
}

TaskHandle Component::StartTask(Task task) { return scene().tasks().Start(*this, std::move(task)); }

void Component::StopAllTasks() { scene().tasks().StopAll(*this); }

}  // namespace upward
