#pragma once
// A cannon whose firing moment comes from its animation: each Shoot launches its one gravity
// shot from the muzzle.
#include <string_view>

#include "hazards/HazardState.h"
#include "platform/Component.h"
#include "platform/Ref.h"

namespace upward {

class GameObject;
class GravBullet;

class GravCannon : public Component, public HazardState {
 public:
  void Start() override;
  // The shot goes with the cannon's stage, so a shot of one climb never meets the next.
  void OnDisable() override;

  // Fires the cannon; called by name from its firing animation.
  void Shoot();

  // The muzzle (scene configuration).
  Ref<GameObject> barrel;

  GameObject* GetGravBullet() const { return gravBullet.Get(); }

  void WriteState(nlohmann::json& into, const StateWriter& write) const override;

 private:
  static constexpr std::string_view PROP_PATH = "Prefabs/Property/";

  Ref<GameObject> gravBullet;
  Ref<GravBullet> bulletProperties;
};

}  // namespace upward
