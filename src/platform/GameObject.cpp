/*
 * Keeps the object tree: transforms with lazily computed world matrices, and activation that flows
 * from parent to child. Changing a local value marks the transform stale along with its
 * descendants, and World rebuilds a matrix when next asked. SetActive and SetParent end in
 * RefreshActivation, which runs Activate or Deactivate only when the wanted state differs from
 * activeInHierarchy_. Component hooks run inside these calls and may change the tree or the state,
 * so the code checks again after them.
 */
#include "platform/GameObject.h"

#include <algorithm>

#include "platform/Assert.h"
#include "platform/ComponentRegistry.h"
#include "platform/Scene.h"

namespace upward {

// ---- Transform ----

void Transform::SetLocalPosition(Vec2 p) {
  localPosition_ = p;
  MarkDirty();
}

void Transform::SetLocalRotation(float degrees) {
  localRotation_ = degrees;
  MarkDirty();
}

void Transform::SetLocalScale(Vec2 s) {
  localScale_ = s;
  MarkDirty();
}

// Sums degrees without wrapping: 200 under a parent at 200 gives 400.
float Transform::rotation() const {
  float r = localRotation_;
  for (const Transform* p = parent_; p != nullptr; p = p->parent_) r += p->localRotation_;
  return r;
}

// Multiplies per axis and ignores rotation, so it cannot express the skew of a rotated child under
// an unevenly scaled parent.
Vec2 Transform::lossyScale() const {
  Vec2 s = localScale_;
  for (const Transform* p = parent_; p != nullptr; p = p->parent_) {
    s.x *= p->localScale_.x;
    s.y *= p->localScale_.y;
  }
  return s;
}

void Transform::SetPosition(Vec2 world) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

void Transform::SetRotation(float worldDegrees) {
  SetLocalRotation(parent_ ? worldDegrees - parent_->rotation() : worldDegrees);
}

const Affine2D& Transform::World() const {
  if (dirty_) {
    const Affine2D local = Affine2D::FromTRS(localPosition_, localRotation_, localScale_);
    // Asking a child also brings its stale ancestors up to date, as each matrix builds on the
    // parent's.
    world_ = parent_ ? parent_->World() * local : local;
    dirty_ = false;
  }
  return world_;
}

unsigned Transform::version() const { return version_; }

void Transform::MarkDirty() {
  // Counts up even when already stale, so a holder of an older version number still sees this
  // change.
  ++version_;
  if (dirty_) {
    // Already stale, but the children may have been brought up to date since.
    for (Transform* child : children_)
      if (!child->dirty_) child->MarkDirty();
    return;
  }
  dirty_ = true;
  for (Transform* child : children_) child->MarkDirty();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  UPWARD_ASSERT(parent != this, "an object cannot be its own parent");
  // A cycle would make the walks up parent_ in rotation and lossyScale endless.
  for (Transform* p = parent; p != nullptr; p = p->parent_)
    UPWARD_ASSERT(p != this, "an object cannot move under its own child");
  if (parent == parent_) return;
  // Must be read before parent_ changes, while it still leads to the old ancestors.
  const Vec2 worldPos = position();
  const float worldRot = rotation();
  Scene& scene = owner_->scene();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  } else {
    scene.RemoveRoot(*owner_);
  }
  parent_ = parent;
  if (parent_) {
    parent_->children_.push_back(this);
  } else {
    scene.AddRoot(*owner_);
  }
  scene.HierarchyChanged();
  // Only position and rotation are kept; scale stays local, so the world scale can change. An
  // object at (10, 0) moved under an unrotated, unscaled parent at (4, 0) gets the local position
  // (6, 0).
  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
  }
  // Needed when the local values were left alone, since the new parent still changes the world
  // matrix.
  MarkDirty();
  // Can run hooks, so it waits until the links, the root list and the pose are settled.
  owner_->RefreshActivation();
}

Transform* Transform::GetChild(int index) const {
  UPWARD_ASSERT(index >= 0 && index < static_cast<int>(children_.size()),
                "child index out of range");
  return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
  const auto& siblings = parent_ ? parent_->children_ : std::vector<Transform*>{};
  if (!parent_) {
    const auto& roots = owner_->scene().roots();
    return static_cast<int>(std::find(roots.begin(), roots.end(), owner_) - roots.begin());
  }
  return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  // The index counts places after the removal: in A, B, C, moving A to 1 gives B, A, C. A negative
  // index goes first, one too large goes last.
  const size_t at = std::clamp<size_t>(static_cast<size_t>(std::max(index, 0)), 0, siblings.size());
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), this);
  ++version_;
  owner_->scene().HierarchyChanged();
}

