/*
 * Keeps a Box2D world in step with the scene's physics components and writes simulated poses back
 * to their transforms. Components only join lists when enabled; their Box2D objects are made later
 * by Sync. A step runs Sync, the Box2D step, PostStep for each body and then Dispatch for the
 * contact hooks, while queries run Sync alone. Changes are found by comparing fields with copies
 * of what was last applied, and moves by transform version, so each write to a transform here must
 * also store the new version or it would look like an outside move.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/StdCompat.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace upward {
namespace {

constexpr int VELOCITY_ITERATIONS = 8;
constexpr int POSITION_ITERATIONS = 3;
// Colliders have no friction field, so every fixture gets this value.
constexpr float FRICTION = 0.4f;
// Shapes below this half size are degenerate for Box2D (no area, no mass).
constexpr float MIN_HALF_SIZE = 0.001f;

// Compares bits so that a NaN field equals its stored copy and is not applied again on every sync;
// 0 and -0 count as different.
bool SameBits(float a, float b) { return BitCast<std::uint32_t>(a) == BitCast<std::uint32_t>(b); }

b2BodyType ToB2(RigidbodyType2D t) {
  switch (t) {
    case RigidbodyType2D::Kinematic:
      return b2_kinematicBody;
    case RigidbodyType2D::Static:
      return b2_staticBody;
    case RigidbodyType2D::Dynamic:
      break;
  }
  return b2_dynamicBody;
}

Affine2D ScaleAffine(Vec2 s) { return {s.x, 0.0f, 0.0f, s.y, 0.0f, 0.0f}; }

Affine2D LocalAffine(const Transform& t) {
  return Affine2D::FromTRS(t.localPosition(), t.localRotation(), t.localScale());
}

struct MissingWorldNote {
  bool logged = false;
};

}  // namespace

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() {
  // Components may outlive the world in teardown; leave them pointing at nothing.
  for (Rigidbody2D* rb : impl_->bodies) {
    rb->world_ = nullptr;
    rb->body_ = nullptr;
    // The Add calls ignore a component whose index is 0 or more, so -1 lets it join another world
    // later.
    rb->index_ = -1;
  }
  for (Collider2D* c : impl_->colliders) {
    c->world_ = nullptr;
    c->fixture_ = nullptr;
    c->ownBody_ = nullptr;
    c->owner_ = nullptr;
    c->serial_ = 0;
    c->index_ = -1;
  }
  for (HingeJoint2D* h : impl_->hinges) {
    h->world_ = nullptr;
    h->joint_ = nullptr;
    h->index_ = -1;
  }
}

// A null result leaves the component unregistered. If a world is added to the scene afterwards,
// its first PhysicsStep picks the component up.
PhysicsWorld* PhysicsWorld::Of(const Component& component) {
  Scene& scene = component.scene();
  PhysicsWorld* world = scene.GetSystem<PhysicsWorld>();
  if (world == nullptr) {
    auto& note = scene.ClassState<MissingWorldNote>();
    if (!note.logged) {
      note.logged = true;
      Log("physics: the scene has no PhysicsWorld; ", component.typeName(), " on ",
          component.gameObject().Path(), " and the other physics components do nothing");
    }
  }
  return world;
}

Vec2 PhysicsWorld::gravity() const { return FromB2(impl_->world.GetGravity()); }

// Sleeping bodies are not integrated, so without the wake they would ignore the new gravity.
void PhysicsWorld::SetGravity(Vec2 g) {
  impl_->world.SetGravity(ToB2(g));
  for (Rigidbody2D* rb : impl_->bodies)
    if (rb->body_ != nullptr) rb->body_->SetAwake(true);
}

// Counts Box2D bodies, including the ground body and the static body of each collider without an
// owner, so an empty world reports 1.
int PhysicsWorld::bodyCount() const { return impl_->world.GetBodyCount(); }
int PhysicsWorld::contactCount() const { return impl_->world.GetContactCount(); }

void PhysicsWorld::PhysicsStep(Scene& scene, float dt) {
  Impl& w = *impl_;
  if (!w.adopted) {
    // Components that went live before the world was added to the scene join it now.
    w.adopted = true;
    // Bodies, colliders and hinges only join the lists here. This runs before the dt check, so
    // even a step of zero length adopts them.
    for (Rigidbody2D* rb : scene.FindComponents<Rigidbody2D>())
      if (rb->isActiveAndEnabled() && rb->world_ == nullptr) AddBody(*rb);
    for (Collider2D* c : scene.FindComponents<Collider2D>())
      if (c->isActiveAndEnabled() && c->world_ == nullptr) AddCollider(*c);
    for (HingeJoint2D* h : scene.FindComponents<HingeJoint2D>())
      if (h->isActiveAndEnabled() && h->world_ == nullptr) AddHinge(*h);
  }
  // Written as a negation so that NaN is turned away as well.
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;
  // With a step of 0.02 s in a frame of 0.05 s, a kinematic move made between frames is spread
  // over 0.05 s.
  w.Sync(dt, true, std::max(dt, scene.time().deltaTime));
  // EndContact reads this flag to tell contacts that ended by motion from those ended by removing
  // or rebuilding something.
  w.inStep = true;
  w.world.Step(dt, VELOCITY_ITERATIONS, POSITION_ITERATIONS);
  w.inStep = false;
  // Poses are written back before any hook runs, so hooks see transforms that match the bodies.
  // Hooks may also enable or disable bodies, which would change this list during the loop.
  for (Rigidbody2D* rb : w.bodies) w.PostStep(*rb, dt);
  w.Dispatch();
}

void PhysicsWorld::BeginFrame(Scene& /*scene*/) {
  // A kinematic transform moved between frames (Update, an animation) is reached over this
  // frame's steps; one moved from now on (FixedUpdate, step tasks) within the next step.
  for (Rigidbody2D* rb : impl_->bodies) {
    rb->movedBetweenFrames_ = rb->body_ != nullptr &&
                              rb->appliedType_ == RigidbodyType2D::Kinematic &&
                              rb->transform().version() != rb->versionSeen_;
    // SyncBody compares against this to see whether the transform has moved again since the frame
    // began.
    rb->versionAtFrameStart_ = rb->transform().version();
  }
}

