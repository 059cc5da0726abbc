/*
 * Creates two hidden objects in Preload and plays a burst by moving one, showing it and hiding it
 * again after a fixed wait in real time. PlayDeath and PlayDiamond start that as a task and return
 * without waiting for it. A burst asked for before its object exists is skipped.
 */
#include "effects/ParticleController.h"

#include <string>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Template.h"

namespace upward {

Task ParticleController::Preload(Transform* p) {
  TemplateLibrary* templates = scene().templates();
  GameObject* parent = p ? &p->gameObject() : nullptr;
  auto make = [&](const char* name) -> GameObject* {
    GameObject* o = templates
                        ? templates->Instantiate(std::string(PARTICLE_PATH) + name, scene(), parent)
                        : nullptr;
    // Hidden at once, so that loading doesn't show a burst; a template that can't be made leaves
    // the reference empty.
    if (o != nullptr) o->SetActive(false);
    return o;
  };
  deathParticle = make("Death");
  co_await NextPhysicsStep{};
  co_await NextPhysicsStep{};
  co_await NextPhysicsStep{};
  diamondParticle = make("Diamond");
}

void ParticleController::PlayDeath(Vec2 pos) { StartTask(PlayDeathParticle(pos)); }

void ParticleController::PlayDiamond(Vec2 pos) { StartTask(PlayDiamondParticle(pos)); }

Task ParticleController::PlayDeathParticle(Vec2 pos) {
  if (!deathParticle) co_return;
  // Moved while still hidden, so the burst doesn't appear for a moment at its previous place.
  deathParticle->transform().SetPosition(pos);
  deathParticle->SetActive(true);
  co_await RealSeconds{0.15};
  if (deathParticle) deathParticle->SetActive(false);
}

Task ParticleController::PlayDiamondParticle(Vec2 pos) {
  if (!diamondParticle) co_return;
  diamondParticle->transform().SetPosition(pos);
  diamondParticle->SetActive(true);
  co_await RealSeconds{0.5};
  // Tested again because the object may have gone during the half-second wait.
  if (diamondParticle) diamondParticle->SetActive(false);
}

}  // namespace upward
