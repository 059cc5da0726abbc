#pragma once
// A link to a scene object or component that can outlive its target: it reads as empty once the
// target is destroyed, instead of dangling.
#include <memory>

#include "platform/Assert.h"

namespace upward {

// The token a scene object or component hands to the links that point at it.
class LifeToken {
 public:
  LifeToken() : token_(std::make_shared<char>()) {}
  std::weak_ptr<char> Watch() const { return token_; }
  // Ends the target's life: every link to it reads as empty from now on.
  void End() { token_.reset(); }
  bool alive() const { return token_ != nullptr; }

 private:
  std::shared_ptr<char> token_;
};

// A checked link to a T that is a GameObject or a Component.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT: reads like a pointer
  Ref(T* target) {        // NOLINT: reads like a pointer
    if (target != nullptr) {
      target_ = target;
      watch_ = target->lifeToken().Watch();
    }
  }
  template <class U>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}  // NOLINT

  // The target, or null when none was set or it has been destroyed.
  T* Get() const { return watch_.expired() ? nullptr : target_; }
  // Reaching through an empty or expired link is a programmer's mistake: test it (or Get) first.
  T* operator->() const {
    T* target = Get();
    UPWARD_ASSERT(target != nullptr, "a Ref used through -> is empty or its target was destroyed");
    return target;
  }
  T& operator*() const {
    T* target = Get();
    UPWARD_ASSERT(target != nullptr, "a Ref used through * is empty or its target was destroyed");
    return *target;
  }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }

 private:
  T* target_ = nullptr;
  std::weak_ptr<char> watch_;
};

}  // namespace upward