void PhysicsWorld::AddBody(Rigidbody2D& rb) {
  if (rb.index_ >= 0) return;
  rb.world_ = this;
  rb.index_ = static_cast<int>(impl_->bodies.size());
  impl_->bodies.push_back(&rb);
  // Colliders at or below this object may now have a nearer body, so the next Sync looks up every
  // owner again.
  impl_->ownersDirty = true;
}

void PhysicsWorld::RemoveBody(Rigidbody2D& rb) {
  if (rb.index_ < 0) return;
  // The velocities are kept in the pending fields, so a body enabled again carries on with them.
  impl_->DestroyBody(rb);
  Impl::EraseAt(impl_->bodies, rb.index_);
  impl_->ownersDirty = true;
}

void PhysicsWorld::AddCollider(Collider2D& c) {
  if (c.index_ >= 0) return;
  c.world_ = this;
  c.index_ = static_cast<int>(impl_->colliders.size());
  c.ownerResolved_ = false;
  impl_->colliders.push_back(&c);
}

void PhysicsWorld::RemoveCollider(Collider2D& c) {
  if (c.index_ < 0) return;
  // Must come before the owner and index are cleared: destroying the fixture reports ended
  // contacts, and Record reads both through attachedRigidbody to find the body's object.
  impl_->DestroyFixture(c);
  c.owner_ = nullptr;
  c.ownerResolved_ = false;
  Impl::EraseAt(impl_->colliders, c.index_);
}

void PhysicsWorld::AddHinge(HingeJoint2D& h) {
  if (h.index_ >= 0) return;
  h.world_ = this;
  h.index_ = static_cast<int>(impl_->hinges.size());
  impl_->hinges.push_back(&h);
}

void PhysicsWorld::RemoveHinge(HingeJoint2D& h) {
  if (h.index_ < 0) return;
  // The joint may already be gone, since Box2D destroys joints along with either of their bodies
  // and SayGoodbye then clears the pointer.
  if (h.joint_ != nullptr) {
    impl_->world.DestroyJoint(h.joint_);
    h.joint_ = nullptr;
  }
  Impl::EraseAt(impl_->hinges, h.index_);
}

// ---- Impl: keeping Box2D in step with the scene ----

PhysicsWorld::Impl::Impl() : world(b2Vec2(0.0f, -9.81f)) {
  world.SetContactListener(this);
  world.SetDestructionListener(this);
  b2BodyDef def;
  def.type = b2_staticBody;
  // Hinges without a connected body are attached to this static body at the world origin.
  ground = world.CreateBody(&def);
}

