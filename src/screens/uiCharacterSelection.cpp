/*
 * Turns the character screen's buttons into calls on the carousel and the game manager. The
 * carousel's current page is the character's index: the same number is chosen as skin, priced and
 * unlocked. After a choice or a purchase the carousel settles the confirm and buy buttons again,
 * and Declare does so for the whole screen.
 */
#include "screens/uiCharacterSelection.h"

#include <string>

#include "core/GameStore.h"
#include "effects/AudioManager.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "screens/ScrollSnapping.h"
#include "screens/UIManager.h"
#include "world/GameManager.h"
#include "world/SkinController.h"

namespace upward {

namespace {
// Passes an unassigned button on to the carousel as a null object instead of dereferencing it.
GameObject* ObjectOf(Component* c) { return c ? &c->gameObject() : nullptr; }
}  // namespace

void uiCharacterSelection::Start() {
  uiMaster = UIManager::Instance();
  gameMaster = GameManager::Instance();
  audioMaster = AudioManager::Instance();
  if (exitButton) exitButton->AddListener([this] { GoToMainMenu(); });
  if (confirmButton) confirmButton->AddListener([this] { SelectCharacter(); });
  if (buyButton) buyButton->AddListener([this] { BuyCharacter(); });
  if (prevButton) prevButton->AddListener([this] { PreviousSelection(); });
  if (nextButton) nextButton->AddListener([this] { NextSelection(); });
}

void uiCharacterSelection::Update() {
  Input* input = scene().GetSystem<Input>();
  if (input != nullptr && input->GetBackDown()) GoToMainMenu();
}

void uiCharacterSelection::GoToMainMenu() {
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::BUTTON);
  if (uiMaster != nullptr)
    uiMaster->ChangeUIState(UIManager::CHARACTER_SELECTION_SCREEN, UIManager::HOME_SCREEN);
}

// The skin is set before the carousel and the background are updated, so both run with the new
// choice in place. Without a carousel or a game manager only the click is heard.
void uiCharacterSelection::SelectCharacter() {
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::BUTTON);
  ScrollSnapping* carousel = characterScrolling.Get();
  if (carousel == nullptr || gameMaster == nullptr) return;
  gameMaster->SetSkin(carousel->GetCurrentPage());
  carousel->SelectCharacter();
  gameMaster->ChangeBackground();
  carousel->CheckUnlockables(ObjectOf(confirmButton.Get()), ObjectOf(buyButton.Get()));
}

void uiCharacterSelection::BuyCharacter() {
  ScrollSnapping* carousel = characterScrolling.Get();
  SkinController* skins = gameMaster ? gameMaster->GetSkinSystem() : nullptr;
  if (carousel == nullptr || skins == nullptr) return;
  // Read once, so that the price, the unlock and the page shown all belong to the same character.
  const int page = carousel->GetCurrentPage();
  const int price = skins->GetPrice(page);
  // The lowered balance and the unlock are one stored group: a crash between the two writes can
  // neither take the coins without the character nor give it for free.
  bool paid = false;
  StoreTransaction(*this, [&] {
    paid = gameMaster->PurchaseAvailable(price);
    if (paid) gameMaster->UnlockSkin(page);
  });
  // Still false when PurchaseAvailable refused the price; UnlockSkin was then not called, and the
  // carousel and the coin label stay as they were.
  if (!paid) {
    if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::NEGATIVE_BUTTON);
    return;
  }
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::PURCHASE);
  // The carousel is told of the purchase before CheckUnlockables chooses between the confirm and
  // buy buttons, and the label is rewritten last from the lowered balance.
  carousel->PurchaseCharacter();
  carousel->CheckUnlockables(ObjectOf(confirmButton.Get()), ObjectOf(buyButton.Get()));
  RefreshCoin();
}

void uiCharacterSelection::PreviousSelection() {
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::BUTTON);
  // The page moves first, so that CheckSelected settles the label for the new page and not the one
  // just left.
  if (ScrollSnapping* carousel = characterScrolling.Get()) {
    carousel->PrevChoice();
    carousel->CheckSelected(selectedText.Get());
  }
}

void uiCharacterSelection::NextSelection() {
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::BUTTON);
  if (ScrollSnapping* carousel = characterScrolling.Get()) {
    carousel->NextChoice();
    carousel->CheckSelected(selectedText.Get());
  }
}

void uiCharacterSelection::RefreshCoin() {
  if (coinText && gameMaster != nullptr) coinText->SetText(std::to_string(gameMaster->GetCoin()));
}

// Settles the arrows, the confirm and buy buttons and the selected label before the carousel's own
// Declare. The balance is refreshed even when there is no carousel.
void uiCharacterSelection::Declare() {
  ScrollSnapping* carousel = characterScrolling.Get();
  if (carousel != nullptr) {
    carousel->ButtonEnabler(ObjectOf(prevButton.Get()), ObjectOf(nextButton.Get()));
    carousel->CheckUnlockables(ObjectOf(confirmButton.Get()), ObjectOf(buyButton.Get()));
    carousel->CheckSelected(selectedText.Get());
    carousel->Declare();
  }
  RefreshCoin();
}

}  // namespace upward
