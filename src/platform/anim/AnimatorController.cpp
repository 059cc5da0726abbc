/*
 * Builds an AnimatorController from JSON and, as a separate step, checks it against the object
 * that will run it. ParseAnimatorController hands an empty controller to Reader, which resolves
 * names to vector indices while it reads, so the reading order is a dependency order: parameters
 * and clips, then state names, then state bodies, default state and any-state transitions. The
 * first failure ends the parse, and its message starts with the place in the description.
 * CheckControllerBindings needs a GameObject, because child paths, components and operations
 * cannot be judged from the JSON alone.
 */
#include "platform/anim/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "platform/Scene.h"
#include "platform/anim/AnimationTargets.h"

namespace upward {

// Conditions store the returned index instead of the name, so parameters must keep their order
// once parsing has begun to read states.
int AnimatorController::FindParameter(std::string_view name) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

// The -1 result serves two purposes in Reader: it proves a new state name is still free, and it
// reveals a transition or default state that leads nowhere.
int AnimatorController::FindState(std::string_view name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

namespace {

// Reads one description, remembering the first error with the place it was found.
class Reader {
 public:
  // Stays empty until something fails, which is how Fail recognises the first error.
  std::string error;

  // Returns false in every case so that callers can report and leave in one statement. A later
  // call keeps the earlier message, since the first one is closest to the cause.
  bool Fail(const std::string& where, const std::string& why) {
    if (error.empty()) error = where + ": " + why;
    return false;
  }

  // Refuses keys outside allowed, so a misspelt key is an error rather than silently ignored.
  bool OnlyKeys(const nlohmann::json& j, const std::string& where,
                std::initializer_list<std::string_view> allowed) {
    // Iterator keys exist for JSON objects alone; on an array, key() throws. Callers therefore
    // have to establish is_object() before coming here.
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
        return Fail(Join(where, it.key()), "unknown key");
    }
    return true;
  }

  // An empty where stands for the top level, so the key is returned without a leading dot. Chained
  // with Index this gives places such as "clips.Climb.curves[0]".
  static std::string Join(const std::string& where, std::string_view key) {
    return where.empty() ? std::string(key) : where + "." + std::string(key);
  }
  static std::string Index(const std::string& where, size_t i) {
    return where + "[" + std::to_string(i) + "]";
  }

  // Integers count as numbers here, true and false do not. On failure out is left as it was, so a
  // field keeps its default.
  bool Number(const nlohmann::json& j, const std::string& where, float& out) {
    if (!j.is_number() || !std::isfinite(j.get<double>())) return Fail(where, "expected a number");
    out = j.get<float>();
    return true;
  }

  // Fills c as it goes, so after a false return c is only partly built and has to be thrown away,
  // as ParseAnimatorController does.
  bool Parse(const nlohmann::json& j, AnimatorController& c) {
    if (!j.is_object()) return Fail("controller", "expected an object");
    if (!OnlyKeys(j, "", {"parameters", "defaultState", "clips", "states", "anyState"}))
      return false;

    // Has to come before the states, because ParseCondition looks up both the index and the type
    // of a parameter in c.parameters.
    if (auto p = j.find("parameters"); p != j.end()) {
      if (!p->is_object()) return Fail("parameters", "expected an object of name: default value");
      for (auto it = p->begin(); it != p->end(); ++it) {
        const std::string at = Join("parameters", it.key());
        if (it.key().empty()) return Fail("parameters", "a parameter needs a name");
        AnimParameterDef def;
        def.name = it.key();
        // The literal alone decides the type: 0 declares a float parameter, while false declares a
        // bool one that is stored as 0.0.
        if (it->is_boolean()) {
          def.type = AnimParamType::Bool;
          def.defaultValue = it->get<bool>() ? 1.0f : 0.0f;
        } else if (it->is_number()) {
          def.type = AnimParamType::Float;
          if (!Number(*it, at, def.defaultValue)) return false;
        } else {
          return Fail(at, "expected a number (float parameter) or true/false (bool parameter)");
        }
        c.parameters.push_back(std::move(def));
      }
    }

    if (auto cl = j.find("clips"); cl != j.end()) {
      if (!cl->is_object()) return Fail("clips", "expected an object of name: clip");
      // nlohmann::json keeps object keys sorted, so clip indices follow the names and not the
      // order in the text: "Walk" written before "Idle" still gets the higher index.
      for (auto it = cl->begin(); it != cl->end(); ++it) {
        AnimClipDef clip;
        clip.name = it.key();
        if (!ParseClip(*it, Join("clips", it.key()), clip)) return false;
        c.clips.push_back(std::move(clip));
      }
    }

    // The one required section. It must not be empty because defaultState starts as 0 and has to
    // be a valid index even when the key is absent.
    auto st = j.find("states");
    if (st == j.end() || !st->is_array() || st->empty())
      return Fail("states", "expected a non-empty array of states");
    // Names first, so transitions may lead to states listed after them.
    for (size_t i = 0; i < st->size(); ++i) {
      const nlohmann::json& sj = (*st)[i];
      const std::string at = Index("states", i);
      if (!sj.is_object()) return Fail(at, "expected an object");
      auto name = sj.find("name");
      if (name == sj.end() || !name->is_string() || name->get<std::string>().empty())
        return Fail(Join(at, "name"), "expected a state name");
      // Only the states before this one are in c.states yet, so the error is placed at the second
      // use of a name.
      if (c.FindState(name->get<std::string>()) >= 0)
        return Fail(Join(at, "name"), "state \"" + name->get<std::string>() + "\" is given twice");
      AnimStateDef state;
      state.name = name->get<std::string>();
      c.states.push_back(std::move(state));
    }
    // c.states has its final size by now. ParseState gets a reference to one element while it also
    // reads c, so nothing called from here may add states, or that reference would dangle.
    for (size_t i = 0; i < st->size(); ++i) {
      if (!ParseState((*st)[i], Index("states", i), c, c.states[i])) return false;
    }

    if (auto d = j.find("defaultState"); d != j.end()) {
      if (!d->is_string()) return Fail("defaultState", "expected a state name");
      c.defaultState = c.FindState(d->get<std::string>());
      if (c.defaultState < 0)
        return Fail("defaultState", "no state \"" + d->get<std::string>() + "\"");
    }

    if (auto any = j.find("anyState"); any != j.end()) {
      if (!any->is_array()) return Fail("anyState", "expected an array of transitions");
      // The true passed on marks an any-state transition, which makes ParseTransition refuse an
      // exit time and insist on conditions.
      for (size_t i = 0; i < any->size(); ++i) {
        AnimTransitionDef t;
        if (!ParseTransition((*any)[i], Index("anyState", i), c, true, t)) return false;
        c.anyState.push_back(std::move(t));
      }
    }
    return true;
  }

  bool ParseClip(const nlohmann::json& j, const std::string& at, AnimClipDef& clip) {
    if (!j.is_object()) return Fail(at, "expected an object");
    if (!OnlyKeys(j, at, {"length", "loop", "curves", "events"})) return false;
    // Length is read ahead of curves and events because their times are checked against it.
    auto len = j.find("length");
    if (len == j.end()) return Fail(Join(at, "length"), "a clip needs a length in seconds");
    if (!Number(*len, Join(at, "length"), clip.length)) return false;
    if (clip.length <= 0.0f) return Fail(Join(at, "length"), "expected a length above 0");
    if (auto loop = j.find("loop"); loop != j.end()) {
      if (!loop->is_boolean()) return Fail(Join(at, "loop"), "expected true or false");
      clip.loop = loop->get<bool>();
    }
    if (auto cv = j.find("curves"); cv != j.end()) {
      if (!cv->is_array()) return Fail(Join(at, "curves"), "expected an array");
      for (size_t i = 0; i < cv->size(); ++i) {
        AnimCurveDef curve;
        if (!ParseCurve((*cv)[i], Index(Join(at, "curves"), i), clip.length, curve)) return false;
        clip.curves.push_back(std::move(curve));
      }
    }
    if (auto ev = j.find("events"); ev != j.end()) {
      if (!ev->is_array()) return Fail(Join(at, "events"), "expected an array");
      for (size_t i = 0; i < ev->size(); ++i) {
        const nlohmann::json& e = (*ev)[i];
        const std::string eat = Index(Join(at, "events"), i);
        if (!e.is_object()) return Fail(eat, "expected an object");
        if (!OnlyKeys(e, eat, {"time", "operation", "arg"})) return false;
        AnimEventDef def;
        // Recorded before sorting, so messages keep naming the event's position in the description
        // even when the sort moves it.
        def.where = eat;
        auto t = e.find("time");
        if (t == e.end()) return Fail(Join(eat, "time"), "an event needs a time");
        if (!Number(*t, Join(eat, "time"), def.time)) return false;
        // Both ends are allowed: in a clip of length 0.4 an event at 0 or 0.4 passes and one at
        // 0.41 fails.
        if (def.time < 0.0f || def.time > clip.length)
          return Fail(Join(eat, "time"), "expected a time within the clip's length");
        auto op = e.find("operation");
        if (op == e.end() || !op->is_string() || op->get<std::string>().empty())
          return Fail(Join(eat, "operation"), "expected an operation name");
        def.operation = op->get<std::string>();
        // A missing arg skips the conversion and leaves def.arg at its default; only an arg that
        // is present but of an unusable kind is an error.
        if (auto arg = e.find("arg"); arg != e.end() && !OperationArgFromJson(*arg, def.arg))
          return Fail(Join(eat, "arg"), "expected a bool, number or string");
        clip.events.push_back(std::move(def));
      }
      // Events may be listed in any order. The stable sort puts them in time order and keeps
      // events that share a time in the order they were written, so times 0.3, 0.1, 0.3 become
      // 0.1, then the first 0.3, then the second.
      std::stable_sort(
          clip.events.begin(), clip.events.end(),
          [](const AnimEventDef& a, const AnimEventDef& b) { return a.time < b.time; });
    }
    return true;
  }

  // Property comes first because it decides the rest: the default interpolation, whether a
  // component may or must be named, whether the path may be the object itself, and how key values
  // are read.
  bool ParseCurve(const nlohmann::json& j, const std::string& at, float length,
                  AnimCurveDef& curve) {
    curve.where = at;
    if (!j.is_object()) return Fail(at, "expected an object");
    if (!OnlyKeys(j, at, {"path", "property", "component", "interpolation", "keys"})) return false;
    if (auto p = j.find("path"); p != j.end()) {
      if (!p->is_string()) return Fail(Join(at, "path"), "expected an object path");
      curve.path = p->get<std::string>();
    }
    struct Named {
      std::string_view name;
      AnimProperty property;
    };
    static constexpr Named PROPERTIES[] = {{"position", AnimProperty::Position},
                                           {"rotation", AnimProperty::Rotation},
                                           {"scale", AnimProperty::Scale},
                                           {"color", AnimProperty::Color},
                                           {"spriteFrame", AnimProperty::SpriteFrame},
                                           {"active", AnimProperty::Active},
                                           {"enabled", AnimProperty::Enabled}};
    auto prop = j.find("property");
    const Named* found = nullptr;
    // A missing property, one that is not a string and an unknown name all leave found null and
    // share the message below.
    if (prop != j.end() && prop->is_string())
      for (const Named& n : PROPERTIES)
        if (n.name == prop->get<std::string>()) found = &n;
    if (found == nullptr)
      return Fail(Join(at, "property"),
                  "expected position, rotation, scale, color, spriteFrame, active or enabled");
    curve.property = found->property;
    // These values have no meaningful in-between, so they default to Step, and an explicit
    // "linear" is refused further down while an explicit "step" is accepted.
    const bool discrete = curve.property == AnimProperty::SpriteFrame ||
                          curve.property == AnimProperty::Active ||
                          curve.property == AnimProperty::Enabled;
    curve.interpolation = discrete ? AnimInterpolation::Step : AnimInterpolation::Linear;

    // Enabled must name a component, color and spriteFrame may, and the other four properties must
    // not.
    if (auto comp = j.find("component"); comp != j.end()) {
      if (!comp->is_string() || comp->get<std::string>().empty())
        return Fail(Join(at, "component"), "expected a component type name");
      if (curve.property != AnimProperty::Enabled && curve.property != AnimProperty::Color &&
          curve.property != AnimProperty::SpriteFrame)
        return Fail(Join(at, "component"),
                    "only enabled, color and spriteFrame curves name a component");
      curve.component = comp->get<std::string>();
    } else if (curve.property == AnimProperty::Enabled) {
      return Fail(Join(at, "component"), "an enabled curve names the component type it switches");
    }
    if (curve.property == AnimProperty::Active) {
      const std::string& p = curve.path;
      // Paths made up only of dots and slashes, such as "./" or "../..", are refused along with
      // the empty path. An absent "path" key leaves the path empty and so ends here too.
      if (p.empty() || p == "." || p.find_first_not_of("./") == std::string::npos)
        return Fail(Join(at, "path"),
                    "an active curve switches a child, not the animator's own object");
    }

    if (auto in = j.find("interpolation"); in != j.end()) {
      if (!in->is_string() || (*in != "step" && *in != "linear"))
        return Fail(Join(at, "interpolation"), "expected \"step\" or \"linear\"");
      if (*in == "linear" && discrete)
        return Fail(Join(at, "interpolation"), std::string(found->name) + " keys can only step");
      curve.interpolation = *in == "step" ? AnimInterpolation::Step : AnimInterpolation::Linear;
    }

    auto keys = j.find("keys");
    if (keys == j.end() || !keys->is_array() || keys->empty())
      return Fail(Join(at, "keys"), "expected a non-empty array of keys");
    for (size_t i = 0; i < keys->size(); ++i) {
      const nlohmann::json& kj = (*keys)[i];
      const std::string kat = Index(Join(at, "keys"), i);
      if (!kj.is_object()) return Fail(kat, "expected {\"time\": t, \"value\": v}");
      if (!OnlyKeys(kj, kat, {"time", "value"})) return false;
      AnimKey key;
      auto t = kj.find("time");
      if (t == kj.end()) return Fail(Join(kat, "time"), "a key needs a time");
      if (!Number(*t, Join(kat, "time"), key.time)) return false;
      // Keys need not cover the whole clip: a first key after 0 or a last key before the end is
      // accepted.
      if (key.time < 0.0f || key.time > length)
        return Fail(Join(kat, "time"), "expected a time within the clip's length");
      // Equal times are refused as well, so the gap between neighbouring keys is always above
      // zero. Times 0, 0.2, 0.2 fail at keys[2].
      if (!curve.keys.empty() && key.time <= curve.keys.back().time)
        return Fail(Join(kat, "time"), "key times must rise strictly");
      auto v = kj.find("value");
      if (v == kj.end()) return Fail(Join(kat, "value"), "a key needs a value");
      if (!ParseValue(*v, Join(kat, "value"), curve.property, key)) return false;
      curve.keys.push_back(key);
    }
    return true;
  }

  // Packs the value into the four floats of key.value from slot 0 up. Slots a property does not
  // use keep their 0, so a position of [1, 2] is stored as 1, 2, 0, 0.
  bool ParseValue(const nlohmann::json& v, const std::string& at, AnimProperty property,
                  AnimKey& key) {
    // Supplied because ReadField asks for a context. Only the color case passes its error text on,
    // as colors can be written in several ways.
    FieldContext ctx;
    switch (property) {
      case AnimProperty::Position:
      case AnimProperty::Scale: {
        Vec2 p;
        if (!ReadField(v, p, ctx) || !std::isfinite(p.x) || !std::isfinite(p.y))
          return Fail(at, "expected [x, y]");
        key.value[0] = p.x;
        key.value[1] = p.y;
        return true;
      }
      case AnimProperty::Rotation:
        return Number(v, at, key.value[0]);
      case AnimProperty::Color: {
        Color col;
        if (!ReadField(v, col, ctx)) return Fail(at, ctx.error);
        key.value[0] = col.r;
        key.value[1] = col.g;
        key.value[2] = col.b;
        key.value[3] = col.a;
        return true;
      }
      case AnimProperty::SpriteFrame:
        // A float represents every integer up to 1 << 24 (16777216) exactly, so the cast below
        // cannot shift a frame index. A number written as 2.0 is refused, since it is not a JSON
        // integer.
        if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > (1 << 24))
          return Fail(at, "expected a frame index, an integer from 0");
        key.value[0] = static_cast<float>(v.get<long long>());
        return true;
      case AnimProperty::Active:
      case AnimProperty::Enabled:
        if (!v.is_boolean()) return Fail(at, "expected true or false");
        key.value[0] = v.get<bool>() ? 1.0f : 0.0f;
        return true;
    }
    // Reached only if property holds a value that has no case above; a new AnimProperty needs its
    // own case there.
    return Fail(at, "unsupported property");
  }

  // Relies on Parse having already checked that j is an object and having stored the state's name,
  // which is why neither is handled here.
  bool ParseState(const nlohmann::json& j, const std::string& at, const AnimatorController& c,
                  AnimStateDef& state) {
    if (!OnlyKeys(j, at, {"name", "clip", "speed", "transitions"})) return false;
    if (auto clip = j.find("clip"); clip != j.end()) {
      if (!clip->is_string()) return Fail(Join(at, "clip"), "expected a clip name");
      // state.clip starts at -1 and changes only on a match, so the check after the loop detects
      // an unknown name. Without a "clip" key it stays -1, which is a valid state with no clip.
      for (size_t k = 0; k < c.clips.size(); ++k)
        if (c.clips[k].name == clip->get<std::string>()) state.clip = static_cast<int>(k);
      if (state.clip < 0)
        return Fail(Join(at, "clip"), "no clip \"" + clip->get<std::string>() + "\"");
    }
    if (auto speed = j.find("speed"); speed != j.end()) {
      if (!Number(*speed, Join(at, "speed"), state.speed)) return false;
      // Zero is accepted; only negative speeds are refused.
      if (state.speed < 0.0f) return Fail(Join(at, "speed"), "expected a speed of 0 or more");
    }
    if (auto tr = j.find("transitions"); tr != j.end()) {
      if (!tr->is_array()) return Fail(Join(at, "transitions"), "expected an array");
      for (size_t i = 0; i < tr->size(); ++i) {
        AnimTransitionDef t;
        if (!ParseTransition((*tr)[i], Index(Join(at, "transitions"), i), c, false, t))
          return false;
        state.transitions.push_back(std::move(t));
      }
    }
    return true;
  }

  // Used for both kinds of transition. It needs c.states to hold every name and c.parameters to be
  // complete, because it keeps indices into both.
  bool ParseTransition(const nlohmann::json& j, const std::string& at, const AnimatorController& c,
                       bool anyState, AnimTransitionDef& t) {
    t.where = at;
    if (!j.is_object()) return Fail(at, "expected an object");
    if (!OnlyKeys(j, at, {"to", "exitTime", "conditions"})) return false;
    auto to = j.find("to");
    if (to == j.end() || !to->is_string()) return Fail(Join(at, "to"), "expected a state name");
    t.target = c.FindState(to->get<std::string>());
    if (t.target < 0) return Fail(Join(at, "to"), "no state \"" + to->get<std::string>() + "\"");
    if (auto exit = j.find("exitTime"); exit != j.end()) {
      if (anyState) return Fail(Join(at, "exitTime"), "any-state transitions take no exit time");
      if (!Number(*exit, Join(at, "exitTime"), t.exitTime)) return false;
      // There is no upper limit, so an exit time of 2.5 is accepted.
      if (t.exitTime < 0.0f)
        return Fail(Join(at, "exitTime"), "expected an exit time of 0 or more");
      // The flag keeps an explicit exit time of 0 apart from no exit time at all, as t.exitTime is
      // 0 in both cases.
      t.hasExitTime = true;
    }
    if (auto conds = j.find("conditions"); conds != j.end()) {
      if (!conds->is_array()) return Fail(Join(at, "conditions"), "expected an array");
      for (size_t i = 0; i < conds->size(); ++i) {
        AnimConditionDef cond;
        if (!ParseCondition((*conds)[i], Index(Join(at, "conditions"), i), c, cond)) return false;
        t.conditions.push_back(cond);
      }
    }
    // An empty conditions array counts the same as none. An any-state transition cannot have
    // hasExitTime set at this point, so for it this check comes down to needing at least one
    // condition.
    if (t.conditions.empty() && !t.hasExitTime)
      return Fail(Join(at, "conditions"), anyState
                                              ? "an any-state transition needs conditions"
                                              : "a transition needs conditions or an exit time");
    return true;
  }

  bool ParseCondition(const nlohmann::json& j, const std::string& at, const AnimatorController& c,
                      AnimConditionDef& cond) {
    if (!j.is_object()) return Fail(at, "expected an object");
    if (!OnlyKeys(j, at, {"parameter", "mode", "threshold"})) return false;
    auto p = j.find("parameter");
    if (p == j.end() || !p->is_string())
      return Fail(Join(at, "parameter"), "expected a parameter name");
    cond.parameter = c.FindParameter(p->get<std::string>());
    if (cond.parameter < 0)
      return Fail(Join(at, "parameter"), "no parameter \"" + p->get<std::string>() + "\"");
    const AnimParamType type = c.parameters[static_cast<size_t>(cond.parameter)].type;
    auto mode = j.find("mode");
    // A missing or non-string mode becomes "", which matches no branch and so gets the same error
    // as a misspelt one. The comparison is case-sensitive: "greater" is refused.
    const std::string m = mode != j.end() && mode->is_string() ? mode->get<std::string>() : "";
    if (m == "Greater")
      cond.mode = AnimConditionMode::Greater;
    else if (m == "Less")
      cond.mode = AnimConditionMode::Less;
    else if (m == "True")
      cond.mode = AnimConditionMode::True;
    else if (m == "False")
      cond.mode = AnimConditionMode::False;
    else
      return Fail(Join(at, "mode"), "expected Greater, Less, True or False");
    const bool numeric =
        cond.mode == AnimConditionMode::Greater || cond.mode == AnimConditionMode::Less;
    // The mode must suit the parameter's type. Greater on a bool gives true != false and fails
    // with the first message; True on a float gives false != true and fails with the second.
    if (numeric != (type == AnimParamType::Float))
      return Fail(Join(at, "mode"), numeric ? "Greater and Less compare a float parameter"
                                            : "True and False test a bool parameter");
    auto th = j.find("threshold");
    if (numeric) {
      if (th == j.end()) return Fail(Join(at, "threshold"), "Greater and Less need a threshold");
      if (!Number(*th, Join(at, "threshold"), cond.threshold)) return false;
    } else if (th != j.end()) {
      // Reported instead of ignored, since a threshold here suggests that the wrong mode was
      // written.
      return Fail(Join(at, "threshold"), "a bool condition takes no threshold");
    }
    return true;
  }
};

}  // namespace

