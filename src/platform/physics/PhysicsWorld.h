#pragma once
// The 2D physics of a scene: owns the Box2D world, keeps it in step with the scene's bodies,
// colliders and hinges, steps it once per fixed step and then calls the contact hooks.
//
// Contact hooks. Box2D's callbacks only record; after Step() the recorded begins and ends are
// dispatched in the order they happened:
//   - a collider starting/stopping to overlap a trigger: OnTriggerEnter2D(other) /
//     OnTriggerExit2D(other) on both sides;
//   - two solid colliders starting to touch: OnCollisionEnter2D(collision) on both sides.
// A side's hooks go to every live component on the collider's object and, when the collider
// sits on a child of its body, also to every live component on the body's object.
// Removing a collider (disabling it, deactivating or destroying its object, or its body) ends
// its contacts at once; those exits are dispatched after the next step, once each, to both
// sides. For them the removed side's components are called while enabled even though their
// object may just have been deactivated, since that is their only word that the contact ended;
// a destroyed side is not called, and nobody is told of a contact with a destroyed collider.
// A hook may deactivate objects, disable colliders or change velocities: a contact whose
// collider was removed before its begin was dispatched is dropped together with its end (so a
// pickup that hides itself in its first enter hears no second one); a side that removes itself
// in its enter hook still lets the other side hear the enter, and both then hear the exit.
// Contacts need at least one dynamic body, as in Box2D (kinematic or static pairs never meet).
// Exits wait for the next step while the game is paused (no steps run at time scale 0).
#include <memory>
#include <optional>
#include <vector>

#include "platform/EngineSystem.h"
#include "platform/Math.h"

namespace upward {

class Collider2D;
class Component;
class HingeJoint2D;
class Rigidbody2D;
class Scene;

// The first collider a ray meets.
struct RaycastHit2D {
  Collider2D* collider = nullptr;
  // Where the ray enters the shape.
  Vec2 point{};
  // The shape's outward normal there.
  Vec2 normal{};
  // Distance from the ray's origin to point.
  float distance = 0.0f;
};

// How a collider looks in the debug view.
enum class ColliderState : int { Solid, Trigger, Disabled };

// One collider's world outline for a debug drawing: a polygon (a box's four corners,
// counter-clockwise) or a circle.
struct ColliderOutline {
  const Collider2D* collider = nullptr;
  ColliderState state = ColliderState::Solid;
  bool isCircle = false;
  std::vector<Vec2> points;  // box corners
  Vec2 center{};             // circle centre
  float radius = 0.0f;       // circle radius
};

class PhysicsWorld final : public EngineSystem {
 public:
  // Gravity is (0, -9.81) world units per second squared.
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The world found through a component's scene, or null (logged once per scene) when the
  // scene has none; physics components then do nothing.
  static PhysicsWorld* Of(const Component& component);

  Vec2 gravity() const;
  void SetGravity(Vec2 g);

  // Notes which kinematic bodies were moved between frames, to spread that move over the frame.
  void BeginFrame(Scene& scene) override;
  // One step: brings the world up to date with the scene, steps it, writes dynamic poses back
  // and dispatches the contacts of the step.
  void PhysicsStep(Scene& scene, float dt) override;

  // The first collider (in world order) that contains point; triggers only when asked.
  Collider2D* OverlapPoint(Vec2 point, bool includeTriggers = true);
  // Every collider that contains point.
  std::vector<Collider2D*> OverlapPointAll(Vec2 point, bool includeTriggers = true);
  // The first collider overlapping a box of size centred at center, rotated by angle degrees.
  Collider2D* OverlapBox(Vec2 center, Vec2 size, float angleDegrees = 0.0f,
                         bool includeTriggers = true);
  // Every collider overlapping that box.
  std::vector<Collider2D*> OverlapBoxAll(Vec2 center, Vec2 size, float angleDegrees = 0.0f,
                                         bool includeTriggers = true);
  // The nearest collider along a ray from origin in direction (any length) up to distance.
  std::optional<RaycastHit2D> Raycast(Vec2 origin, Vec2 direction, float distance,
                                      bool includeTriggers = true);

  // Every collider of scene (disabled and inactive ones included) as a world outline with its
  // state, for a debug drawing.
  static std::vector<ColliderOutline> DebugOutlines(const Scene& scene);

  // Counts for tests and benchmarks.
  int bodyCount() const;
  int contactCount() const;

 private:
  friend class Rigidbody2D;
  friend class Collider2D;
  friend class HingeJoint2D;
  struct Impl;

  void AddBody(Rigidbody2D& rb);
  void RemoveBody(Rigidbody2D& rb);
  void AddCollider(Collider2D& c);
  void RemoveCollider(Collider2D& c);
  void AddHinge(HingeJoint2D& h);
  void RemoveHinge(HingeJoint2D& h);

  std::unique_ptr<Impl> impl_;
};

}  // namespace upward
