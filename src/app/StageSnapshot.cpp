/*
 * Walks a GameObject tree into nested JSON with its numbers rounded, and compares two such trees.
 * A snapshot is built depth first, each object adding entries for just the components it has, with
 * one rounder passed down unchanged. The comparison descends both documents in step and stops at
 * the first mismatch.
 */
#include "app/StageSnapshot.h"

#include <cmath>
#include <string>

#include "hazards/HazardState.h"
#include "platform/GameObject.h"
#include "platform/anim/Animator.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/Rigidbody2D.h"

namespace upward {

namespace {

struct Rounder {
  double tolerance;
  // The tolerance is a divisor, so it must be above zero. With 0.0001, 0.12344 becomes 1234 steps,
  // or 0.1234.
  double operator()(double v) const {
    if (!std::isfinite(v)) return v;
    const double r = std::round(v / tolerance) * tolerance;
    return r == 0.0 ? 0.0 : r;  // no "-0" against "0"
  }
};

nlohmann::json ObjectState(GameObject& object, const Rounder& round) {
  nlohmann::json j;
  j["active"] = object.activeSelf();
  const Vec2 p = object.transform().position();
  j["position"] = {round(p.x), round(p.y)};
  // Whole turns drop out: 350 and -10 degrees both give -10.
  j["rotation"] = round(std::remainder(static_cast<double>(object.transform().rotation()), 360.0));
  if (const Rigidbody2D* rb = object.GetComponent<Rigidbody2D>()) {
    const Vec2 v = rb->velocity();
    j["velocity"] = {round(v.x), round(v.y)};
    j["angularVelocity"] = round(rb->angularVelocity());
  }
  if (const BoxCollider2D* box = object.GetComponent<BoxCollider2D>())
    j["colliderEnabled"] = box->enabled();
  // The callback lets a hazard embed other objects' states, rounded the same way.
  if (const HazardState* hazard = object.GetComponent<HazardState>())
    hazard->WriteState(j, {round, [&](GameObject& o) { return ObjectState(o, round); }});
  if (const Animator* a = object.GetComponent<Animator>())
    j["animation"] = {{"state", std::string(a->currentStateName())},
                      {"time", round(a->stateTime())}};
  // Children keep their order, which counts because arrays are compared index by index.
  nlohmann::json children = nlohmann::json::array();
  for (Transform* child : object.transform().children())
    children.push_back(ObjectState(child->gameObject(), round));
  if (!children.empty()) j["children"] = std::move(children);
  j["name"] = object.name();
  return j;
}

// Returns a path such as "/children/0/position/1 (1.5 against 2.0)", or "" when equal.
std::string Difference(const nlohmann::json& a, const nlohmann::json& b, const std::string& at) {
  if (a.type() != b.type()) return at;
  if (a.is_object()) {
    for (auto it = a.begin(); it != a.end(); ++it) {
      if (!b.contains(it.key())) return at + "/" + it.key();
      std::string d = Difference(*it, b[it.key()], at + "/" + it.key());
      if (!d.empty()) return d;
    }
    // The first loop can't see keys that b alone has, such as a component missing from a.
    for (auto it = b.begin(); it != b.end(); ++it)
      if (!a.contains(it.key())) return at + "/" + it.key();
    return "";
  }
  if (a.is_array()) {
    // Equal lengths keep b[i] in range below.
    if (a.size() != b.size()) return at + " (length)";
    for (size_t i = 0; i < a.size(); ++i) {
      std::string d = Difference(a[i], b[i], at + "/" + std::to_string(i));
      if (!d.empty()) return d;
    }
    return "";
  }
  return a == b ? "" : at + " (" + a.dump() + " against " + b.dump() + ")";
}

}  // namespace

nlohmann::json StageSnapshot(GameObject& stage, double tolerance) {
  return ObjectState(stage, Rounder{tolerance});
}

std::string SnapshotDifference(const nlohmann::json& a, const nlohmann::json& b) {
  return Difference(a, b, "");
}

}  // namespace upward
