#pragma once
// A button: a click (press and release over it) calls its handlers, the ones added in code and
// the bindings its template lists. It reacts only while active, enabled and interactable; its
// target image is tinted by state and shows the pressed sprite while held.
#include <functional>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/FieldCodec.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace upward {

class Image;

// One call a template binds to a click: an operation of a component on an object.
struct ButtonBinding {
  std::string target =
      ".";                // object path relative to the button's object, or from the root with "/"
  std::string component;  // registered component type name
  std::string operation;  // registered operation name
  OperationArg argument;  // none, or the one argument
};

// A click's handlers: template bindings first, then the listeners added in code, in order.
class ButtonClickedEvent {
 public:
  void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }
  // Calls every binding (resolved from owner) and listener.
  void Invoke(Component& owner) const;

  std::vector<ButtonBinding> bindings;

 private:
  std::vector<std::function<void()>> listeners_;
};

// Reads the bindings list: [{"target": "../Screen", "component": "uiHomeScreen",
// "operation": "GoToGameplay", "argument": 3}, ...].
template <>
struct FieldCodec<ButtonClickedEvent, void> {
  static bool Read(const nlohmann::json& j, ButtonClickedEvent& out, FieldContext& ctx);
};

class Button : public Component {
 public:
  // Off: the button is shown greyed (disabledColor) and takes no click.
  bool interactable = true;
  // The image that shows the button's state; the image on the button's own object by default.
  Ref<Image> targetGraphic;
  // Shown by the target while the button is held (and while not interactable, disabledSprite).
  std::string pressedSprite;
  std::string disabledSprite;
  // Tints of the target by state.
  Color normalColor{1.0f, 1.0f, 1.0f, 1.0f};
  Color pressedColor{0.784f, 0.784f, 0.784f, 1.0f};
  Color disabledColor{0.784f, 0.784f, 0.784f, 0.5f};
  ButtonClickedEvent onClick;

  // Adds a click handler (the same as onClick.AddListener).
  void AddListener(std::function<void()> listener) { onClick.AddListener(std::move(listener)); }
  void SetInteractable(bool value) { interactable = value; }
  // Active, enabled and interactable.
  bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
  bool isPressed() const { return pressed_; }

  // Calls the handlers if the button is interactable; the pointer handling calls this.
  void Click();
  // Held down or let go by the pointer.
  void SetPressed(bool pressed);
  // Brings the target image's tint and sprite up to date with the state.
  void UpdateVisual();

  void Awake() override;
  void OnDisable() override;

 private:
  Image* target() const;
  bool pressed_ = false;
};

}  // namespace upward
