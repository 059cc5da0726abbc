/*
 * Slides a block by setting its body's velocity on each frame while isMoving holds, leaving it to
 * collisions to say where it stops. A contact clears isMoving and the timer; Update then counts
 * out the delay, flips the direction and lets the slide resume on the next frame. CycleLength
 * works out the round from the neighbouring boxes instead of from this motion.
 */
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
  // A NaN speed also gets in here, since NaN is unequal to everything. An infinite speed becomes
  // 0.5, not 5.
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

float MovingCollide::CycleLength() const {
  // The box field is null until Start has run, so the collider is looked up here for an earlier
  // call.
  const BoxCollider2D* own = box != nullptr ? box : gameObject().GetComponent<BoxCollider2D>();
  const GameObject* parent = gameObject().parentObject();
  if (own == nullptr || parent == nullptr || !(speed > 0.0f)) return 0.0f;
  const Vec2 at = transform().position();
  const float half = own->size.x * 0.5f * std::abs(transform().lossyScale().x);
  float left = -INFINITY, right = INFINITY;
  for (const Transform* sibling : parent->transform().children()) {
    const GameObject& o = sibling->gameObject();
    if (&o == &gameObject()) continue;
    const BoxCollider2D* stop = o.GetComponent<BoxCollider2D>();
    if (stop == nullptr || stop->isTrigger) continue;
    const Vec2 p = sibling->position();
    const float stopHalf = stop->size.x * 0.5f * std::abs(sibling->lossyScale().x);
    const float reach = (stop->size.y + own->size.y) * 0.5f;
    if (std::abs(p.y - at.y) >= reach) continue;
    if (p.x < at.x) left = std::max(left, p.x + stopHalf);
    if (p.x > at.x) right = std::min(right, p.x - stopHalf);
  }
  if (!std::isfinite(left) || !std::isfinite(right)) return 0.0f;
  // The gap between the stops' inner edges, less the block's own width. With edges at -3 and 3 and
  // a half width of 0.5 the travel is 5; at speed 2 with a delay of 0.5 the round is 2 * (2.5 +
  // 0.5) = 6 seconds.
  const float travel = std::max(0.0f, right - left - 2.0f * half);
  return 2.0f * (travel / speed + std::max(0.0f, delay));
}

void MovingCollide::WriteState(nlohmann::json& into, const StateWriter& write) const {
  into["slider"] = {{"timer", write.number(timer)}, {"moving", isMoving}, {"left", isGoingLeft}};
}

}  // namespace upward
