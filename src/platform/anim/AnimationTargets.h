#pragma once
// What an animation curve writes to besides transforms and activation: small interfaces that
// the drawing and UI components implement, so animation knows no drawing type.
//
//   class SpriteRenderer : public Component, public SpriteFrameTarget, public ColorTarget { ... };
//
// A spriteFrame or color curve writes to the first component on its object that implements the
// interface (or to the one of the type its "component" key names).
#include <string>

#include "platform/Math.h"
#include "platform/Ref.h"

namespace upward {

class Component;
class GameObject;
struct AnimCurveDef;

// A component whose picture is chosen by a frame index (a sprite sheet's cell, a sprite list).
class SpriteFrameTarget {
 public:
  virtual ~SpriteFrameTarget() = default;
  // Shows frame index frame (0 and up); an index past the last frame is the target's to clamp.
  virtual void SetSpriteFrame(int frame) = 0;
};

// A component with a colour or tint that animation may drive.
class ColorTarget {
 public:
  virtual ~ColorTarget() = default;
  // Sets the colour the component draws with.
  virtual void SetAnimatedColor(Color color) = 0;
};

// Where one curve writes, found from the animator's object.
struct ResolvedCurveTarget {
  Ref<GameObject> object;
  Ref<Component> component;                  // for enabled, color and spriteFrame curves
  SpriteFrameTarget* spriteFrame = nullptr;  // valid while component is
  ColorTarget* color = nullptr;              // valid while component is
};

// Finds the curve's object and component from self; an error text naming what is missing.
std::string ResolveCurveTarget(GameObject& self, const AnimCurveDef& curve,
                               ResolvedCurveTarget& out);

}  // namespace upward