// The order matters. FindOwner accepts only bodies that already exist, mass is computed from the
// fixtures the collider pass made, and hinges need both bodies in place.
void PhysicsWorld::Impl::Sync(float dt, bool forStep, float driveTime) {
  for (Rigidbody2D* rb : bodies) SyncBody(*rb, dt, forStep, driveTime);
  for (Collider2D* c : colliders) SyncCollider(*c);
  // Cleared only after the collider pass, because SyncBody sets it when it creates a body.
  ownersDirty = false;
  for (Rigidbody2D* rb : bodies)
    if (rb->massDirty_) ApplyMass(*rb);
  for (HingeJoint2D* h : hinges) SyncHinge(*h);
}

void PhysicsWorld::Impl::SyncBody(Rigidbody2D& rb, float dt, bool forStep, float driveTime) {
  const Transform& t = rb.transform();
  if (rb.body_ == nullptr) {
    b2BodyDef def;
    def.type = ToB2(rb.bodyType);
    const Vec2 p = t.position();
    def.position = ToB2(p);
    def.angle = t.rotation() * DEG_TO_RAD;
    // The pending values hold what was set before the body existed, or what DestroyBody saved from
    // the previous one.
    def.linearVelocity = ToB2(rb.pendingVelocity_);
    def.angularVelocity = rb.pendingAngularVelocity_;
    def.gravityScale = rb.gravityScale;
    def.fixedRotation = rb.freezeRotation;
    def.linearDamping = rb.drag;
    def.angularDamping = rb.angularDrag;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&rb);
    rb.body_ = world.CreateBody(&def);
    // A body definition has no force field, so the stored force is applied once the body exists.
    if (rb.pendingForce_ != Vec2{}) rb.body_->ApplyForceToCenter(ToB2(rb.pendingForce_), true);
    rb.pendingForce_ = {};
    rb.appliedType_ = rb.bodyType;
    rb.appliedGravityScale_ = rb.gravityScale;
    rb.appliedDrag_ = rb.drag;
    rb.appliedAngularDrag_ = rb.angularDrag;
    rb.appliedFreezeX_ = rb.freezePositionX;
    rb.appliedFreezeY_ = rb.freezePositionY;
    rb.appliedFreezeRotation_ = rb.freezeRotation;
    rb.appliedMass_ = rb.mass;
    rb.poseSeenPosition_ = FromB2(def.position);
    rb.poseSeenAngle_ = def.angle;
    rb.versionSeen_ = t.version();
    rb.frozenPosition_ = p;
    // The new body has no fixtures yet, so its mass can only be set after the collider pass.
    rb.massDirty_ = true;
    ownersDirty = true;
    return;
  }
  b2Body& b = *rb.body_;
  if (rb.bodyType != rb.appliedType_) {
    b.SetType(ToB2(rb.bodyType));
    rb.appliedType_ = rb.bodyType;
    // SetType makes Box2D recompute the mass from fixture density, which discards the wanted mass.
    rb.massDirty_ = true;
    b.SetAwake(true);
  }
  if (!SameBits(rb.gravityScale, rb.appliedGravityScale_)) {
    b.SetGravityScale(rb.gravityScale);
    rb.appliedGravityScale_ = rb.gravityScale;
    b.SetAwake(true);
  }
  // No wake is needed here, as damping cannot set a resting body moving.
  if (!SameBits(rb.drag, rb.appliedDrag_) || !SameBits(rb.angularDrag, rb.appliedAngularDrag_)) {
    b.SetLinearDamping(rb.drag);
    b.SetAngularDamping(rb.angularDrag);
    rb.appliedDrag_ = rb.drag;
    rb.appliedAngularDrag_ = rb.angularDrag;
  }
  if (rb.freezeRotation != rb.appliedFreezeRotation_) {
    b.SetFixedRotation(rb.freezeRotation);  // resets the mass data
    rb.appliedFreezeRotation_ = rb.freezeRotation;
    rb.massDirty_ = true;
  }
  if (rb.freezePositionX != rb.appliedFreezeX_ || rb.freezePositionY != rb.appliedFreezeY_) {
    const Vec2 p = FromB2(b.GetPosition());
    // Only an axis that has just been frozen takes the current position. If y was already held at
    // 3, freezing x later leaves that 3 alone.
    if (rb.freezePositionX && !rb.appliedFreezeX_) rb.frozenPosition_.x = p.x;
    if (rb.freezePositionY && !rb.appliedFreezeY_) rb.frozenPosition_.y = p.y;
    rb.appliedFreezeX_ = rb.freezePositionX;
    rb.appliedFreezeY_ = rb.freezePositionY;
  }
  if (!SameBits(rb.mass, rb.appliedMass_)) {
    rb.appliedMass_ = rb.mass;
    rb.massDirty_ = true;
  }

  const bool kinematic = rb.appliedType_ == RigidbodyType2D::Kinematic;
  if (t.version() != rb.versionSeen_) {
    // Moved from outside (a script, an animation, a parent): the body follows.
    const Vec2 p = t.position();
    const float angle = t.rotation() * DEG_TO_RAD;
    if (kinematic && !forStep) return;  // a query: the step will drive it there
    // Stored only past the early return above, so a query leaves the kinematic move pending for
    // the next step.
    rb.versionSeen_ = t.version();
    if (p != rb.poseSeenPosition_ || !SameBits(angle, rb.poseSeenAngle_)) {
      if (kinematic) {
        // Move by velocity so that what it passes is touched and pushed.
        if (!rb.driven_) {
          // Saved only when a drive starts. A new target during a drive would otherwise save the
          // drive's own velocity as if the game had set it.
          rb.drivenKeptVelocity_ = FromB2(b.GetLinearVelocity());
          rb.drivenKeptAngular_ = b.GetAngularVelocity();
        }
        rb.driven_ = true;
        rb.drivenTarget_ = p;
        rb.drivenTargetAngle_ = angle;
        rb.drivenTargetDegrees_ = t.rotation();
        // Moved between frames and untouched since, it gets the whole frame's time; moved during
        // the frame, it must arrive within this one step.
        rb.driveTimeLeft_ =
            rb.movedBetweenFrames_ && t.version() == rb.versionAtFrameStart_ ? driveTime : dt;
        rb.movedBetweenFrames_ = false;
      } else {
        b.SetTransform(ToB2(p), angle);
        b.SetAwake(true);
        // The frozen axes are held at the new place; otherwise PostStep would pull the body back
        // to the old one.
        rb.frozenPosition_ = p;
        rb.poseSeenPosition_ = p;
        rb.poseSeenAngle_ = angle;
      }
    }
  }
  if (forStep && rb.driven_) {
    // Never less than one step, or the body would overshoot. With 1 unit to go, 0.04 s left and
    // steps of 0.02 s, the speed is 25 units per second; the next step has 0.5 units and 0.02 s
    // left, which is 25 again.
    const float span = std::max(rb.driveTimeLeft_, dt);
    b.SetLinearVelocity(ToB2((rb.drivenTarget_ - FromB2(b.GetPosition())) / span));
    b.SetAngularVelocity((rb.drivenTargetAngle_ - b.GetAngle()) / span);
  }
  // Comes after the drive velocity is set, so a frozen axis also cancels that part of a drive
  // until the landing in PostStep.
  if (forStep && (rb.appliedFreezeX_ || rb.appliedFreezeY_)) {
    b2Vec2 v = b.GetLinearVelocity();
    const b2Vec2 before = v;
    if (rb.appliedFreezeX_) v.x = 0.0f;
    if (rb.appliedFreezeY_) v.y = 0.0f;
    if (!SameBits(v.x, before.x) || !SameBits(v.y, before.y)) b.SetLinearVelocity(v);
  }
}

