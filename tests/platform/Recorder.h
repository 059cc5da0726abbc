/*
 * Turns each hook call into a line of the form "name.hook" in a log supplied by the test, so that
 * several components sharing one log reveal their relative order.
 */
#pragma once
// A component that writes each hook it receives to a shared log, for order tests.
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"

namespace upward::test {

class Recorder : public Component {
 public:
  explicit Recorder(std::vector<std::string>* log_ = nullptr, std::string label_ = "")
      : log(log_), label(std::move(label_)) {}
  // Borrowed, not owned: it must outlive the component, whose OnDestroy still writes to it. When
  // null, nothing is recorded.
  std::vector<std::string>* log = nullptr;
  std::string label;

  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }

 private:
  void Note(const char* hook) {
    // The object's name is read when the hook runs, not at construction.
    if (log != nullptr) log->push_back((label.empty() ? gameObject().name() : label) + "." + hook);
  }
};

}  // namespace upward::test
