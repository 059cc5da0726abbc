#pragma once
// The base of every behaviour attached to a scene object: lifecycle hooks and nothing else.
#include <string_view>

#include "platform/Ref.h"

namespace upward {

class GameObject;
class Scene;
class Transform;
class Collider2D;
struct Collision2D;
struct ComponentType;
class Task;
class TaskHandle;

class Component {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  Scene& scene() const;

  bool enabled() const { return enabled_; }
  // Switches the component on or off; its frame tasks keep running either way.
  void SetEnabled(bool enabled);
  // Enabled and on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const { return live_; }

  // The registered type, or null for a type the registry does not know.
  const ComponentType* type() const { return type_; }
  std::string_view typeName() const;

  // Runs a frame task on this component: its first step runs at once. The handle lets another
  // task wait for it to end.
  TaskHandle StartTask(Task task);
  // Stops every frame task this component owns.
  void StopAllTasks();

  LifeToken& lifeToken() { return life_; }

  // Hooks, called by the engine only.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
  virtual void OnTriggerExit2D(Collider2D& /*other*/) {}
  virtual void OnCollisionEnter2D(const Collision2D& /*collision*/) {}

 private:
  friend class GameObject;
  friend class Scene;
  friend class ComponentRegistry;

  GameObject* gameObject_ = nullptr;
  const ComponentType* type_ = nullptr;
  LifeToken life_;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool live_ = false;
  bool destroyed_ = false;
  int liveIndex_ = -1;
};

}  // namespace upward
