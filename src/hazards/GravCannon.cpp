/*
 * Makes one shot from a template in Start and reuses it for each launch: Shoot places, shows and
 * launches it, and OnDisable hides it along with the cannon. If no shot could be made, Shoot does
 * nothing.
 */
#include "hazards/GravCannon.h"

#include <string>

#include "hazards/GravBullet.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Template.h"

namespace upward {

void GravCannon::Start() {
  const std::string path = std::string(PROP_PATH) + "GravBullet";
  std::string error;
  TemplateLibrary* templates = scene().templates();
  GameObject* shot =
      templates != nullptr ? templates->Instantiate(path, scene(), nullptr, &error) : nullptr;
  if (shot == nullptr) {
    Log("GravCannon ", gameObject().Path(), ": no shot from ", path, ": ", error);
    return;
  }
  shot->SetActive(false);
  gravBullet = shot;
  bulletProperties = shot->GetComponent<GravBullet>();
}

void GravCannon::Shoot() {
  GameObject* shot = gravBullet.Get();
  if (shot == nullptr || !bulletProperties) return;
  // The position must be set before Declare, which picks the launch velocity from the shot's side
  // of x = 0: a muzzle at x = -2 gives forceLeft.
  if (barrel) shot->transform().SetPosition(barrel->transform().position());
  shot->SetActive(true);
  bulletProperties->Declare();
}

void GravCannon::OnDisable() {
  if (GameObject* shot = gravBullet.Get(); shot != nullptr && !shot->destroyed())
    shot->SetActive(false);
}

void GravCannon::WriteState(nlohmann::json& into, const StateWriter& write) const {
  if (GameObject* shot = gravBullet.Get()) into["gravShot"] = write.object(*shot);
}

}  // namespace upward
