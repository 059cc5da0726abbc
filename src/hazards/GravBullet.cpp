#include "hazards/GravBullet.h"

#include <cmath>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/physics/Rigidbody2D.h"

namespace upward {

namespace {
bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
}  // namespace

void GravBullet::Start() { TakeBody(); }

void GravBullet::TakeBody() {
  if (rb == nullptr) rb = gameObject().GetComponent<Rigidbody2D>();
  if (checked) return;
  checked = true;
  if (rb == nullptr)
    Log("GravBullet ", gameObject().Path(), ": no Rigidbody2D, the shot cannot fly");
  if (!Finite(forceRight)) {
    Log("GravBullet ", gameObject().Path(), ": forceRight is not a number, using (-2.5, 7)");
    forceRight = {-2.5f, 7.0f};
  }
  if (!Finite(forceLeft)) {
    Log("GravBullet ", gameObject().Path(), ": forceLeft is not a number, using (2.5, 7)");
    forceLeft = {2.5f, 7.0f};
  }
  // A lifetime that never ends would leave a deadly shot hanging for good.
  if (!std::isfinite(lifeTime) || lifeTime < 0.0f) {
    Log("GravBullet ", gameObject().Path(), ": lifeTime ", lifeTime, " is not a wait, using 3.5");
    lifeTime = 3.5f;
  }
}

void GravBullet::Declare() {
  StopAllTasks();
  // A shot is launched in the frame it is first shown, before its own Start.
  TakeBody();
  if (rb != nullptr) {
    rb->SetVelocity({0.0f, 0.0f});
    rb->SetVelocity(transform().position().x < 0.0f ? forceLeft : forceRight);
  }
  StartTask(Delete());
}

Task GravBullet::Delete() {
  co_await RealSeconds{lifeTime};
  gameObject().SetActive(false);
}

}  // namespace upward
