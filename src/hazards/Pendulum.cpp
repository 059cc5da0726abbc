/*
 * Keeps a swinging body from dying down: on each unpaused frame Push raises a slow outward spin
 * near rest to a minimum, and physics does the rest. Start gives the first angular velocity, which
 * matters because Push leaves a body exactly at rest alone. QuaternionZ puts the rotation into the
 * units of the push limits, while CycleLength estimates the period from geometry and gravity.
 */
#include "hazards/Pendulum.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/Scene.h"
#include "world/PlayScreens.h"

namespace upward {

void Pendulum::Start() {
  screens_ = scene().Service<PlayScreens>();
  rb = gameObject().GetComponent<Rigidbody2D>();
  if (rb == nullptr) {
    Log("Pendulum ", gameObject().Path(), ": no Rigidbody2D, nothing swings");
    return;
  }
  if (!std::isfinite(velocityOffset)) {
    Log("Pendulum ", gameObject().Path(), ": velocityOffset ", velocityOffset,
        " is not a number, using 0");
    velocityOffset = 0.0f;
  }
  rb->SetAngularVelocity(velocityOffset);
}

void Pendulum::Update() {
  if (screens_ != nullptr && screens_->IsGamePaused()) return;
  Push();
}

float Pendulum::QuaternionZ() const {
  double degrees = std::remainder(static_cast<double>(transform().rotation()), 360.0);
  // The remainder can be exactly -180, as for 540 degrees; it is moved to 180 so that a half turn
  // gives 1 and not -1.
  if (degrees <= -180.0) degrees += 360.0;
  // Dividing by 360 instead of 180 halves the angle: 60 degrees gives sin(30) = 0.5, and a limit
  // of 0.2 is about 23 degrees.
  return static_cast<float>(std::sin(degrees * std::numbers::pi / 360.0));
}

void Pendulum::Push() {
  if (rb == nullptr) return;
  const float q = QuaternionZ();
  const float w = rb->angularVelocity();
  // Strict on every side: exactly at rest, at an edge or at the threshold nothing changes, and
  // on the way back towards rest the swing is left to gravity.
  if (q > 0.0f && q < rightPush && w > 0.0f && w < velocityThreshold) {
    rb->SetAngularVelocity(velocityThreshold);
    return;
  }
  if (q < 0.0f && q > leftPush && w < 0.0f && w > -velocityThreshold)
    rb->SetAngularVelocity(-velocityThreshold);
}

float Pendulum::CycleLength() const {
  std::vector<CircleCollider2D*> bobs;
  gameObject().GetComponentsInChildren<CircleCollider2D>(bobs, true);
  const Vec2 pivot = transform().position();
  float arm = 0.0f, radius = 0.0f;
  for (const CircleCollider2D* bob : bobs) {
    const Vec2 d = bob->transform().position() - pivot;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // The circle farthest from the pivot is taken as the bob; one centred on the pivot leaves the
    // arm at 0.
    if (length > arm) {
      arm = length;
      radius = bob->radius;
    }
  }
  const PhysicsWorld* world = scene().GetSystem<PhysicsWorld>();
  const Vec2 g = world != nullptr ? world->gravity() : Vec2{0.0f, -9.81f};
  const Rigidbody2D* body = rb != nullptr ? rb : gameObject().GetComponent<Rigidbody2D>();
  const float pull =
      std::sqrt(g.x * g.x + g.y * g.y) * (body != nullptr ? std::abs(body->gravityScale) : 1.0f);
  if (!(arm > 0.0f) || !(pull > 0.0f)) return 0.0f;
  // A disc on an arm: its moment about the pivot over its weight's.
  const double moment = 0.5 * radius * radius + static_cast<double>(arm) * arm;
  // For an arm of 2, a radius of 1 and a pull of 9.81 the moment is 4.5, giving about 3.0 seconds.
  return static_cast<float>(2.0 * std::numbers::pi * std::sqrt(moment / (pull * arm)));
}

}  // namespace upward