void PhysicsWorld::Impl::PostStep(Rigidbody2D& rb, float dt) {
  b2Body* b = rb.body_;
  if (b == nullptr || b->GetType() == b2_staticBody) return;
  Transform& t = rb.transform();
  if (rb.driven_) rb.driveTimeLeft_ -= dt;
  // Half a step of slack absorbs rounding and frame times that are not whole steps: 0.045 s at
  // 0.02 s per step leaves 0.005 s after two steps, and the body lands then instead of taking a
  // third.
  if (rb.driven_ && rb.driveTimeLeft_ <= 0.5f * dt) {
    // Land exactly on the animated pose and keep the velocity the game gave the body.
    rb.driven_ = false;
    b->SetTransform(ToB2(rb.drivenTarget_), rb.drivenTargetAngle_);
    b->SetLinearVelocity(ToB2(rb.drivenKeptVelocity_));
    b->SetAngularVelocity(rb.drivenKeptAngular_);
    rb.poseSeenPosition_ = rb.drivenTarget_;
    rb.poseSeenAngle_ = rb.drivenTargetAngle_;
    rb.frozenPosition_ = rb.drivenTarget_;
    // The steps on the way wrote their poses back; the transform ends where it was sent.
    t.SetPosition(rb.drivenTarget_);
    // Uses the degrees read from the transform, which spares the angle a trip through radians and
    // back.
    t.SetRotation(rb.drivenTargetDegrees_);
    rb.versionSeen_ = t.version();
    return;
  }
  b2Vec2 p = b->GetPosition();
  const float angle = b->GetAngle();
  if (rb.appliedFreezeX_ || rb.appliedFreezeY_) {
    // Box2D has no per-axis lock: pushes move the body a little within the step; put it back.
    bool moved = false;
    if (rb.appliedFreezeX_ && !SameBits(p.x, rb.frozenPosition_.x)) {
      p.x = rb.frozenPosition_.x;
      moved = true;
    }
    if (rb.appliedFreezeY_ && !SameBits(p.y, rb.frozenPosition_.y)) {
      p.y = rb.frozenPosition_.y;
      moved = true;
    }
    if (moved) b->SetTransform(p, angle);
    // Contacts may have given the frozen axes speed during the step; left in place, it would carry
    // into the next one.
    b2Vec2 v = b->GetLinearVelocity();
    if (rb.appliedFreezeX_) v.x = 0.0f;
    if (rb.appliedFreezeY_) v.y = 0.0f;
    b->SetLinearVelocity(v);
  }
  const Vec2 pos = FromB2(p);
  // A body that did not move leaves its transform and version untouched.
  if (pos == rb.poseSeenPosition_ && SameBits(angle, rb.poseSeenAngle_)) return;
  t.SetPosition(pos);
  // Rotation is written only when it changed, so a body that merely slides does not pick up
  // rounding from the conversion to degrees.
  if (!SameBits(angle, rb.poseSeenAngle_)) t.SetRotation(angle * RAD_TO_DEG);
  rb.poseSeenPosition_ = pos;
  rb.poseSeenAngle_ = angle;
  rb.versionSeen_ = t.version();
}

