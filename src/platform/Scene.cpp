/*
 * Owns the scene's objects and drives their components through Start, FixedUpdate, Update and
 * pause. Components that go live take a slot in live_, which the passes walk by index; going dead
 * only empties the slot, and CompactLive closes the gaps once no pass is running. Destroy runs the
 * hooks, unlinks the object and parks its tree in graveyard_, where the memory stays until
 * CollectGarbage is called outside a pass. Starts are queued separately and run by FlushStarts,
 * and FixedUpdate and Update skip a component until its Start has begun.
 */
#include "platform/Scene.h"

#include <algorithm>

#include "platform/Assert.h"

namespace upward {
namespace {
Scene* g_current = nullptr;
}  // namespace

Scene::Scene(ComponentRegistry& registry)
    : registry_(&registry), previousCurrent_(g_current), tasks_(time_) {
  // Scenes can nest: the newest becomes current, and its destructor puts the previous one back.
  g_current = this;
}

Scene::~Scene() {
  tearingDown_ = true;
  // Tear down from the last root to the first, as a process exit would.
  while (!roots_.empty()) Destroy(*roots_.back());
  CollectGarbage();
  // Detached objects are not in roots_, so the loop above does not reach them; they are freed
  // here.
  objects_.clear();
  systemsByType_.clear();
  while (!systems_.empty()) systems_.pop_back();
  if (g_current == this) g_current = previousCurrent_;
}

Scene* Scene::Current() { return g_current; }

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
  objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  GameObject& object = *objects_.back();
  if (parent != nullptr) {
    object.transform_.parent_ = &parent->transform_;
    parent->transform_.children_.push_back(&object.transform_);
  } else {
    roots_.push_back(&object);
  }
  object.RefreshActivation();
  return object;
}

GameObject& Scene::CreateDetachedObject(std::string name) {
  objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  GameObject& object = *objects_.back();
  // Without RefreshActivation the object stays inactive, so components added to it do not wake
  // until AttachDetachedObject.
  object.detachedRoot_ = true;
  return object;
}

void Scene::AttachDetachedObject(GameObject& object, GameObject* parent) {
  UPWARD_ASSERT(object.detachedRoot_, "object is not detached");
  object.detachedRoot_ = false;
  if (parent != nullptr) {
    object.transform_.parent_ = &parent->transform_;
    parent->transform_.children_.push_back(&object.transform_);
  } else {
    roots_.push_back(&object);
  }
  // A world matrix cached while the object had no parent would be wrong under the new one.
  object.transform_.MarkDirty();
  object.RefreshActivation();
}

void Scene::Destroy(GameObject& object) {
  if (object.destroyed_) return;
  // Hooks first, while the whole tree still stands.
  if (object.activeInHierarchy_) object.Deactivate();
  // This moves ownership to graveyard_ without freeing, so object can still be used below. Only
  // the top of the tree is unlinked; its descendants keep their links to each other.
  DestroyTree(object);
  HierarchyChanged();
  if (Transform* parent = object.transform_.parent_) {
    auto& siblings = parent->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), &object.transform_));
    object.transform_.parent_ = nullptr;
  } else if (!object.detachedRoot_) {
    RemoveRoot(object);
  }
}

void Scene::DestroyTree(GameObject& object) {
  // Set before any OnDestroy runs, so a hook that destroys this object again returns early from
  // Destroy.
  object.destroyed_ = true;
  for (Transform* child : object.transform_.children_) DestroyTree(child->gameObject());
  for (auto& c : object.components_) {
    if (c->destroyed_) continue;
    tasks_.StopAll(*c);
    c->destroyed_ = true;
    if (c->awoken_) c->OnDestroy();
    c->life_.End();
    startQueue_.erase(std::remove(startQueue_.begin(), startQueue_.end(), c.get()),
                      startQueue_.end());
  }
  object.life_.End();
  auto it = std::find_if(objects_.begin(), objects_.end(),
                         [&](const auto& o) { return o.get() == &object; });
  if (it != objects_.end()) {
    graveyard_.push_back(std::move(*it));
    objects_.erase(it);
  }
}

void Scene::CollectGarbage() {
  if (iterating_ > 0) return;
  // Children die with their parents; free the leaves' owners last so no pointer dangles mid-way.
  graveyard_.clear();
}

