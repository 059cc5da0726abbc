/*
 * Ties the physics components and their public fields to string names in a registry, one chain of
 * calls per type.
 */
#include "platform/physics/PhysicsComponents.h"

#include "platform/ComponentRegistry.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/HingeJoint2D.h"
#include "platform/physics/Rigidbody2D.h"

namespace upward {

void RegisterPhysicsComponents(ComponentRegistry& registry) {
  // Runtime state such as the pending velocity is not registered; these are the settings SyncBody
  // compares and applies.
  registry.Register<Rigidbody2D>("Rigidbody2D")
      .Field("bodyType", &Rigidbody2D::bodyType)
      .Field("gravityScale", &Rigidbody2D::gravityScale)
      .Field("mass", &Rigidbody2D::mass)
      .Field("drag", &Rigidbody2D::drag)
      .Field("angularDrag", &Rigidbody2D::angularDrag)
      .Field("freezePositionX", &Rigidbody2D::freezePositionX)
      .Field("freezePositionY", &Rigidbody2D::freezePositionY)
      .Field("freezeRotation", &Rigidbody2D::freezeRotation)
      .Operation("WakeUp", &Rigidbody2D::WakeUp);
  // The type of &BoxCollider2D::offset is Vec2 Collider2D::*, since the member is inherited, so
  // Field has to accept a pointer to a base class member.
  registry.Register<BoxCollider2D>("BoxCollider2D")
      .Field("size", &BoxCollider2D::size)
      .Field("offset", &BoxCollider2D::offset)
      .Field("isTrigger", &BoxCollider2D::isTrigger);
  registry.Register<CircleCollider2D>("CircleCollider2D")
      .Field("radius", &CircleCollider2D::radius)
      .Field("offset", &CircleCollider2D::offset)
      .Field("isTrigger", &CircleCollider2D::isTrigger);
  // SyncHinge rebuilds the joint when these fields change, except autoConfigureConnectedAnchor,
  // which is read only the first time a joint is made.
  registry.Register<HingeJoint2D>("HingeJoint2D")
      .Field("anchor", &HingeJoint2D::anchor)
      .Field("connectedBody", &HingeJoint2D::connectedBody)
      .Field("connectedAnchor", &HingeJoint2D::connectedAnchor)
      .Field("autoConfigureConnectedAnchor", &HingeJoint2D::autoConfigureConnectedAnchor)
      .Field("useLimits", &HingeJoint2D::useLimits)
      .Field("lowerAngle", &HingeJoint2D::lowerAngle)
      .Field("upperAngle", &HingeJoint2D::upperAngle);
}

}  // namespace upward