void PhysicsWorld::Impl::ApplyMass(Rigidbody2D& rb) {
  rb.massDirty_ = false;
  b2Body* b = rb.body_;
  if (b == nullptr || b->GetType() != b2_dynamicBody) return;
  float m = rb.mass;
  // The negated test also catches NaN. Zero, negative and infinite masses fall back to 1 too, with
  // one log line per body.
  if (!(m > 0.0f) || !std::isfinite(m)) {
    if (!rb.badMassLogged_) {
      rb.badMassLogged_ = true;
      Log("physics: Rigidbody2D on ", rb.gameObject().Path(), " has mass ", m, "; using 1");
    }
    m = 1.0f;
  }
  // Box2D gives the colliders' area as mass at density 1; scale that to the wanted mass so the
  // centre and inertia keep their shape.
  b->ResetMassData();
  b2MassData md;
  b->GetMassData(&md);
  if (md.mass > 0.0f) {
    // A 2 by 1 box has mass 2 at density 1; for a wanted mass of 6 its inertia is multiplied by 3.
    // Both Box2D calls measure inertia about the body's origin, so scaling is enough.
    md.I *= m / md.mass;
  } else {
    // Without any area there is no shape to derive inertia from. The body still moves with the
    // wanted mass, but zero inertia means torques do not turn it.
    md.center.SetZero();
    md.I = 0.0f;
  }
  md.mass = m;
  b->SetMassData(&md);
}

// Stricter than the walk in attachedRigidbody: the body must be registered with the collider's
// world and already have its Box2D body, because a fixture is about to be attached to it. The
// collider's own object is tried first, so the nearest body wins.
Rigidbody2D* PhysicsWorld::Impl::FindOwner(const Collider2D& c) const {
  for (GameObject* o = &c.gameObject(); o != nullptr; o = o->parentObject()) {
    for (const auto& comp : o->components()) {
      auto* rb = dynamic_cast<Rigidbody2D*>(comp.get());
      if (rb != nullptr && rb->index_ >= 0 && rb->body_ != nullptr && rb->world_ == c.world_)
        return rb;
    }
  }
  return nullptr;
}

