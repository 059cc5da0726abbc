#pragma once
// Inside the physics world: the Box2D world, the lists of registered components and the contact
// record. Only the physics sources include this; Box2D stays out of the public headers.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <box2d/box2d.h>

#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/HingeJoint2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"

namespace upward {

inline b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 FromB2(b2Vec2 v) { return {v.x, v.y}; }

// A begin or end of a fixture pair, as Box2D reported it.
struct ContactEvent {
  bool begin = false;
  bool sensor = false;
  bool removal = false;  // ended because a collider or body left the world, not by moving apart
  Ref<Collider2D> a, b;
  std::uint64_t serialA = 0, serialB = 0;
  Ref<GameObject> bodyObjectA, bodyObjectB;  // a carrying body's object, when not the collider's
  int pointCount = 0;
  b2Vec2 points[b2_maxManifoldPoints]{};
  float separations[b2_maxManifoldPoints]{};
  b2Vec2 normal{};  // from A towards B
  b2Vec2 velocityA{}, velocityB{};
};

// Which sides of an overlapping trigger pair have heard its enter.
struct ContactKey {
  std::uint64_t a = 0, b = 0;
  bool operator==(const ContactKey&) const = default;
};
struct ContactKeyHash {
  size_t operator()(const ContactKey& k) const {
    return std::hash<std::uint64_t>()(k.a * 0x9E3779B97F4A7C15ull ^ k.b);
  }
};

struct PhysicsWorld::Impl final : public b2ContactListener, public b2DestructionListener {
  Impl();

  b2World world;
  b2Body* ground = nullptr;  // the fixed body that world-anchored hinges hold on to
  std::vector<Rigidbody2D*> bodies;
  std::vector<Collider2D*> colliders;
  std::vector<HingeJoint2D*> hinges;
  bool ownersDirty = true;
  bool adopted = false;
  bool inStep = false;
  bool dispatching = false;
  std::uint64_t nextSerial = 1;
  std::vector<ContactEvent> events;
  // Trigger pairs whose enter went out: bit 1 side A heard it, bit 2 side B.
  std::unordered_map<ContactKey, std::uint8_t, ContactKeyHash> openTriggers;

  // Box2D callbacks: record only.
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;
  void SayGoodbye(b2Joint* joint) override;
  void SayGoodbye(b2Fixture* /*fixture*/) override {}

  // Bringing the world up to date with the scene; forStep also drives kinematic bodies to their
  // animated transforms (reaching one moved between frames within driveTime, the frame's game
  // time) and zeroes frozen velocities.
  void Sync(float dt, bool forStep, float driveTime = 0.0f);
  void SyncBody(Rigidbody2D& rb, float dt, bool forStep, float driveTime);
  void PostStep(Rigidbody2D& rb, float dt);
  void SyncCollider(Collider2D& c);
  void SyncHinge(HingeJoint2D& h);
  void ApplyMass(Rigidbody2D& rb);
  Rigidbody2D* FindOwner(const Collider2D& c) const;
  void CreateFixture(Collider2D& c, const ColliderShape2D& shape);
  void Reshape(Collider2D& c, const ColliderShape2D& shape);
  void DestroyFixture(Collider2D& c);
  void DestroyBody(Rigidbody2D& rb);
  void WakeAround(const b2AABB& box);
  // The collider's shape in its body's frame; false when nothing it depends on has changed.
  bool BodyFrameShape(Collider2D& c, ColliderShape2D& out) const;

  // Calls the recorded contacts' hooks, including those recorded by the hooks themselves.
  void Dispatch();
  static ContactEvent Record(b2Contact* contact, bool begin);
  static bool InWorldAs(const Collider2D* c, std::uint64_t serial) {
    return c != nullptr && c->IsInWorld() && c->serial_ == serial;
  }
  // Removes list[index] keeping the order, and renumbers those after it.
  template <class T>
  static void EraseAt(std::vector<T*>& list, int& index) {
    if (index < 0) return;
    list.erase(list.begin() + index);
    for (size_t i = static_cast<size_t>(index); i < list.size(); ++i)
      list[i]->index_ = static_cast<int>(i);
    index = -1;
  }
};

}  // namespace upward
