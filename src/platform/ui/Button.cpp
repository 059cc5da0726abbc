/*
 * Reads a template's click bindings from JSON, runs them on a click, and shows the button's state
 * on its target image. Click passes only while the button is interactable; the event then looks up
 * each binding's object and component by name at that moment, before it calls the listeners added
 * in code. The state goes into the image's stateTint and overrideSprite alone, so the image's own
 * colour and sprite stay untouched.
 */
#include "platform/ui/Button.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ui/Image.h"

namespace upward {

bool FieldCodec<ButtonClickedEvent, void>::Read(const nlohmann::json& j, ButtonClickedEvent& out,
                                                FieldContext& ctx) {
  if (!j.is_array()) {
    ctx.error = "expected an array of bindings";
    return false;
  }
  // Replaces what out held before. When a later entry is malformed, the entries read ahead of it
  // remain in out although the result is false.
  out.bindings.clear();
  for (size_t i = 0; i < j.size(); ++i) {
    const auto& b = j[i];
    const std::string where = "[" + std::to_string(i) + "]";
    if (!b.is_object()) {
      ctx.error = where + ": expected an object";
      return false;
    }
    ButtonBinding binding;
    for (const char* key : {"target", "component", "operation"}) {
      if (!b.contains(key)) {
        // The target may be left out: the binding then keeps its default ".", the button's own
        // object.
        if (std::string_view(key) == "target") continue;
        ctx.error = where + "." + key + ": missing";
        return false;
      }
      if (!b[key].is_string()) {
        ctx.error = where + "." + key + ": expected a string";
        return false;
      }
    }
    if (b.contains("target")) binding.target = b["target"].get<std::string>();
    binding.component = b["component"].get<std::string>();
    binding.operation = b["operation"].get<std::string>();
    if (b.contains("argument") && !OperationArgFromJson(b["argument"], binding.argument)) {
      ctx.error = where + ".argument: expected a bool, number or string";
      return false;
    }
    out.bindings.push_back(std::move(binding));
  }
  return true;
}

void ButtonClickedEvent::Invoke(Component& owner) const {
  Scene& scene = owner.scene();
  for (const ButtonBinding& b : bindings) {
    // Resolved anew at each click, so a target created after the button is still found. A binding
    // that cannot be resolved is logged and skipped, and the ones after it still run.
    GameObject* target = !b.target.empty() && b.target[0] == '/'
                             ? scene.FindObject(b.target)
                             : owner.gameObject().Find(b.target);
    if (target == nullptr) {
      Log("button ", owner.gameObject().Path(), ": binding target \"", b.target, "\" not found");
      continue;
    }
    Component* component = nullptr;
    for (const auto& c : target->components())
      if (c->typeName() == b.component) {
        component = c.get();
        break;
      }
    if (component == nullptr) {
      Log("button ", owner.gameObject().Path(), ": no ", b.component, " on ", target->Path());
      continue;
    }
    const std::string error = scene.registry().Call(*component, b.operation, b.argument);
    if (!error.empty()) Log("button ", owner.gameObject().Path(), ": ", error);
  }
  // A handler may add or remove handlers; the click goes to those there when it began.
  const auto listeners = listeners_;
  // Calling an empty std::function would throw, so empty ones are passed over.
  for (const auto& l : listeners)
    if (l) l();
}

Image* Button::target() const { return targetGraphic.Get(); }

void Button::Awake() {
  if (!targetGraphic) targetGraphic = gameObject().GetComponent<Image>();
  UpdateVisual();
}

void Button::OnDisable() {
  // The image may go on being drawn without the button, so it gets back a white tint, which
  // multiplies its colour by one, and its own sprite.
  pressed_ = false;
  if (Image* img = target()) {
    img->stateTint = {1.0f, 1.0f, 1.0f, 1.0f};
    img->overrideSprite.clear();
  }
}

void Button::Click() {
  if (!IsInteractable()) return;
  onClick.Invoke(*this);
}

void Button::SetPressed(bool pressed) {
  pressed_ = pressed && IsInteractable();
  UpdateVisual();
}

void Button::UpdateVisual() {
  // A button switched off while held loses the press here, so it does not come back pressed when
  // switched on again.
  if (pressed_ && !IsInteractable()) pressed_ = false;
  Image* img = target();
  if (img == nullptr) return;
  if (!interactable) {
    img->stateTint = disabledColor;
    img->overrideSprite = disabledSprite;
  } else if (pressed_) {
    img->stateTint = pressedColor;
    img->overrideSprite = pressedSprite;
  } else {
    img->stateTint = normalColor;
    img->overrideSprite.clear();
  }
}

}  // namespace upward