// Returns false and leaves out untouched when nothing the shape depends on has changed. Without a
// fixture it always computes the shape, since CreateFixture needs it.
bool PhysicsWorld::Impl::BodyFrameShape(Collider2D& c, ColliderShape2D& out) const {
  // Built from local values only, so the same scene gives the same bits every step.
  const Transform& t = c.transform();
  Affine2D frame;
  if (c.owner_ == nullptr) {
    // The collider's own static body carries position and rotation, so only scale is left for the
    // shape.
    frame = ScaleAffine(t.lossyScale());
  } else {
    const Transform* bodyTransform = &c.owner_->transform();
    Affine2D chain;
    for (const Transform* at = &t; at != bodyTransform && at != nullptr; at = at->parent())
      chain = LocalAffine(*at) * chain;
    // Box2D bodies have no scale, so the body object's scale goes into the shape: a child at local
    // x 2 under a body scaled by 3 sits at x 6 in the body's frame.
    frame = ScaleAffine(bodyTransform->lossyScale()) * chain;
  }
  const Vec2 extent = c.extent();
  if (c.fixture_ != nullptr && frame.a == c.frameSeen_.a && frame.b == c.frameSeen_.b &&
      frame.c == c.frameSeen_.c && frame.d == c.frameSeen_.d && frame.tx == c.frameSeen_.tx &&
      frame.ty == c.frameSeen_.ty && c.offset == c.offsetSeen_ && extent == c.extentSeen_)
    return false;
  c.frameSeen_ = frame;
  c.offsetSeen_ = c.offset;
  c.extentSeen_ = extent;
  ColliderShape2D s = c.ShapeIn(frame);
  const bool finite = std::isfinite(s.center.x) && std::isfinite(s.center.y) &&
                      std::isfinite(s.halfExtents.x) && std::isfinite(s.halfExtents.y) &&
                      std::isfinite(s.angle) && std::isfinite(s.radius);
  const bool tiny = s.kind == ColliderShape2D::Kind::Box
                        ? !(s.halfExtents.x >= MIN_HALF_SIZE && s.halfExtents.y >= MIN_HALF_SIZE)
                        : !(s.radius >= MIN_HALF_SIZE);
  if (!finite || tiny) {
    if (!c.degenerateLogged_) {
      c.degenerateLogged_ = true;
      Log("physics: ", c.typeName(), " on ", c.gameObject().Path(),
          " has a degenerate size or offset; using the smallest valid shape");
    }
    // One bad value spoils the others derived from it, so the shape restarts at the frame's origin
    // with the same kind and is raised to the minimum size below.
    if (!finite) s = ColliderShape2D{s.kind, {}, {}, 0.0f, 0.0f};
    s.halfExtents.x = std::max(s.halfExtents.x, MIN_HALF_SIZE);
    s.halfExtents.y = std::max(s.halfExtents.y, MIN_HALF_SIZE);
    s.radius = std::max(s.radius, MIN_HALF_SIZE);
  }
  out = s;
  return true;
}

void PhysicsWorld::Impl::SyncCollider(Collider2D& c) {
  const Transform& t = c.transform();
  if (ownersDirty || !c.ownerResolved_ || t.parent() != c.parentSeen_) {
    Rigidbody2D* owner = FindOwner(c);
    c.parentSeen_ = t.parent();
    c.ownerResolved_ = true;
    if (owner != c.owner_) {
      // Done while owner_ still names the old body, which must have its mass recomputed and is the
      // one the ended contacts refer to.
      DestroyFixture(c);
      c.owner_ = owner;
    }
  }
  // Rebuilding ends the contacts of the old kind and lets new ones begin, so trigger and solid
  // hooks do not mix within one contact.
  if (c.fixture_ != nullptr && c.isTrigger != c.appliedTrigger_) DestroyFixture(c);
  ColliderShape2D shape;
  const bool changed = BodyFrameShape(c, shape);
  if (c.fixture_ == nullptr) {
    CreateFixture(c, shape);
    return;
  }
  // Different inputs can give an equal shape, for example two sizes that are both below the
  // minimum; the fixture is then left alone.
  if (changed && !(shape == c.applied_)) Reshape(c, shape);
  // Only static colliders are moved here. A collider with an owner travels with its body.
  if (c.ownBody_ != nullptr && t.version() != c.versionSeen_) {
    c.versionSeen_ = t.version();
    const b2Vec2 p = ToB2(t.position());
    const float angle = t.rotation() * DEG_TO_RAD;
    const b2Vec2 was = c.ownBody_->GetPosition();
    if (!SameBits(p.x, was.x) || !SameBits(p.y, was.y) ||
        !SameBits(angle, c.ownBody_->GetAngle())) {
      // Wakes bodies at the old place, which may lose their support, and again after the move at
      // the new place, where others may now be touched.
      WakeAround(c.fixture_->GetAABB(0));
      c.ownBody_->SetTransform(p, angle);
      WakeAround(c.fixture_->GetAABB(0));
    }
  }
}

namespace {
void FillShape(const ColliderShape2D& s, b2PolygonShape& box, b2CircleShape& circle) {
  if (s.kind == ColliderShape2D::Kind::Box) {
    box.SetAsBox(s.halfExtents.x, s.halfExtents.y, ToB2(s.center), s.angle);
  } else {
    circle.m_p = ToB2(s.center);
    circle.m_radius = s.radius;
  }
}
}  // namespace

