#pragma once
// The death and diamond bursts: one object each, created once and moved to where they play.
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Task.h"

namespace upward {

class Transform;

class ParticleController : public Component {
 public:
  Task Preload(Transform* p);
  void PlayDeath(Vec2 pos);
  void PlayDiamond(Vec2 pos);
  Task PlayDeathParticle(Vec2 pos);
  Task PlayDiamondParticle(Vec2 pos);

  GameObject* deathObject() const { return deathParticle.Get(); }
  GameObject* diamondObject() const { return diamondParticle.Get(); }

 private:
  static constexpr const char* PARTICLE_PATH = "Prefabs/Particles/";
  Ref<GameObject> deathParticle;
  Ref<GameObject> diamondParticle;
};

}  // namespace upward
