#include "hazards/Turret.h"

#include <string>

#include "effects/AudioManager.h"
#include "hazards/Bullet.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/Template.h"
#include "platform/anim/Animator.h"
#include "world/GameManager.h"
#include "world/PlayScreens.h"

namespace upward {

void Turret::Start() {
  gameMaster = GameManager::Instance();
  screens_ = scene().Service<PlayScreens>();
  audioMaster = AudioManager::Instance();
  const std::string path = std::string(PROP_PATH) + "Bullet";
  std::string error;
  TemplateLibrary* templates = scene().templates();
  GameObject* shot =
      templates != nullptr ? templates->Instantiate(path, scene(), nullptr, &error) : nullptr;
  if (shot != nullptr) {
    shot->SetActive(false);
    bullet = shot;
    bulletProperties = shot->GetComponent<Bullet>();
  } else {
    Log("Turret ", gameObject().Path(), ": no shot from ", path, ": ", error);
  }
  anim = gameObject().GetComponentInParent<Animator>();
  if (laserPoint) laserPoint->SetActive(false);
  timer = 0.0f;
  isAlreadyShoot = false;
}

void Turret::Update() {
  const bool running = warmUp || (gameMaster != nullptr && gameMaster->IsGameStarted() &&
                                  !gameMaster->IsGameEnded());
  if (!running || (screens_ != nullptr && screens_->IsGamePaused())) return;
  timer += scene().time().deltaTime;
  if (anim) anim->SetBool("IsShooting", false);
  // The sight follows the phase the frame began in, so it changes one frame after a shot.
  if (laserPoint) laserPoint->SetActive(!isAlreadyShoot);
  if (!bullet) return;
  const bool out = bullet->activeSelf();
  if (!isIntervalRandom) {
    if (timer >= FIXED_INTERVAL && !out)
      Fire();
    else if (timer >= FIXED_INTERVAL)
      Withdraw();
    return;
  }
  // The drawn value is the flight: the withdraw waits for it only while a shot is out, so the
  // aim that follows always lasts its full 0.75 s and the cycle keeps running.
  if (timer >= RANDOM_AIM && !out) {
    Fire();
    Random* game = scene().Service<Random>();
    temp = (game != nullptr ? *game : fallbackRandom_).Range(RANDOM_FLIGHT_MIN, RANDOM_FLIGHT_MAX);
  } else if (out && timer >= temp) {
    Withdraw();
  }
}

void Turret::Fire() {
  bullet->SetActive(true);
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::GUNSHOT);
  if (barrel) bullet->transform().SetPosition(barrel->transform().position());
  if (bulletProperties && direction) bulletProperties->SetTarget(direction->transform().position());
  if (anim) anim->SetBool("IsShooting", true);
  timer = 0.0f;
  isAlreadyShoot = true;
}

void Turret::Withdraw() {
  bullet->SetActive(false);
  timer = 0.0f;
  isAlreadyShoot = false;
}

void Turret::OnDisable() {
  // A shot out goes with the stage, and the turret with it back to the start of its aim: shown
  // again, it aims a whole phase with its sight before it fires. Left in its flight phase, it
  // would fire again with no warning. While aiming it keeps its phase.
  GameObject* shot = bullet.Get();
  if (shot == nullptr || shot->destroyed()) return;
  if (isAlreadyShoot)
    Withdraw();
  else
    shot->SetActive(false);
}

void Turret::WriteState(nlohmann::json& into, const StateWriter& write) const {
  nlohmann::json state = {
      {"timer", write.number(timer)}, {"temp", write.number(temp)}, {"shot", isAlreadyShoot}};
  if (GameObject* shot = bullet.Get()) state["bullet"] = write.object(*shot);
  into["turret"] = std::move(state);
}

}  // namespace upward
