#include "hazards/Bullet.h"

#include <cmath>

#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace upward {

void Bullet::Update() {
  const Vec2 at = transform().position();
  const float dx = target.x - at.x;
  const float dy = target.y - at.y;
  const float distance = std::sqrt(dx * dx + dy * dy);
  const float step = speed * scene().time().deltaTime;
  // Never past the target: the last step lands on it exactly, and from then on it stays.
  if (!(distance > step)) {
    if (std::isfinite(target.x) && std::isfinite(target.y)) transform().SetPosition(target);
    return;
  }
  transform().SetPosition({at.x + dx / distance * step, at.y + dy / distance * step});
}

}  // namespace upward