void PhysicsWorld::Impl::CreateFixture(Collider2D& c, const ColliderShape2D& shape) {
  b2Body* body = nullptr;
  if (c.owner_ != nullptr) {
    body = c.owner_->body_;
    // Adding a fixture with density makes Box2D recompute the body's mass.
    c.owner_->massDirty_ = true;
  } else {
    const Transform& t = c.transform();
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = ToB2(t.position());
    def.angle = t.rotation() * DEG_TO_RAD;
    c.ownBody_ = world.CreateBody(&def);
    c.versionSeen_ = t.version();
    body = c.ownBody_;
  }
  b2PolygonShape box;
  b2CircleShape circle;
  FillShape(shape, box, circle);
  b2FixtureDef fd;
  // Box2D copies the shape when it creates the fixture, so pointing at these locals is fine.
  fd.shape = shape.kind == ColliderShape2D::Kind::Box ? static_cast<const b2Shape*>(&box) : &circle;
  // With density 1 the mass Box2D computes equals the area, which ApplyMass relies on. Triggers
  // count towards it too.
  fd.density = 1.0f;
  fd.friction = FRICTION;
  fd.restitution = 0.0f;
  fd.isSensor = c.isTrigger;
  fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
  c.fixture_ = body->CreateFixture(&fd);
  // Contact events carry serials, so one recorded for an earlier fixture of this collider can be
  // told from one about this fixture.
  c.serial_ = nextSerial++;
  c.applied_ = shape;
  c.appliedTrigger_ = c.isTrigger;
  // A sleeping body would never notice the new shape.
  WakeAround(c.fixture_->GetAABB(0));
}

void PhysicsWorld::Impl::Reshape(Collider2D& c, const ColliderShape2D& shape) {
  // Changing the shape in place keeps its contacts, so a resize is not an exit and an enter.
  WakeAround(c.fixture_->GetAABB(0));
  b2Shape* s = c.fixture_->GetShape();
  if (shape.kind == ColliderShape2D::Kind::Box) {
    static_cast<b2PolygonShape*>(s)->SetAsBox(shape.halfExtents.x, shape.halfExtents.y,
                                              ToB2(shape.center), shape.angle);
  } else {
    auto* circle = static_cast<b2CircleShape*>(s);
    circle->m_p = ToB2(shape.center);
    circle->m_radius = shape.radius;
  }
  b2Body* body = c.fixture_->GetBody();
  body->SetTransform(body->GetPosition(), body->GetAngle());  // refreshes the broad-phase boxes
  // The area may have changed, so the inertia and centre of mass are worked out again.
  if (c.owner_ != nullptr) c.owner_->massDirty_ = true;
  c.applied_ = shape;
  WakeAround(c.fixture_->GetAABB(0));
}

void PhysicsWorld::Impl::DestroyFixture(Collider2D& c) {
  if (c.fixture_ == nullptr) return;
  // Bodies resting on it must fall; Box2D reports its touching contacts as ended.
  WakeAround(c.fixture_->GetAABB(0));
  if (c.ownBody_ != nullptr) {
    // Destroying the body takes its only fixture with it.
    world.DestroyBody(c.ownBody_);
    c.ownBody_ = nullptr;
  } else {
    c.fixture_->GetBody()->DestroyFixture(c.fixture_);
    if (c.owner_ != nullptr) c.owner_->massDirty_ = true;
  }
  c.fixture_ = nullptr;
  // Cleared last, because Record reads the serial while Box2D reports the ended contacts.
  c.serial_ = 0;
}

void PhysicsWorld::Impl::DestroyBody(Rigidbody2D& rb) {
  if (rb.body_ == nullptr) return;
  rb.pendingVelocity_ = FromB2(rb.body_->GetLinearVelocity());
  rb.pendingAngularVelocity_ = rb.body_->GetAngularVelocity();
  // Must run while the fixtures still exist, as their bounding boxes say where to look.
  for (Collider2D* c : colliders)
    if (c->owner_ == &rb && c->fixture_ != nullptr) WakeAround(c->fixture_->GetAABB(0));
  world.DestroyBody(rb.body_);  // its fixtures and joints go with it, contacts reported
  rb.body_ = nullptr;
  rb.driven_ = false;
  for (Collider2D* c : colliders) {
    if (c->owner_ != &rb) continue;
    // Box2D has already freed these fixtures along with the body, so the pointers are dropped and
    // not destroyed again. The next Sync finds each collider another body further up or makes it
    // static.
    c->fixture_ = nullptr;
    c->serial_ = 0;
    c->owner_ = nullptr;
    c->ownerResolved_ = false;
  }
}

