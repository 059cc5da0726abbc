/*
 * Holds the characters in parallel arrays indexed by skin, and forwards requests to the one that
 * skin selects. Start restores the choice and the unlocks from the store, and Preload builds the
 * characters hidden with their controllers disabled. For a run, SpawnCharacter shows the current
 * one and CharacterControlEnabler then lets it act; ResetAll undoes both.
 */
#include "world/SkinController.h"

#include <string>

#include "core/GameStore.h"
#include "core/StoredKeys.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Template.h"
#include "world/PlayerController.h"

namespace upward {

void SkinController::Start() {
  skin = StoreGetInt(*this, StoredKeys::CHARACTER_DEFAULT, 0);
  // The stored value is used as an array index, so one outside 0 to 4 is replaced before anything
  // reads it.
  if (skin < 0 || skin >= MAX_SKIN) {
    Log("stored \"CharacterDefault\" ", skin, " is not a character; using the first");
    skin = 0;
  }
  // Character 0 needs no stored unlock, and its price stays at the array's initial 0.
  unlockedSkin[0] = true;
  for (int k = 1; k < MAX_SKIN; ++k)
    unlockedSkin[static_cast<size_t>(k)] =
        StoreGetInt(*this, StoredKeys::CHARACTER_UNLOCKED[k], 0) > 0;
  for (int k = 1; k < MAX_SKIN; ++k) priceCharacter[static_cast<size_t>(k)] = PRICES[k];
}

Task SkinController::Preload(Transform* p) {
  TemplateLibrary* templates = scene().templates();
  for (int i = 0; i < MAX_SKIN; ++i) {
    const std::string path = std::string(PLAYER_PATH) + "Player" + std::to_string(i + 1);
    GameObject* parent = p ? &p->gameObject() : nullptr;
    std::string error = "no templates";
    GameObject* character =
        templates ? templates->Instantiate(path, scene(), parent, &error) : nullptr;
    characterSkin[static_cast<size_t>(i)] = character;
    if (character == nullptr && loadError.empty())
      loadError = "character template " + path + " could not be built: " + error;
    if (character != nullptr) {
      PlayerController* control = character->GetComponent<PlayerController>();
      characterControl[static_cast<size_t>(i)] = control;
      // Disabled separately from the object, so the character can later be shown without its
      // Update taking input.
      if (control != nullptr) control->SetEnabled(false);
      character->SetActive(false);
    }
    co_await NextPhysicsStep{};
  }
  if (skin >= 0 && skin < MAX_SKIN)
    if (GameObject* current = characterSkin[static_cast<size_t>(skin)].Get())
      current->SetActive(false);
}

// An unknown character also costs 0, so the price alone does not prove that one exists: 3 gives
// 500, while 0 and 5 both give 0.
int SkinController::GetPrice(int character) const {
  return character >= 0 && character < MAX_SKIN ? priceCharacter[static_cast<size_t>(character)]
                                                : 0;
}

bool SkinController::IsSkinUnlocked(int index) const {
  return index >= 0 && index < MAX_SKIN && unlockedSkin[static_cast<size_t>(index)];
}

// Changes the index only: nothing is stored, shown or hidden, and the unlock is not checked here.
void SkinController::ChangeSkin(int index) {
  if (index < 0 || index >= MAX_SKIN) {
    Log("character ", index, " does not exist; keeping character ", skin);
    return;
  }
  skin = index;
}

void SkinController::UnlockSkin(int index) {
  const int k = index >= 1 && index <= 4 ? index : 4;
  // Start reads any value above 0 as unlocked, so this 1 carries the unlock into the next launch.
  StoreSetInt(*this, StoredKeys::CHARACTER_UNLOCKED[k], 1);
  unlockedSkin[static_cast<size_t>(k)] = true;
}

PlayerController* SkinController::Current() const {
  if (skin < 0 || skin >= MAX_SKIN) return nullptr;
  return characterControl[static_cast<size_t>(skin)].Get();
}

// False while the character is hidden or its controller is disabled, which makes Jump and Death do
// nothing then.
bool SkinController::CurrentIsLive() const {
  PlayerController* c = Current();
  return c != nullptr && c->isActiveAndEnabled();
}

void SkinController::SpawnCharacter() {
  if (skin < 0 || skin >= MAX_SKIN) return;
  GameObject* character = characterSkin[static_cast<size_t>(skin)].Get();
  if (character == nullptr) return;
  // Placed before it is activated, so a hidden character first appears at its start position.
  character->transform().SetPosition(START_POSITIONS[skin]);
  character->SetActive(true);
  // Declare clears the animator's pickup and death flags left by an earlier run. The controller's
  // enabled state is not touched here.
  if (PlayerController* c = Current()) c->Declare();
}

void SkinController::ResetAll() {
  for (int i = 0; i < MAX_SKIN; ++i) {
    if (PlayerController* c = characterControl[static_cast<size_t>(i)].Get()) c->SetEnabled(false);
    if (GameObject* o = characterSkin[static_cast<size_t>(i)].Get()) o->SetActive(false);
  }
}

void SkinController::CharacterControlEnabler(bool act) {
  if (PlayerController* c = Current()) c->SetEnabled(act);
}

// Works with a disabled controller too, as it skips the CurrentIsLive check; the task ends by
// starting the game.
void SkinController::PlayPickup() {
  if (PlayerController* c = Current()) c->StartTask(c->PickupDiamond(0.75f));
}

void SkinController::SetToIdleState() {
  if (PlayerController* c = Current()) c->SetToIdleState();
}

void SkinController::Jump() {
  if (CurrentIsLive()) Current()->Jump();
}

void SkinController::Death() {
  if (CurrentIsLive()) Current()->PlayDeath();
}

}  // namespace upward