// ---- GameObject ----

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

bool GameObject::ParentActive() const {
  // A detached root counts as having an inactive parent, which keeps it inactive even when
  // activeSelf_ is set.
  if (detachedRoot_) return false;
  const Transform* p = transform_.parent();
  return p == nullptr || p->gameObject().activeInHierarchy_;
}

void GameObject::SetActive(bool active) {
  if (destroyed_ || active == activeSelf_) return;
  activeSelf_ = active;
  RefreshActivation();
}

void GameObject::RefreshActivation() {
  const bool shouldBeActive = activeSelf_ && ParentActive() && !destroyed_;
  if (shouldBeActive == activeInHierarchy_) return;
  if (shouldBeActive) {
    Activate();
  } else {
    Deactivate();
  }
}

void GameObject::Activate() {
  // Set before the hooks, so that AddComponent wakes a component added by one of them; the awoken_
  // and live_ checks below then keep this loop from doing it twice.
  activeInHierarchy_ = true;
  // Hooks may add components or children; index loops see what they add.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (!activeInHierarchy_) return;  // a hook switched this object off again
    if (c->destroyed_) continue;
    if (!c->awoken_) {
      c->awoken_ = true;
      c->Awake();
      if (!activeInHierarchy_) return;
    }
    if (c->enabled_ && !c->live_) scene_->ComponentWentLive(*c);
  }
  // Children follow this object's own components, so a parent's Awake runs before those of the
  // children activated here.
  for (size_t i = 0; i < transform_.children_.size(); ++i) {
    if (!activeInHierarchy_) return;
    GameObject& child = transform_.children_[i]->gameObject();
    if (child.activeSelf_ && !child.activeInHierarchy_ && !child.destroyed_) child.Activate();
  }
}

void GameObject::Deactivate() {
  activeInHierarchy_ = false;
  for (size_t i = 0; i < transform_.children_.size(); ++i) {
    GameObject& child = transform_.children_[i]->gameObject();
    if (child.activeInHierarchy_) child.Deactivate();
  }
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    // Done for components that are not live too, such as disabled ones, which may still have
    // tasks.
    scene_->tasks().StopAll(*c);
    if (c->live_) scene_->ComponentWentDead(*c);
  }
}

Component& GameObject::AddComponent(std::unique_ptr<Component> component) {
  UPWARD_ASSERT(component != nullptr, "AddComponent needs a component");
  UPWARD_ASSERT(!destroyed_, "cannot add a component to a destroyed object");
  Component& c = *component;
  c.gameObject_ = this;
  if (c.type_ == nullptr) c.type_ = scene_->registry().FindByType(typeid(c));
  components_.push_back(std::move(component));
  if (activeInHierarchy_) {
    // Set before the call, so that switching the object off and on inside Awake does not run it
    // again. On an inactive object, waking waits for Activate.
    c.awoken_ = true;
    c.Awake();
    // Awake may have switched the object off, disabled or destroyed the component, or already made
    // it live.
    if (activeInHierarchy_ && c.enabled_ && !c.live_ && !c.destroyed_) scene_->ComponentWentLive(c);
  }
  return c;
}

// "../Laser" goes to the parent, then to its child Laser. An empty path gives this object and ".."
// from a root gives null. Empty segments are skipped, so a leading slash does not mean the scene's
// top. Among children of equal name, the first one not destroyed wins.
GameObject* GameObject::Find(std::string_view path) {
  GameObject* at = this;
  while (!path.empty() && at != nullptr) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      at = at->parentObject();
      continue;
    }
    GameObject* next = nullptr;
    for (Transform* child : at->transform_.children()) {
      if (child->gameObject().name_ == part && !child->gameObject().destroyed_) {
        next = &child->gameObject();
        break;
      }
    }
    at = next;
  }
  return at;
}

std::string GameObject::Path() const {
  std::string path;
  // Walks from this object up, putting each name in front, as in "/Ship/Barrel".
  for (const GameObject* o = this; o != nullptr; o = o->parentObject())
    path = "/" + o->name_ + path;
  return path;
}

}  // namespace upward
