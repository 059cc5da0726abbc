#pragma once
// What a solid contact hook learns about the contact that has just begun.
#include <array>

#include "platform/Math.h"

namespace upward {

class Collider2D;
class GameObject;
class Rigidbody2D;

// One point of a solid contact, in world units.
struct ContactPoint2D {
  // Where the two shapes touch.
  Vec2 point{};
  // Unit normal pointing from the other collider towards this side's collider.
  Vec2 normal{};
  // Negative while the shapes overlap, by that depth.
  float separation = 0.0f;
};

// A solid contact as seen from one side of it. The pointers are valid during the hook only.
struct Collision2D {
  // The other side's collider.
  Collider2D* collider = nullptr;
  // This side's collider (a child's collider when the hook runs on its body's object).
  Collider2D* otherCollider = nullptr;
  // The object that holds the other side's collider (its tag is the one to test).
  GameObject* gameObject = nullptr;
  // The body carrying the other collider; null for a collider with no body.
  Rigidbody2D* rigidbody = nullptr;
  // The body carrying this side's collider; null for a collider with no body.
  Rigidbody2D* otherRigidbody = nullptr;
  // The other body's velocity minus this side's, as they were when the contact began.
  Vec2 relativeVelocity{};
  // How many entries of contacts are filled (0 to 2).
  int contactCount = 0;
  // The contact points at the moment the contact began.
  std::array<ContactPoint2D, 2> contacts{};
};

}  // namespace upward
