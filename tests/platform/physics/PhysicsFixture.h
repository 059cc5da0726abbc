#pragma once
// A headless scene with a physics world, and probes that count what the contact hooks report.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/Collision2D.h"
#include "platform/physics/HingeJoint2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"
#include "support/TestScene.h"

namespace upward::test {

// Counts contact hooks on its object and can act inside them.
class ContactProbe : public Component {
 public:
  int enters = 0;
  int exits = 0;
  int collisions = 0;
  std::vector<std::string> log;  // "enter Other", "exit Other", "hit Other"
  Collision2D lastCollision{};
  std::function<void(Collider2D&)> onEnter;
  std::function<void(const Collision2D&)> onCollision;

  void OnTriggerEnter2D(Collider2D& other) override {
    ++enters;
    log.push_back("enter " + other.gameObject().name());
    if (onEnter) onEnter(other);
  }
  void OnTriggerExit2D(Collider2D& other) override {
    ++exits;
    log.push_back("exit " + other.gameObject().name());
  }
  void OnCollisionEnter2D(const Collision2D& c) override {
    ++collisions;
    lastCollision = c;
    log.push_back("hit " + c.gameObject->name());
    if (onCollision) onCollision(c);
  }
};

// Records its object's world position at every physics step (before the step runs, so entry k
// is the pose after k steps).
class StepProbe : public Component {
 public:
  std::vector<Vec2> positions;
  std::vector<float> rotations;
  void FixedUpdate() override {
    positions.push_back(transform().position());
    rotations.push_back(transform().rotation());
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest() : physics(&world.scene->AddSystem(std::make_unique<PhysicsWorld>())) {}

  Scene& scene() { return *world.scene; }

  // An object at a position relative to its parent (the world for a root).
  GameObject& Object(const std::string& name, Vec2 pos, GameObject* parent = nullptr) {
    GameObject& o = scene().CreateObject(name, parent);
    o.transform().SetLocalPosition(pos);
    return o;
  }
  Rigidbody2D& Body(GameObject& o, float gravityScale = 1.0f,
                    RigidbodyType2D type = RigidbodyType2D::Dynamic) {
    auto& rb = o.AddComponent<Rigidbody2D>();
    rb.gravityScale = gravityScale;
    rb.bodyType = type;
    return rb;
  }
  BoxCollider2D& Box(GameObject& o, Vec2 size, bool trigger = false) {
    auto& c = o.AddComponent<BoxCollider2D>();
    c.size = size;
    c.isTrigger = trigger;
    return c;
  }
  CircleCollider2D& Circle(GameObject& o, float radius, bool trigger = false) {
    auto& c = o.AddComponent<CircleCollider2D>();
    c.radius = radius;
    c.isTrigger = trigger;
    return c;
  }
  // Runs whole frames until at least n more physics steps have run.
  void Steps(int n) {
    const auto end = scene().time().physicsStepCount + static_cast<std::uint64_t>(n);
    while (scene().time().physicsStepCount < end) world.engine->RunFrame();
  }

  TestWorld world;
  PhysicsWorld* physics;
};

}  // namespace upward::test