// Exactly one of the two results is meaningful: a controller with error cleared, or null with
// error set. Returning it as const keeps the indices stored inside it valid for everyone who
// shares it.
std::shared_ptr<const AnimatorController> ParseAnimatorController(const nlohmann::json& j,
                                                                  std::string& error) {
  Reader reader;
  auto c = std::make_shared<AnimatorController>();
  if (!reader.Parse(j, *c)) {
    error = reader.error;
    return nullptr;
  }
  error.clear();
  return c;
}

// Stops at the first problem, taking each clip in turn with its curves before its events. Clips
// are checked even if no state uses them.
std::string CheckControllerBindings(GameObject& self, const AnimatorController& controller) {
  const ComponentRegistry& registry = self.scene().registry();
  for (const AnimClipDef& clip : controller.clips) {
    for (const AnimCurveDef& curve : clip.curves) {
      // The resolved target is discarded; only the error text matters in this check.
      ResolvedCurveTarget target;
      std::string err = ResolveCurveTarget(self, curve, target);
      if (!err.empty()) return curve.where + ": " + err;
    }
    for (const AnimEventDef& ev : clip.events) {
      bool taken = false;
      std::string why;
      for (const auto& c : self.components()) {
        // Components without a registered type, or without this operation, are passed over and do
        // not count as a refusal.
        if (c->type() == nullptr || c->type()->FindOperation(ev.operation) == nullptr) continue;
        why = registry.CheckCall(*c->type(), ev.operation, ev.arg);
        // One component that accepts the call is enough. If another has the operation but rejects
        // the argument, why ends up holding text, yet taken stays true and the text is not used.
        if (why.empty()) taken = true;
      }
      // An empty why means that no component had the operation at all; otherwise it holds the
      // refusal from the last component that had it.
      if (!taken)
        return ev.where + ".operation: " +
               (why.empty() ? "no component on " + self.name() + " has \"" + ev.operation + "\""
                            : why);
    }
  }
  return {};
}

}  // namespace upward
