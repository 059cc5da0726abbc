#include "platform/physics/HingeJoint2D.h"

#include <box2d/box2d.h>

#include "platform/physics/PhysicsWorld.h"

namespace upward {

float HingeJoint2D::jointAngle() const {
  if (joint_ == nullptr) return 0.0f;
  // Box2D measures the connected body against this one; the component reports its own turn.
  return -static_cast<const b2RevoluteJoint*>(joint_)->GetJointAngle() * RAD_TO_DEG;
}

void HingeJoint2D::OnEnable() {
  world_ = PhysicsWorld::Of(*this);
  if (world_ != nullptr) world_->AddHinge(*this);
}

void HingeJoint2D::OnDisable() {
  if (world_ != nullptr) world_->RemoveHinge(*this);
}

}  // namespace upward
