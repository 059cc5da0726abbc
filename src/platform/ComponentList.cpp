/*
 * Keeps live components sorted by a key built from their place in the hierarchy. Outside a walk,
 * additions and removals change entries_ directly; during one, additions wait in joined_ and
 * removals leave null holes, until Settle applies both after the outermost walk. Keys are rebuilt
 * lazily, when the scene's hierarchy version differs from the remembered one.
 */
#include "platform/ComponentList.h"

#include <algorithm>

#include "platform/Assert.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace upward {

// Built from the component upwards, then reversed: place 1 on an object with sibling indices 0 and
// 2 from the root gives {0, 2, 1}.
std::vector<int> LiveComponentList::KeyOf(const Component& c) {
  std::vector<int> key;
  const GameObject& object = c.gameObject();
  const auto& components = object.components();
  int place = 0;
  while (place < static_cast<int>(components.size()) &&
         components[static_cast<size_t>(place)].get() != &c)
    ++place;
  key.push_back(place);
  for (const Transform* t = &object.transform(); t != nullptr; t = t->parent())
    key.push_back(t->GetSiblingIndex());
  std::reverse(key.begin(), key.end());
  return key;
}

bool LiveComponentList::Contains(const Component& c) const {
  for (const Entry& e : entries_)
    if (e.component == &c) return true;
  for (const Entry& e : joined_)
    if (e.component == &c) return true;
  return false;
}

void LiveComponentList::AddEntry(Component& c, void* item) {
  UPWARD_ASSERT(!Contains(c), "component added to a system's list twice");
  if (scene_ == nullptr) {
    scene_ = &c.scene();
    hierarchyVersion_ = scene_->hierarchyVersion();
  }
  ++count_;
  Entry entry{&c, item, {}};
  // Walk goes by index, so inserting now could shift an entry it has yet to reach or visit one
  // twice.
  if (walking_ > 0) {
    joined_.push_back(std::move(entry));
    return;
  }
  Refresh();
  Insert(std::move(entry));
}

void LiveComponentList::Insert(Entry entry) {
  entry.key = KeyOf(*entry.component);
  auto at =
      std::upper_bound(entries_.begin(), entries_.end(), entry.key,
                       [](const std::vector<int>& key, const Entry& e) { return key < e.key; });
  entries_.insert(at, std::move(entry));
}

void LiveComponentList::Remove(Component& c) {
  for (auto it = joined_.begin(); it != joined_.end(); ++it)
    if (it->component == &c) {
      joined_.erase(it);
      --count_;
      return;
    }
  for (auto it = entries_.begin(); it != entries_.end(); ++it)
    if (it->component == &c) {
      --count_;
      if (walking_ > 0) {
        // Erasing would move later entries down and make the walk skip one.
        it->component = nullptr;
        holes_ = true;
      } else {
        entries_.erase(it);
      }
      return;
    }
}

void* LiveComponentList::FirstItem() {
  Refresh();
  for (const Entry& e : entries_)
    if (e.component != nullptr) return e.item;
  return nullptr;
}

void LiveComponentList::Refresh() {
  // Sorting is put off during a walk for the same reason, so FirstItem called then still uses the
  // old order.
  if (scene_ == nullptr || walking_ > 0 || scene_->hierarchyVersion() == hierarchyVersion_) return;
  hierarchyVersion_ = scene_->hierarchyVersion();
  for (Entry& e : entries_)
    if (e.component != nullptr) e.key = KeyOf(*e.component);
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry& a, const Entry& b) { return a.key < b.key; });
}

void LiveComponentList::Settle() {
  if (walking_ > 0) return;
  if (holes_) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const Entry& e) { return e.component == nullptr; }),
                   entries_.end());
    holes_ = false;
  }
  if (joined_.empty()) return;
  std::vector<Entry> joined;
  joined.swap(joined_);
  // Insert does a binary search, which needs the existing entries sorted by current keys first.
  Refresh();
  for (Entry& e : joined) Insert(std::move(e));
}

}  // namespace upward
