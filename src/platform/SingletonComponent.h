#pragma once
// The per-type singleton base of the four managers: Instance finds the manager in the scene, or
// creates it when there is none.
#include <mutex>
#include <string>
#include <typeinfo>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/Scene.h"

namespace upward {

template <class T>
class SingletonComponent : public Component {
 public:
  // The manager of type T: the one found in the scene, or a new one; none once any T has been
  // destroyed.
  static T* Instance();

  // Destruction hook: from now on Instance of T returns none.
  void OnDestroy() override;

 private:
  // Class-level state of T; the scene keeps it, so it lasts as long as the game's one scene.
  struct ClassState {
    Ref<T> _instance;
    std::recursive_mutex _lock;
    bool applicationIsQuitting = false;
  };
  static ClassState* State() {
    Scene* scene = Scene::Current();
    return scene ? &scene->template ClassState<ClassState>() : nullptr;
  }
};

template <class T>
T* SingletonComponent<T>::Instance() {
  ClassState* state = State();
  if (state == nullptr || state->applicationIsQuitting) return nullptr;
  std::lock_guard lock(state->_lock);
  if (!state->_instance) {
    Scene& scene = *Scene::Current();
    std::vector<T*> found = scene.FindComponents<T>();
    state->_instance = found.empty() ? nullptr : found.front();
    if (found.size() >= 2) {
      state->_instance->gameObject().MarkSurvivesSceneChange();
    } else if (!state->_instance) {
      const ComponentType* type = scene.registry().FindByType(typeid(T));
      const std::string typeName = type ? type->name : typeid(T).name();
      // Built inactive and woken after _instance is set, so code its hooks run finds this one.
      GameObject& holder = scene.CreateObject("(SINGLETON) " + typeName);
      holder.SetActive(false);
      state->_instance = &holder.AddComponent<T>();
      holder.MarkSurvivesSceneChange();
      holder.SetActive(true);
    }
  }
  return state->_instance.Get();
}

template <class T>
void SingletonComponent<T>::OnDestroy() {
  scene().template ClassState<ClassState>().applicationIsQuitting = true;
}

}  // namespace upward
