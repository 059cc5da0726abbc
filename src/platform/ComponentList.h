#pragma once
// The live components of one kind that a system serves, kept without walking the scene: each
// joins when it goes live (enabled on an active object) and leaves when it stops being live.
// The list reads in hierarchy order, the order a depth-first walk of the scene meets them, so
// whatever a system does in that order (draw order ties, the first camera) stays as it was.
//
//   void RenderSystem::ComponentEnabled(Component& c) {
//     if (auto* camera = dynamic_cast<Camera*>(&c)) cameras_.Add(c, *camera);
//   }
//   void RenderSystem::ComponentDisabled(Component& c) { cameras_.Remove(c); }
//   cameras_.ForEach([&](Camera& camera) { ... });
//
// It may change while it is walked: a component that leaves is not visited again, one that
// joins is visited from the next walk.
#include <cstddef>
#include <vector>

namespace upward {

class Component;
class Scene;

class LiveComponentList {
 public:
  // Components in the list (those that left during a walk not counted).
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  bool Contains(const Component& c) const;
  void Remove(Component& c);

 protected:
  void AddEntry(Component& c, void* item);
  // Visits the items in hierarchy order.
  template <class F>
  void Walk(F&& visit) {
    Refresh();
    ++walking_;
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i)
      if (entries_[i].component != nullptr) visit(entries_[i].item);
    --walking_;
    Settle();
  }
  // The first item in hierarchy order, or null.
  void* FirstItem();

 private:
  struct Entry {
    Component* component = nullptr;  // null where one left during a walk
    void* item = nullptr;
    std::vector<int> key;  // sibling indices from the root down, then the place on the object
  };
  static std::vector<int> KeyOf(const Component& c);
  void Insert(Entry entry);
  // Re-reads every key after the hierarchy changed shape.
  void Refresh();
  // After a walk: drops the holes and takes in those that joined during it.
  void Settle();

  std::vector<Entry> entries_;  // by key
  std::vector<Entry> joined_;   // joined during a walk
  const Scene* scene_ = nullptr;
  unsigned hierarchyVersion_ = 0;
  size_t count_ = 0;
  int walking_ = 0;
  bool holes_ = false;
};

template <class T>
class ComponentList : public LiveComponentList {
 public:
  // Adds c, whose part of kind T is item (c itself, or an interface it implements).
  void Add(Component& c, T& item) { AddEntry(c, &item); }
  template <class F>
  void ForEach(F&& visit) {
    Walk([&](void* item) { visit(*static_cast<T*>(item)); });
  }
  T* First() { return static_cast<T*>(FirstItem()); }
};

}  // namespace upward
