/*
 * Runs a state machine over keyframed clips. Setters store parameter values; Advance then takes
 * the ready transitions, plays the clip in pieces that end on exit points, fires the events passed
 * and writes one pose at the end. The state, the values and the bound targets are all indexed by
 * the description in active_, so Sync has to run before they are used with a new one. Event
 * handlers may restart or disable this component, so playback compares restarts_ after each call
 * and gives up when it has changed.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/anim/AnimationSystem.h"

namespace upward {
namespace {

// Normalised-time slack for reaching an exit point that playback stepped to exactly.
constexpr double EXIT_EPSILON = 1e-6;
// Clip-time slack for an event lying on the boundary between two frames.
constexpr double EVENT_EPSILON = 1e-9;
// A description whose transitions chain without end (A to B to A, all ready at once) must not
// hang the frame: after this many moves in one frame the animator waits for the next.
constexpr int MAX_MOVES_PER_FRAME = 16;
// Loops of a very short clip played within one frame, after which the rest of the frame's time
// is played without events.
constexpr int MAX_LOOPS_PER_STEP = 256;

float Lerp(float a, float b, float f) { return a + (b - a) * f; }

// The key values at clip time t (t within the clip).
void Sample(const AnimCurveDef& curve, double t, float out[4]) {
  const auto& keys = curve.keys;
  // Finds the first key later than t, so keys must be sorted by time and not empty. With keys at
  // 0, 0.5 and 1, t = 0.5 gives a at 0.5, b at 1 and f = 0. Since a.time <= t < b.time, the
  // division below is never by zero, even with two keys at the same time.
  auto next = std::upper_bound(keys.begin(), keys.end(), t,
                               [](double v, const AnimKey& k) { return v < k.time; });
  if (next == keys.begin()) {
    std::copy(std::begin(keys.front().value), std::end(keys.front().value), out);
    return;
  }
  const AnimKey& a = *(next - 1);
  if (next == keys.end() || curve.interpolation == AnimInterpolation::Step) {
    std::copy(std::begin(a.value), std::end(a.value), out);
    return;
  }
  const AnimKey& b = *next;
  const float f = static_cast<float>((t - a.time) / (b.time - a.time));
  for (int i = 0; i < 4; ++i) out[i] = Lerp(a.value[i], b.value[i], f);
}

}  // namespace

std::string Animator::SetController(const nlohmann::json& description) {
  std::string error;
  auto def = ParseAnimatorController(description, error);
  // A description that fails to parse leaves the present one playing.
  if (!def) return "controller." + error;
  SetController(std::move(def));
  return {};
}

void Animator::SetController(std::shared_ptr<const AnimatorController> description) {
  controller.def = std::move(description);
  Sync();
}

void Animator::Sync() {
  const AnimatorController* def = controller.def.get();
  // Compares identity, not contents: giving the same object again keeps the state and the
  // parameter values.
  if (def == active_) return;
  active_ = def;
  values_.clear();
  if (def != nullptr)
    for (const AnimParameterDef& p : def->parameters) values_.push_back(p.defaultValue);
  // The targets are laid out by the old description's clips and curves, so the next Advance must
  // bind again.
  bound_ = false;
  targets_.clear();
  Restart();
}

void Animator::Restart() {
  ++restarts_;
  Enter(active_ != nullptr ? active_->defaultState : -1);
}

// Shared by transitions and outside restarts. It leaves restarts_ alone, so a transition taken
// inside Advance is not mistaken for a restart from outside.
void Animator::Enter(int state) {
  state_ = state;
  time_ = 0.0;
  fresh_ = true;
  posePending_ = true;
}

void Animator::OnEnable() {
  Sync();
  // Needed besides Sync, which does nothing when the description is unchanged since the last
  // activation.
  Restart();
  if (system_ == nullptr) {
    if (auto* system = scene().GetSystem<AnimationSystem>()) {
      system->Add(*this);
    } else {
      WarnOnce("#system", "the scene has no AnimationSystem; nothing animates");
    }
  }
}

void Animator::OnDisable() {
  if (system_ != nullptr) system_->Remove(*this);
  // Lets an event call in progress see that it was interrupted, even if the handler enables the
  // animator again before returning.
  ++restarts_;
}

void Animator::WarnOnce(const std::string& key, const std::string& message) const {
  if constexpr (LOG_ENABLED) {
    // insert reports true only the first time a key is seen. The set is not cleared when the
    // description changes, so a warning stays silent for the life of the component.
    if (warned_.insert(key).second) Log("Animator on ", gameObject().Path(), ": ", message);
  }
}

int Animator::Parameter(std::string_view name, AnimParamType type) const {
  // Looks in the field rather than in active_, so the const getters work before Sync. The index
  // fits values_ only when both are the same description, which is why the setters call Sync
  // first.
  const AnimatorController* def = controller.def.get();
  const int i = def != nullptr ? def->FindParameter(name) : -1;
  if (i < 0) {
    WarnOnce(std::string(name), "no parameter \"" + std::string(name) + "\"");
    return -1;
  }
  if (def->parameters[static_cast<size_t>(i)].type != type) {
    // There are just two kinds, so a mismatch with the wanted one names the other.
    WarnOnce(std::string(name), "parameter \"" + std::string(name) + "\" is a " +
                                    (type == AnimParamType::Float ? "bool" : "float"));
    return -1;
  }
  return i;
}

void Animator::SetFloat(std::string_view name, float value) {
  Sync();
  const int i = Parameter(name, AnimParamType::Float);
  if (i < 0) return;
  // NaN compares false with everything, so it would fail Greater and Less alike. The previous
  // value stays.
  if (!std::isfinite(value)) {
    WarnOnce(std::string(name) + "#nan",
             "parameter \"" + std::string(name) + "\" given a non-finite value");
    return;
  }
  values_[static_cast<size_t>(i)] = value;
}

void Animator::SetBool(std::string_view name, bool value) {
  Sync();
  const int i = Parameter(name, AnimParamType::Bool);
  if (i >= 0) values_[static_cast<size_t>(i)] = value ? 1.0f : 0.0f;
}

float Animator::GetFloat(std::string_view name) const {
  const int i = Parameter(name, AnimParamType::Float);
  if (i < 0) return 0.0f;
  // A description the template wrote and nothing has taken up yet still has its defaults.
  if (active_ != controller.def.get())
    return controller.def->parameters[static_cast<size_t>(i)].defaultValue;
  return values_[static_cast<size_t>(i)];
}

bool Animator::GetBool(std::string_view name) const {
  const int i = Parameter(name, AnimParamType::Bool);
  if (i < 0) return false;
  if (active_ != controller.def.get())
    return controller.def->parameters[static_cast<size_t>(i)].defaultValue != 0.0f;
  return values_[static_cast<size_t>(i)] != 0.0f;
}

bool Animator::HasParameter(std::string_view name) const {
  return controller.def != nullptr && controller.def->FindParameter(name) >= 0;
}

std::string_view Animator::currentStateName() const {
  const AnimatorController* def = controller.def.get();
  if (def == nullptr) return {};
  // Before the description is taken up, the state that will play is the default one.
  const int s = active_ == def ? state_ : def->defaultState;
  if (s < 0) return {};
  return def->states[static_cast<size_t>(s)].name;
}

const AnimClipDef* Animator::clip() const {
  if (active_ == nullptr || state_ < 0) return nullptr;
  const int c = active_->states[static_cast<size_t>(state_)].clip;
  return c < 0 ? nullptr : &active_->clips[static_cast<size_t>(c)];
}

double Animator::normalizedTime() const {
  // Not wrapped for loops: 5 seconds into a clip of length 2 gives 2.5.
  const AnimClipDef* c = clip();
  // A state without a clip has nothing left to play.
  return c == nullptr ? 1.0 : time_ / c->length;
}

bool Animator::Play(std::string_view state) {
  Sync();
  const int s = active_ != nullptr ? active_->FindState(state) : -1;
  if (s < 0) {
    WarnOnce("#state:" + std::string(state), "no state \"" + std::string(state) + "\"");
    return false;
  }
  // Counted even when the named state is already playing, so a handler that calls Play ends the
  // playback step it was called from.
  ++restarts_;
  Enter(s);
  return true;
}

void Animator::Bind() {
  // Set once per description, whatever fails below. A curve whose target is missing warns and is
  // then skipped by ApplyPose; an object added later is not looked for again.
  bound_ = true;
  targets_.assign(active_->clips.size(), {});
  for (size_t c = 0; c < active_->clips.size(); ++c) {
    const AnimClipDef& clipDef = active_->clips[c];
    targets_[c].resize(clipDef.curves.size());
    for (size_t k = 0; k < clipDef.curves.size(); ++k) {
      const std::string err = ResolveCurveTarget(gameObject(), clipDef.curves[k], targets_[c][k]);
      if (!err.empty())
        WarnOnce("#curve:" + clipDef.curves[k].where,
                 "controller." + clipDef.curves[k].where + ": " + err);
    }
  }
}

bool Animator::ConditionsHold(const AnimTransitionDef& t) const {
  // All conditions must hold, and an empty list holds at once. Greater and Less are strict, so a
  // value equal to the threshold satisfies neither.
  for (const AnimConditionDef& c : t.conditions) {
    const float v = values_[static_cast<size_t>(c.parameter)];
    switch (c.mode) {
      case AnimConditionMode::Greater:
        if (!(v > c.threshold)) return false;
        break;
      case AnimConditionMode::Less:
        if (!(v < c.threshold)) return false;
        break;
      case AnimConditionMode::True:
        if (v == 0.0f) return false;
        break;
      case AnimConditionMode::False:
        if (v != 0.0f) return false;
        break;
    }
  }
  return true;
}

bool Animator::ExitReached(const AnimTransitionDef& t) const {
  const AnimClipDef* c = clip();
  const double norm = normalizedTime();
  // In these cases the point stays reached once passed. A state without a clip has a normalised
  // time of 1, so an exit time up to 1 is met immediately.
  if (c == nullptr || !c->loop || t.exitTime >= 1.0f) return norm + EXIT_EPSILON >= t.exitTime;
  // A point reached once in every loop: only while standing on it.
  const double d = norm - t.exitTime;
  const double k = std::round(d);
  return k >= 0.0 && std::abs(d - k) <= EXIT_EPSILON;
}

double Animator::NextExitPoint() const {
  const AnimClipDef* c = clip();
  double best = std::numeric_limits<double>::infinity();
  // Without forward motion no exit point is ever approached. This also keeps Advance from dividing
  // by a speed of zero.
  if (c == nullptr || active_->states[static_cast<size_t>(state_)].speed <= 0.0f) return best;
  const double norm = normalizedTime();
  for (const AnimTransitionDef& t : active_->states[static_cast<size_t>(state_)].transitions) {
    if (!t.hasExitTime || !ConditionsHold(t)) continue;
    double point = t.exitTime;
    if (c->loop && t.exitTime < 1.0f) {
      // Picks the next loop's point strictly ahead. For exit time 0.25, norm 0 gives 0.25, norm
      // 0.25 gives 1.25 and norm 2.4 gives 3.25. Returning the point just stood on would make
      // Advance take steps of no length.
      point = t.exitTime + std::max(0.0, std::floor(norm + EXIT_EPSILON - t.exitTime) + 1.0);
    } else if (norm + EXIT_EPSILON >= point) {
      continue;  // already reached: the transition waits only for its conditions
    }
    best = std::min(best, point);
  }
  return best;
}

const AnimTransitionDef* Animator::ReadyTransition() const {
  // These come before the state's own transitions, and the first match in list order wins.
  // Skipping the current state as target keeps a condition that stays true from restarting it over
  // and over. Exit times are not looked at here.
  for (const AnimTransitionDef& t : active_->anyState)
    if (t.target != state_ && ConditionsHold(t)) return &t;
  for (const AnimTransitionDef& t : active_->states[static_cast<size_t>(state_)].transitions)
    if (ConditionsHold(t) && (!t.hasExitTime || ExitReached(t))) return &t;
  return nullptr;
}

bool Animator::FireEvent(const AnimEventDef& ev, std::uint32_t restarts) {
  GameObject& self = gameObject();
  const ComponentRegistry& registry = scene().registry();
  // A handler may add components; call those that were there when the event came due.
  std::vector<Component*> receivers;
  for (const auto& c : self.components())
    if (c->type() != nullptr && c->type()->FindOperation(ev.operation) != nullptr)
      receivers.push_back(c.get());
  if (receivers.empty())
    WarnOnce("#event:" + ev.where,
             "controller." + ev.where + ": no component takes \"" + ev.operation + "\"");
  for (Component* c : receivers) {
    const std::string err = registry.Call(*c, ev.operation, ev.arg);
    if (!err.empty()) WarnOnce("#event:" + ev.where, "controller." + ev.where + ": " + err);
    // Checked after each call, so once a handler restarts or hides this animator the remaining
    // receivers are not called.
    if (restarts != restarts_ || !isActiveAndEnabled()) return false;
  }
  return true;
}

bool Animator::PlayTo(double to) {
  const double from = time_;
  const bool fresh = fresh_;
  // Stored before any event fires, so a handler sees the new time, and a restart it makes is not
  // overwritten afterwards.
  time_ = to;
  fresh_ = false;
  const AnimClipDef* c = clip();
  // Backward play moves the time but fires no events.
  if (c == nullptr || c->events.empty() || to < from) return true;
  const std::uint32_t restarts = restarts_;
  const double len = c->length;
  // Events on the frame boundary belong to the earlier frame; a state's first play takes those
  // at its very start.
  auto due = [&](double at) {
    // Playing from 0.5 to 1.0, an event at 0.5 fires only if the state was just entered. One at
    // 1.0 fires now and is left out of the next step, which starts there.
    return (fresh ? at >= from - EVENT_EPSILON : at > from + EVENT_EPSILON) &&
           at <= to + EVENT_EPSILON;
  };
  if (!c->loop) {
    for (const AnimEventDef& ev : c->events)
      if (due(ev.time) && !FireEvent(ev, restarts)) return false;
    return true;
  }
  // With length 1, playing from 0.9 to 2.1 visits loops 0 to 2. An event at 0.5 is tried at 0.5,
  // 1.5 and 2.5, and only 1.5 is due.
  const double firstLoop = std::max(0.0, std::floor((from - EVENT_EPSILON) / len));
  const double lastLoop = std::floor((to + EVENT_EPSILON) / len);
  int loops = 0;
  for (double k = firstLoop; k <= lastLoop; k += 1.0) {
    if (++loops > MAX_LOOPS_PER_STEP) break;
    for (const AnimEventDef& ev : c->events)
      if (due(k * len + ev.time) && !FireEvent(ev, restarts)) return false;
  }
  return true;
}

void Animator::Advance(float dt) {
  Sync();
  if (active_ == nullptr || state_ < 0) return;
  if (!bound_) Bind();
  // Transitions wait as well: parameters set while time stands still act at the next positive dt.
  if (dt <= 0.0f) {
    if (posePending_) ApplyPose();
    return;
  }
  const std::uint32_t restarts = restarts_;
  double remaining = dt;
  int moves = 0;
  // Each turn either takes one transition or plays one piece of the frame. The limit ends the
  // frame even when a very short loop keeps offering exit points.
  for (int guard = 0; guard < 4 * MAX_MOVES_PER_FRAME + MAX_LOOPS_PER_STEP; ++guard) {
    // Once the moves are used up, transitions and exit points are both ignored and the rest of dt
    // is played in one piece.
    if (moves < MAX_MOVES_PER_FRAME) {
      // Tested before the remaining time, so a state whose exit point falls exactly on the end of
      // the frame is left in this frame.
      if (const AnimTransitionDef* t = ReadyTransition()) {
        Enter(t->target);
        ++moves;
        continue;
      }
    }
    if (remaining <= 0.0) {
      // A state entered at the very end of the frame still gets the events at its start now.
      if (fresh_ && !PlayTo(time_)) {
        if (restarts == restarts_ && isActiveAndEnabled()) ApplyPose();
        return;
      }
      break;
    }
    const float speed = active_->states[static_cast<size_t>(state_)].speed;
    double step = remaining;
    double target = time_ + remaining * speed;
    if (moves < MAX_MOVES_PER_FRAME) {
      const double point = NextExitPoint();
      if (std::isfinite(point)) {
        const double length = clip()->length;
        // Converts the exit point from clip time to game time. With length 2, speed 2, time_ 0.5
        // and point 0.5, it is (1 - 0.5) / 2 = 0.25 s away; of 0.4 s remaining, 0.15 s is left for
        // the new state.
        const double toExit = (point * length - time_) / speed;
        if (toExit < remaining) {
          // Stand exactly on the exit point, so its events fire before the state is left.
          step = toExit;
          target = point * length;
        }
      }
    }
    if (!PlayTo(target)) {
      if (restarts == restarts_ && isActiveAndEnabled()) ApplyPose();
      return;
    }
    remaining -= step;
  }
  // The pose is written once, after all the moves, so states merely passed through within the
  // frame never write theirs.
  ApplyPose();
}

void Animator::ApplyPose() {
  // Cleared before the writes, because a hook they trigger may enter a state again and its pose
  // must stay pending.
  posePending_ = false;
  const AnimClipDef* c = clip();
  if (c == nullptr) return;
  // The position in the clip list, which targets_ follows.
  const size_t clipIndex = static_cast<size_t>(c - active_->clips.data());
  // A loop wraps, so time 5 in a clip of length 2 shows 1, and exactly 4 shows the start.
  // Otherwise the last pose is held.
  const double t = c->loop ? std::fmod(time_, static_cast<double>(c->length))
                           : std::min(time_, static_cast<double>(c->length));
  float v[4];
  for (size_t k = 0; k < c->curves.size(); ++k) {
    const AnimCurveDef& curve = c->curves[k];
    const ResolvedCurveTarget& target = targets_[clipIndex][k];
    GameObject* object = target.object.Get();
    // Never found, or gone since binding; the other curves are still written.
    if (object == nullptr) continue;
    Sample(curve, t, v);
    switch (curve.property) {
      case AnimProperty::Position:
        object->transform().SetLocalPosition({v[0], v[1]});
        break;
      case AnimProperty::Rotation:
        // Blended as a plain number, not along the shorter way round: halfway from 350 to 10 is
        // 180.
        object->transform().SetLocalRotation(v[0]);
        break;
      case AnimProperty::Scale:
        object->transform().SetLocalScale({v[0], v[1]});
        break;
      case AnimProperty::Active:
        object->SetActive(v[0] != 0.0f);
        break;
      case AnimProperty::Enabled:
        if (Component* comp = target.component.Get()) comp->SetEnabled(v[0] != 0.0f);
        break;
      case AnimProperty::SpriteFrame:
        // The interface pointer may be used only while the Ref still finds its component. The cast
        // drops the fraction, so a blended 2.9 shows frame 2.
        if (target.component.Get() != nullptr)
          target.spriteFrame->SetSpriteFrame(static_cast<int>(v[0]));
        break;
      case AnimProperty::Color:
        if (target.component.Get() != nullptr)
          target.color->SetAnimatedColor({v[0], v[1], v[2], v[3]});
        break;
    }
    // Switching a child may run hooks that restart or hide this animator; stop writing then.
    if (!isActiveAndEnabled()) return;
  }
}

}  // namespace upward
