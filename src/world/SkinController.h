#pragma once
// The character set: creates the five characters, knows the current one, unlocks and prices them,
// places the current one for a run and passes requests to it only.
#include <array>
#include <string>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Task.h"

namespace upward {

class PlayerController;
class Transform;

class SkinController : public Component {
 public:
  static constexpr const char* PLAYER_PATH = "Prefabs/Players/";
  static constexpr int MAX_SKIN = 5;
  static constexpr int PRICES[MAX_SKIN] = {0, 200, 400, 500, 800};
  static constexpr Vec2 START_POSITIONS[MAX_SKIN] = {
      {-0.22f, 3.77f}, {-0.266f, 3.7f}, {-0.272f, 3.51f}, {-0.266f, 3.7f}, {-0.272f, 3.51f}};

  std::array<Ref<GameObject>, MAX_SKIN> characterSkin{};
  std::array<Ref<PlayerController>, MAX_SKIN> characterControl{};
  std::array<int, MAX_SKIN> priceCharacter{};
  int skin = 0;
  std::array<bool, MAX_SKIN> unlockedSkin{};
  // Why Preload could not build a character (the first template that failed); empty when fine.
  std::string loadError;

  void Start() override;

  Task Preload(Transform* p);
  int GetPrice(int character) const;
  bool IsSkinUnlocked(int index) const;
  int GetSkin() const { return skin; }
  void ChangeSkin(int index);
  void UnlockSkin(int index);
  void SpawnCharacter();
  void ResetAll();
  void CharacterControlEnabler(bool act);
  void PlayPickup();
  void SetToIdleState();
  void Jump();
  void Death();

  // The current character's controller, or null.
  PlayerController* Current() const;

 private:
  bool CurrentIsLive() const;
};

}  // namespace upward
