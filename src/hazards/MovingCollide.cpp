#include "hazards/MovingCollide.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/Rigidbody2D.h"

namespace upward {

void MovingCollide::Start() {
  box = gameObject().GetComponent<BoxCollider2D>();
  rb = gameObject().GetComponent<Rigidbody2D>();
  if (rb != nullptr) {
    rb->freezePositionY = true;
    rb->freezeRotation = true;
  } else {
    Log("MovingCollide ", gameObject().Path(), ": no Rigidbody2D, the block cannot slide");
  }
  if (box != nullptr) box->isTrigger = false;
  // A speed outside the range the blocks are designed for would let one tunnel through a wall
  // in a step or stand still; keep it inside.
  const float safeSpeed = std::isfinite(speed) ? std::clamp(speed, 0.5f, 5.0f) : 0.5f;
  if (safeSpeed != speed) {
    Log("MovingCollide ", gameObject().Path(), ": speed ", speed, " outside 0.5 to 5, using ",
        safeSpeed);
    speed = safeSpeed;
  }
  if (!std::isfinite(delay) || delay < 0.0f) {
    Log("MovingCollide ", gameObject().Path(), ": delay ", delay, " is not a wait, using 0");
    delay = 0.0f;
  }
}

void MovingCollide::Update() {
  if (isMoving) {
    if (rb != nullptr) rb->SetVelocity({isGoingLeft ? -speed : speed, 0.0f});
    return;
  }
  timer += scene().time().deltaTime;
  if (timer >= delay) {
    timer = 0.0f;
    isMoving = true;
    isGoingLeft = !isGoingLeft;
  }
}

void MovingCollide::OnCollisionEnter2D(const Collision2D& /*collision*/) {
  isMoving = false;
  timer = 0.0f;
}

}  // namespace upward
