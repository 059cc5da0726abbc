#pragma once
// An animation controller description: parameters, states with clips, transitions and clip
// events. It is read from the template JSON of an Animator's "controller" field, checked once,
// and then shared read-only by every animator built from it.
//
//   "controller": {
//     "parameters": { "Velocity": 0.0, "IsPickUp": false },   a number is a float, true/false a
//     bool "defaultState": "Idle",                                  optional; the first state
//     otherwise "clips": {
//       "Climb": {
//         "length": 0.4, "loop": true,                         seconds; loop defaults to false
//         "curves": [
//           { "property": "spriteFrame", "path": "Body",       path: a child, relative; "" = own
//           object
//             "keys": [ { "time": 0, "value": 0 }, { "time": 0.2, "value": 1 } ] },
//           { "property": "position", "interpolation": "step",
//             "keys": [ { "time": 0, "value": [0, 0] }, { "time": 0.2, "value": [0, 0.05] } ] },
//           { "property": "enabled", "path": "Hitbox", "component": "BoxCollider2D",
//             "keys": [ { "time": 0, "value": false }, { "time": 0.3, "value": true } ] }
//         ],
//         "events": [ { "time": 0.3, "operation": "Shoot" },
//                     { "time": 0.35, "operation": "BoxTriggerEnabler", "arg": true } ]
//       }
//     },
//     "states": [
//       { "name": "Idle", "clip": "Idle",
//         "transitions": [ { "to": "Climb", "conditions": [
//             { "parameter": "Velocity", "mode": "Greater", "threshold": 0 } ] } ] },
//       { "name": "Climb", "clip": "Climb", "speed": 1.5 },
//       { "name": "Land", "clip": "Land", "transitions": [ { "to": "Idle", "exitTime": 1 } ] }
//     ],
//     "anyState": [ { "to": "Death", "conditions": [ { "parameter": "IsDeath", "mode": "True" } ] }
//     ]
//   }
//
// Curve properties and their key values:
//   position, scale   [x, y] of the local transform     linear (default) or step
//   rotation          degrees, local                    linear (default) or step
//   color             "#RRGGBB", "#RRGGBBAA" or [r,g,b,a], written to a ColorTarget   linear or
//   step spriteFrame       integer >= 0, written to a SpriteFrameTarget                     step
//   only active            true/false, SetActive of a child (never the animator's own object) step
//   only enabled           true/false, SetEnabled of the component named by "component"      step
//   only
// "component" picks the component by registered type name; for color and spriteFrame it is
// optional (the first component with the interface is used).
//
// Condition modes: "Greater" and "Less" (float parameter, strict, with "threshold"), "True" and
// "False" (bool parameter). All conditions of a transition must hold. A transition with
// "exitTime" (normalised: 1 = the clip's end) waits until the state has played that far; on a
// looping clip an exit time below 1 is a point reached once in every loop. Any-state transitions
// need conditions, take no exit time and never lead into the state already playing.
// Keys and events have times within [0, length]; key times rise strictly.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ComponentRegistry.h"
#include "platform/FieldCodec.h"

namespace upward {

enum class AnimParamType : std::uint8_t { Float, Bool };

struct AnimParameterDef {
  std::string name;
  AnimParamType type = AnimParamType::Float;
  float defaultValue = 0.0f;  // a bool as 0 or 1
};

enum class AnimConditionMode : std::uint8_t { Greater, Less, True, False };

struct AnimConditionDef {
  int parameter = 0;
  AnimConditionMode mode = AnimConditionMode::True;
  float threshold = 0.0f;
};

struct AnimTransitionDef {
  int target = 0;
  bool hasExitTime = false;
  float exitTime = 0.0f;
  std::vector<AnimConditionDef> conditions;
  std::string where;  // "states[1].transitions[0]", for messages
};

enum class AnimProperty : std::uint8_t {
  Position,
  Rotation,
  Scale,
  Color,
  SpriteFrame,
  Active,
  Enabled
};
enum class AnimInterpolation : std::uint8_t { Step, Linear };

struct AnimKey {
  float time = 0.0f;
  float value[4] = {0, 0, 0, 0};  // x,y / degrees / r,g,b,a / frame / 0 or 1
};

struct AnimCurveDef {
  std::string path;  // relative to the animator's object; "" is the object itself
  AnimProperty property = AnimProperty::Position;
  std::string component;  // registered type name, or "" for any that fits
  AnimInterpolation interpolation = AnimInterpolation::Linear;
  std::vector<AnimKey> keys;
  std::string where;  // "clips.Climb.curves[0]", for messages
};

struct AnimEventDef {
  float time = 0.0f;
  std::string operation;
  OperationArg arg;
  std::string where;
};

struct AnimClipDef {
  std::string name;
  float length = 1.0f;
  bool loop = false;
  std::vector<AnimCurveDef> curves;
  std::vector<AnimEventDef> events;  // in time order
};

struct AnimStateDef {
  std::string name;
  int clip = -1;  // none: the state holds no pose and counts as played to its end
  float speed = 1.0f;
  std::vector<AnimTransitionDef> transitions;
};

// A checked controller description.
struct AnimatorController {
  std::vector<AnimParameterDef> parameters;
  std::vector<AnimClipDef> clips;
  std::vector<AnimStateDef> states;
  std::vector<AnimTransitionDef> anyState;
  int defaultState = 0;

  // Index of the named parameter or state, -1 when there is none.
  int FindParameter(std::string_view name) const;
  int FindState(std::string_view name) const;
};

// Reads and checks a description. Null with error set ("states[1].transitions[0].to: no state
// \"Jump\"") when anything in it is wrong.
std::shared_ptr<const AnimatorController> ParseAnimatorController(const nlohmann::json& j,
                                                                  std::string& error);

// The "controller" field of an Animator: the shared description, null until one is given.
struct AnimatorControllerField {
  std::shared_ptr<const AnimatorController> def;
};

// Checks what a description refers to from the object that holds the animator: child paths,
// component types, and that some component of the object takes each event's operation and
// argument. Empty when everything is found.
std::string CheckControllerBindings(GameObject& self, const AnimatorController& controller);

template <>
struct FieldCodec<AnimatorControllerField> {
  static bool Read(const nlohmann::json& j, AnimatorControllerField& out, FieldContext& ctx) {
    std::string error;
    auto def = ParseAnimatorController(j, error);
    if (!def) {
      ctx.error = error;
      return false;
    }
    out.def = def;
    // References are checked once the whole tree has been built.
    if (ctx.self != nullptr && ctx.deferred != nullptr) {
      GameObject* self = ctx.self;
      ctx.deferred->push_back([self, def] { return CheckControllerBindings(*self, *def); });
    }
    return true;
  }
};

}  // namespace upward