void PhysicsWorld::Impl::WakeAround(const b2AABB& box) {
  struct Waker final : b2QueryCallback {
    bool ReportFixture(b2Fixture* f) override {
      b2Body* b = f->GetBody();
      // Static bodies never sleep or move, so waking them has no use.
      if (b->GetType() != b2_staticBody && !b->IsAwake()) b->SetAwake(true);
      return true;
    }
  } waker;
  world.QueryAABB(&waker, box);
}

void PhysicsWorld::Impl::SyncHinge(HingeJoint2D& h) {
  Rigidbody2D* own = h.gameObject().GetComponent<Rigidbody2D>();
  b2Body* bodyA = own != nullptr && own->isActiveAndEnabled() ? own->body_ : nullptr;
  Rigidbody2D* other = h.connectedBody.Get();
  b2Body* bodyB = ground;
  // A connected body that is inactive or not yet created gives null, not the ground, so the hinge
  // lets go and does not pin to the world instead.
  if (other != nullptr) bodyB = other->isActiveAndEnabled() ? other->body_ : nullptr;

  if (h.joint_ != nullptr) {
    const bool same =
        h.joint_->GetBodyA() == bodyA && h.joint_->GetBodyB() == bodyB &&
        h.appliedAnchor_ == h.anchor && h.appliedConnectedAnchor_ == h.connectedAnchor &&
        h.appliedConnected_ == other && h.appliedLimits_ == h.useLimits &&
        SameBits(h.appliedLower_, h.lowerAngle) && SameBits(h.appliedUpper_, h.upperAngle);
    if (same) return;
    world.DestroyJoint(h.joint_);
    h.joint_ = nullptr;
  }
  // Reached after any outdated joint has been destroyed. The hinge stays open and is tried again
  // on each Sync until it has two different bodies.
  if (bodyA == nullptr || bodyB == nullptr || bodyA == bodyB) return;

  const Vec2 worldAnchor = h.transform().TransformPoint(h.anchor);
  if (!h.configured_) {
    // Set even when the automatic anchor is off, so turning that on later does not move the
    // anchor, and a rebuilt joint keeps the stored one.
    h.configured_ = true;
    if (h.autoConfigureConnectedAnchor)
      h.connectedAnchor =
          other != nullptr ? other->transform().InverseTransformPoint(worldAnchor) : worldAnchor;
  }
  const Vec2 worldConnected =
      other != nullptr ? other->transform().TransformPoint(h.connectedAnchor) : h.connectedAnchor;
  b2RevoluteJointDef def;
  def.bodyA = bodyA;
  def.bodyB = bodyB;
  def.localAnchorA = bodyA->GetLocalPoint(ToB2(worldAnchor));
  def.localAnchorB = bodyB->GetLocalPoint(ToB2(worldConnected));
  // Makes the joint angle zero at this moment. A rebuild, even for a changed limit, therefore
  // measures from the pose at the rebuild.
  def.referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
  def.enableLimit = h.useLimits;
  // The joint angle is B's turn relative to A; the component's angles are this body's turn.
  def.lowerAngle = -h.upperAngle * DEG_TO_RAD;
  // Negating swaps the ends: limits of -30 and 45 become -45 and 30 for Box2D, which keeps lower
  // below upper.
  def.upperAngle = -h.lowerAngle * DEG_TO_RAD;
  def.collideConnected = false;
  def.userData.pointer = reinterpret_cast<uintptr_t>(&h);
  h.joint_ = world.CreateJoint(&def);
  h.appliedAnchor_ = h.anchor;
  // Copied after the automatic anchor was written, so that write is not taken for a change on the
  // next Sync.
  h.appliedConnectedAnchor_ = h.connectedAnchor;
  h.appliedConnected_ = other;
  h.appliedLimits_ = h.useLimits;
  h.appliedLower_ = h.lowerAngle;
  h.appliedUpper_ = h.upperAngle;
  bodyA->SetAwake(true);
}

// Box2D calls this for joints it destroys along with a body, but not for DestroyJoint, so code
// calling that clears joint_ itself.
void PhysicsWorld::Impl::SayGoodbye(b2Joint* joint) {
  auto* h = reinterpret_cast<HingeJoint2D*>(joint->GetUserData().pointer);
  if (h != nullptr) h->joint_ = nullptr;
}

}  // namespace upward
