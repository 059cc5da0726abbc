#pragma once
// Registers the 2D physics components by their template names.
namespace upward {
class ComponentRegistry;
// Rigidbody2D, BoxCollider2D, CircleCollider2D and HingeJoint2D with their fields.
void RegisterPhysicsComponents(ComponentRegistry& registry);
}  // namespace upward
