/*
 * Gives a body's motion to the rest of the program, enters and leaves the physics world as the
 * component is enabled and disabled, and reads body types from JSON. Without a Box2D body,
 * velocities and forces are kept in pending fields; with one, calls go straight to it. Angular
 * velocity is degrees per second for callers but radians in both the pending field and Box2D.
 */
#include "platform/physics/Rigidbody2D.h"

#include <box2d/box2d.h>

#include "platform/physics/PhysicsWorld.h"

namespace upward {

Vec2 Rigidbody2D::velocity() const {
  if (body_ == nullptr) return pendingVelocity_;
  const b2Vec2 v = body_->GetLinearVelocity();
  return {v.x, v.y};
}

void Rigidbody2D::SetVelocity(Vec2 v) {
  // A frozen axis has no speed, so what is read back is what the body will do.
  if (freezePositionX) v.x = 0.0f;
  if (freezePositionY) v.y = 0.0f;
  if (body_ == nullptr) {
    pendingVelocity_ = v;
    return;
  }
  body_->SetLinearVelocity({v.x, v.y});
  // Box2D's setter wakes a body only for a nonzero velocity; this wakes it for zero too.
  if (body_->GetType() != b2_staticBody) body_->SetAwake(true);
}

float Rigidbody2D::angularVelocity() const {
  return (body_ == nullptr ? pendingAngularVelocity_ : body_->GetAngularVelocity()) * RAD_TO_DEG;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
  const float w = freezeRotation ? 0.0f : degreesPerSecond * DEG_TO_RAD;
  if (body_ == nullptr) {
    pendingAngularVelocity_ = w;
    return;
  }
  body_->SetAngularVelocity(w);
  if (body_->GetType() != b2_staticBody) body_->SetAwake(true);
}

void Rigidbody2D::AddForce(Vec2 force) {
  if (body_ == nullptr) {
    // Forces add up where velocities replace: two calls with (1, 0) leave (2, 0) pending.
    pendingForce_ += force;
    return;
  }
  // Box2D ignores this for bodies that aren't dynamic.
  body_->ApplyForceToCenter({force.x, force.y}, true);
}

void Rigidbody2D::WakeUp() {
  if (body_ != nullptr && body_->GetType() != b2_staticBody) body_->SetAwake(true);
}

void Rigidbody2D::OnEnable() {
  world_ = PhysicsWorld::Of(*this);
  if (world_ != nullptr) world_->AddBody(*this);
}

void Rigidbody2D::OnDisable() {
  if (world_ != nullptr) world_->RemoveBody(*this);
}

bool FieldCodec<RigidbodyType2D>::Read(const nlohmann::json& j, RigidbodyType2D& out,
                                       FieldContext& ctx) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if (s == "Dynamic")
      out = RigidbodyType2D::Dynamic;
    else if (s == "Kinematic")
      out = RigidbodyType2D::Kinematic;
    else if (s == "Static")
      out = RigidbodyType2D::Static;
    else {
      ctx.error = "expected \"Dynamic\", \"Kinematic\" or \"Static\", not \"" + s + "\"";
      return false;
    }
    return true;
  }
  if (j.is_number_integer()) {
    const auto v = j.get<long long>();
    // Checked before the cast, so 3 or -1 reaches the error below and leaves out unchanged; 2.0
    // isn't an integer in JSON and fails too.
    if (v >= 0 && v <= 2) {
      out = static_cast<RigidbodyType2D>(v);
      return true;
    }
  }
  ctx.error = "expected a body type: \"Dynamic\", \"Kinematic\", \"Static\" or 0 to 2";
  return false;
}

}  // namespace upward