void Scene::RemoveRoot(GameObject& object) {
  roots_.erase(std::remove(roots_.begin(), roots_.end(), &object), roots_.end());
}

void Scene::AddRoot(GameObject& object) { roots_.push_back(&object); }

GameObject* Scene::FindObject(std::string_view path) const {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (GameObject* root : roots_) {
    if (root->name() != first || root->destroyed()) continue;
    // For "/Canvas/HomeScreen", first is "Canvas" and the root searches for "HomeScreen". If that
    // fails, the next root of the same name is tried.
    if (slash == std::string_view::npos) return root;
    if (GameObject* found = root->Find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

std::vector<std::string> Scene::ActivePaths() const {
  std::vector<std::string> out;
  std::vector<const GameObject*> stack;
  // Pushing in reverse makes the stack pop roots and children in their sibling order. An inactive
  // object is skipped with everything below it.
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(*it);
  while (!stack.empty()) {
    const GameObject* o = stack.back();
    stack.pop_back();
    if (!o->activeInHierarchy()) continue;
    out.push_back(o->Path());
    const auto& children = o->transform().children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      stack.push_back(&(*it)->gameObject());
  }
  return out;
}

void Scene::OfferLiveComponents(EngineSystem& system) {
  for (Component* c : live_)
    if (c != nullptr) system.ComponentEnabled(*c);
}

void Scene::ComponentWentLive(Component& c) {
  c.live_ = true;
  c.liveIndex_ = static_cast<int>(live_.size());
  live_.push_back(&c);
  ++liveCount_;
  // Systems learn of the component before its own OnEnable runs, and its Start is already queued
  // by then.
  for (const auto& system : systems_) system->ComponentEnabled(c);
  if (!c.started_) QueueStart(c);
  c.OnEnable();
}

void Scene::ComponentWentDead(Component& c) {
  c.live_ = false;
  if (c.liveIndex_ >= 0) {
    // Erasing the slot would shift later components under a running pass and spoil their
    // liveIndex_.
    live_[static_cast<size_t>(c.liveIndex_)] = nullptr;
    liveHasHoles_ = true;
  }
  c.liveIndex_ = -1;
  --liveCount_;
  for (const auto& system : systems_) system->ComponentDisabled(c);
  c.OnDisable();
}

void Scene::QueueStart(Component& c) {
  if (c.startQueued_) return;
  c.startQueued_ = true;
  startQueue_.push_back(&c);
}

void Scene::FlushStarts() {
  // Starts may create components whose own Start belongs to this same flush.
  while (!startQueue_.empty()) {
    // Swapping the queue out lets a Start queue more components without disturbing this loop; the
    // outer loop then picks them up.
    std::vector<Component*> batch;
    batch.swap(startQueue_);
    for (Component* c : batch) {
      // Cleared before the checks, so a component skipped for being dead can be queued again.
      c->startQueued_ = false;
      if (c->destroyed_ || c->started_) continue;
      if (!c->live_) continue;  // queued again when it next goes live
      c->started_ = true;
      c->Start();
    }
  }
}

void Scene::CompactLive() {
  if (!liveHasHoles_ || iterating_ > 0) return;
  size_t out = 0;
  for (Component* c : live_) {
    if (c == nullptr) continue;
    // With live_ as A, null, C, the component C moves to slot 1, its index follows, and the size
    // becomes 2.
    c->liveIndex_ = static_cast<int>(out);
    live_[out++] = c;
  }
  live_.resize(out);
  liveHasHoles_ = false;
}

void Scene::RunFixedUpdate() {
  ++iterating_;
  const size_t count = live_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = live_[i];
    if (c != nullptr && c->started_) c->FixedUpdate();
  }
  --iterating_;
  CompactLive();
}

void Scene::RunUpdate() {
  ++iterating_;
  // The count is fixed up front, so components going live during the pass wait for the next one.
  // Indexing also survives live_ reallocating as they are added.
  const size_t count = live_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = live_[i];
    if (c != nullptr && c->started_) c->Update();
  }
  --iterating_;
  CompactLive();
}

void Scene::SendApplicationPause(bool paused) {
  ++iterating_;
  const size_t count = live_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = live_[i];
    // Unlike the update passes, this also reaches live components whose Start has not run yet.
    if (c != nullptr) c->OnApplicationPause(paused);
  }
  --iterating_;
  CompactLive();
}

}  // namespace upward
