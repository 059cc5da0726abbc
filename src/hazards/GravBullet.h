#pragma once
// The gravity cannon's shot, a physics body: launched up and towards the middle with a velocity
// chosen by the side of x = 0 it starts on, withdrawn after a lifetime of real time.
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Task.h"

namespace upward {

class Rigidbody2D;

class GravBullet : public Component {
 public:
  // Launch velocity from world x >= 0 and from x < 0, world units per second.
  Vec2 forceRight{-2.5f, 7.0f};
  Vec2 forceLeft{2.5f, 7.0f};
  // Seconds of real time from a launch until the shot is withdrawn.
  float lifeTime = 3.5f;

  void Start() override;

  // Launches the shot from where it stands; a launch while in flight starts it anew.
  void Declare();
  // Withdraws the shot once its lifetime has passed.
  Task Delete();

 private:
  void TakeBody();

  Rigidbody2D* rb = nullptr;
  bool checked = false;
};

}  // namespace upward
