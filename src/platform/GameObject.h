#pragma once
// A scene object: a name, a tag, activation, a transform in a hierarchy, and its components.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace upward {

class GameObject;
class Scene;

// Position, rotation (degrees, counter-clockwise) and scale relative to the parent, with the
// world values derived through the parent chain.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}

  GameObject& gameObject() const { return *owner_; }

  Vec2 localPosition() const { return localPosition_; }
  float localRotation() const { return localRotation_; }
  Vec2 localScale() const { return localScale_; }
  void SetLocalPosition(Vec2 p);
  void SetLocalRotation(float degrees);
  void SetLocalScale(Vec2 s);

  Vec2 position() const { return World().Apply({}); }
  float rotation() const;
  // The world scale, ignoring any skew a rotated parent with uneven scale introduces.
  Vec2 lossyScale() const;
  void SetPosition(Vec2 world);
  void SetRotation(float worldDegrees);

  const Affine2D& World() const;
  Vec2 TransformPoint(Vec2 local) const { return World().Apply(local); }
  Vec2 InverseTransformPoint(Vec2 world) const { return World().Inverse().Apply(world); }

  Transform* parent() const { return parent_; }
  // Moves this object under a new parent (null for the scene root), keeping its local values or,
  // with worldPositionStays, its world position and rotation.
  void SetParent(Transform* parent, bool worldPositionStays = false);
  int childCount() const { return static_cast<int>(children_.size()); }
  // The child at index; an index out of range is a programmer's mistake (assert), not an exception.
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  int GetSiblingIndex() const;
  // Moves this object among its siblings; an index past the end puts it last.
  void SetSiblingIndex(int index);
  void SetAsLastSibling() { SetSiblingIndex(1 << 30); }

  // Counts every change of this transform or one above it, so caches can tell they are stale.
  unsigned version() const;

 private:
  friend class GameObject;
  friend class Scene;
  void MarkDirty();

  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec2 localPosition_{};
  float localRotation_ = 0.0f;
  Vec2 localScale_{1.0f, 1.0f};
  mutable Affine2D world_{};
  mutable bool dirty_ = true;
  mutable unsigned version_ = 0;
};

class GameObject {
 public:
  GameObject(Scene& scene, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  Scene& scene() const { return *scene_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Shows or hides this object and everything under it, calling the activation hooks.
  void SetActive(bool active);

  // Marks the object to survive a change of scene (the one scene never changes, but the mark is
  // kept so that code can tell).
  void MarkSurvivesSceneChange() { survivesSceneChange_ = true; }
  bool survivesSceneChange() const { return survivesSceneChange_; }

  // Adds a component and, if this object is active, wakes it at once.
  Component& AddComponent(std::unique_ptr<Component> component);
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    return static_cast<T&>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->destroyed_) return t;
    return nullptr;
  }
  // The first T on this object or below it, depth first; inactive objects only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_.children())
      if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->destroyed_) out.push_back(t);
    for (Transform* child : transform_.children())
      child->gameObject().GetComponentsInChildren<T>(out, includeInactive);
  }
  // The first T on this object or one above it.
  template <class T>
  T* GetComponentInParent() {
    for (GameObject* o = this; o != nullptr; o = o->parentObject())
      if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }

  GameObject* parentObject() const {
    return transform_.parent() ? &transform_.parent()->gameObject() : nullptr;
  }
  // Finds an object by a path relative to this one: "Barrel", "Gun/Barrel", "../Laser", ".".
  GameObject* Find(std::string_view relativePath);
  // The path from the scene root, as "/Canvas/HomeScreen".
  std::string Path() const;

  LifeToken& lifeToken() { return life_; }
  bool destroyed() const { return destroyed_; }

 private:
  friend class Scene;
  friend class Transform;

  // Brings activeInHierarchy up to date below a change and calls the hooks it implies.
  void RefreshActivation();
  void Activate();
  void Deactivate();
  bool ParentActive() const;

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  LifeToken life_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool detachedRoot_ = false;  // built off-scene (a template being instantiated)
  bool survivesSceneChange_ = false;
  bool destroyed_ = false;
};

inline Transform& Component::transform() const { return gameObject_->transform(); }

}  // namespace upward
