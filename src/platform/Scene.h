#pragma once
// The one scene: owns its objects, runs the lifecycle hooks in their order, and holds the frame's
// shared state (time, frame tasks, engine systems) that components reach through it.
#include <any>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/EngineSystem.h"
#include "platform/GameObject.h"
#include "platform/Task.h"
#include "platform/Time.h"

namespace upward {

class ComponentRegistry;
class TemplateLibrary;

class Scene {
 public:
  explicit Scene(ComponentRegistry& registry);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The scene the engine is running; the class-level singleton accessors look objects up here.
  static Scene* Current();

  ComponentRegistry& registry() const { return *registry_; }
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  TaskScheduler& tasks() { return tasks_; }

  // Object templates by resource path; set by whoever builds the scene.
  TemplateLibrary* templates() const { return templates_; }
  void SetTemplates(TemplateLibrary* templates) { templates_ = templates; }

  // Creates an active object under parent (or at the root).
  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  // Creates an object outside the hierarchy: nothing under it wakes until it is attached.
  GameObject& CreateDetachedObject(std::string name);
  // Puts a detached object under parent (or at the root) and activates it as the parent allows.
  void AttachDetachedObject(GameObject& object, GameObject* parent);
  // Destroys an object with everything under it: OnDisable and OnDestroy now, memory at the end
  // of the frame. Nothing in the game world is destroyed while the game runs; tests and teardown
  // do.
  void Destroy(GameObject& object);

  const std::vector<GameObject*>& roots() const { return roots_; }
  // Finds an object by its path from the root, as "/Canvas/HomeScreen" or "Canvas/HomeScreen".
  GameObject* FindObject(std::string_view path) const;
  // Every T in the scene in hierarchy order; only those on active objects unless asked.
  template <class T>
  std::vector<T*> FindComponents(bool includeInactive = false) const {
    std::vector<T*> out;
    for (GameObject* root : roots_) root->GetComponentsInChildren<T>(out, includeInactive);
    return out;
  }
  // Every active object's path, in hierarchy order.
  std::vector<std::string> ActivePaths() const;

  // Engine systems, owned by the scene and destroyed after its objects.
  template <class T>
  T& AddSystem(std::unique_ptr<T> system) {
    T& ref = *system;
    systemsByType_[std::type_index(typeid(T))] = system.get();
    systems_.push_back(std::move(system));
    OfferLiveComponents(ref);
    return ref;
  }
  template <class T>
  T* GetSystem() const {
    auto it = systemsByType_.find(std::type_index(typeid(T)));
    return it == systemsByType_.end() ? nullptr : static_cast<T*>(it->second);
  }
  const std::vector<std::unique_ptr<EngineSystem>>& systems() const { return systems_; }

  // Services the scene does not own (the preference store, analytics, vibration...), found by
  // their exact type; null when none was provided.
  template <class T>
  void ProvideService(T* service) {
    services_[std::type_index(typeid(T))] = service;
  }
  template <class T>
  T* Service() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second);
  }

  // Class-level state of a generic type (the singleton accessors' cache and lock), kept per scene
  // so that it lives exactly as long as the scene the game runs in.
  template <class State>
  State& ClassState() {
    std::lock_guard lock(classStateMutex_);
    auto& slot = classState_[std::type_index(typeid(State))];
    if (!slot.has_value()) slot = std::make_shared<State>();
    return *std::any_cast<std::shared_ptr<State>&>(slot);
  }

  // The frame's phases, in the order the engine calls them.
  void FlushStarts();
  void RunFixedUpdate();
  void RunUpdate();
  void SendApplicationPause(bool paused);
  // Frees what Destroy took out of the scene.
  void CollectGarbage();

  // Components currently enabled on active objects.
  size_t liveComponentCount() const { return liveCount_; }

  // Counts every change of the hierarchy's shape (a new parent, a new sibling order, an object
  // destroyed), so that lists kept in hierarchy order can tell they must be sorted again.
  unsigned hierarchyVersion() const { return hierarchyVersion_; }

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;

  void OfferLiveComponents(EngineSystem& system);
  void HierarchyChanged() { ++hierarchyVersion_; }
  void ComponentWentLive(Component& c);
  void ComponentWentDead(Component& c);
  void QueueStart(Component& c);
  void CompactLive();
  void DestroyTree(GameObject& object);
  void RemoveRoot(GameObject& object);
  void AddRoot(GameObject& object);

  ComponentRegistry* registry_;
  TemplateLibrary* templates_ = nullptr;
  Scene* previousCurrent_;
  Time time_;
  TaskScheduler tasks_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> roots_;
  std::vector<std::unique_ptr<GameObject>> graveyard_;
  std::vector<Component*> live_;
  size_t liveCount_ = 0;
  bool liveHasHoles_ = false;
  int iterating_ = 0;
  std::vector<Component*> startQueue_;
  std::vector<std::unique_ptr<EngineSystem>> systems_;
  std::unordered_map<std::type_index, EngineSystem*> systemsByType_;
  std::unordered_map<std::type_index, void*> services_;
  std::mutex classStateMutex_;
  std::unordered_map<std::type_index, std::any> classState_;
  unsigned hierarchyVersion_ = 0;
  bool tearingDown_ = false;
};

}  // namespace upward
