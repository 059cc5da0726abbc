/*
 * Turns a curve's path and component name into the object and component it will write to,
 * returning an error text or an empty string on success. Position, Rotation, Scale and Active need
 * only the object; for the other properties the object's components are searched in order and the
 * first match wins.
 */
#include "platform/anim/AnimationTargets.h"

#include "platform/GameObject.h"
#include "platform/anim/AnimatorController.h"

namespace upward {

std::string ResolveCurveTarget(GameObject& self, const AnimCurveDef& curve,
                               ResolvedCurveTarget& out) {
  // Cleared first, so a failed search leaves nothing from an earlier one. When only the component
  // is missing, the object stays set.
  out = {};
  GameObject* object = curve.path.empty() ? &self : self.Find(curve.path);
  if (object == nullptr) return "path: no object at \"" + curve.path + "\" from " + self.name();
  out.object = object;
  if (curve.property != AnimProperty::Enabled && curve.property != AnimProperty::Color &&
      curve.property != AnimProperty::SpriteFrame)
    return {};

  for (const auto& c : object->components()) {
    if (!curve.component.empty() && c->typeName() != curve.component) continue;
    if (curve.property == AnimProperty::Enabled) {
      out.component = c.get();
      return {};
    }
    if (curve.property == AnimProperty::SpriteFrame) {
      if (auto* t = dynamic_cast<SpriteFrameTarget*>(c.get())) {
        out.component = c.get();
        // The bare interface pointer cannot tell when its component is gone, so it is stored
        // together with the Ref.
        out.spriteFrame = t;
        return {};
      }
    } else if (auto* t = dynamic_cast<ColorTarget*>(c.get())) {
      out.component = c.get();
      out.color = t;
      return {};
    }
  }
  const std::string on = " on \"" + (curve.path.empty() ? self.name() : curve.path) + "\"";
  if (curve.property == AnimProperty::Enabled) return "component: no " + curve.component + on;
  const char* what = curve.property == AnimProperty::SpriteFrame ? "a sprite frame" : "a colour";
  return "component: no component that takes " + std::string(what) +
         (curve.component.empty() ? "" : " of type " + curve.component) + on;
}

}  // namespace upward
