/*
 * Hands a language choice to the UI manager and then carries out the visible switch. SetLanguage
 * passes the id to UIManager, which stores it and calls LanguageSelected back here. That starts a
 * task which repaints the buttons, loads the language's texts and relabels the labels in turn.
 */
#include "screens/UILanguageSelection.h"

#include "effects/AudioManager.h"
#include "platform/Scene.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "screens/UIManager.h"
#include "text/DatabaseManager.h"
#include "text/Language.h"
#include "text/UiTextAutoSetup.h"
#include "world/GameManager.h"

namespace upward {

void UILanguageSelection::Awake() {
  uiMaster = UIManager::Instance();
  audioMaster = AudioManager::Instance();
}

void UILanguageSelection::Start() {
  if (exitButton) exitButton->AddListener([this] { GoToMainMenu(); });
}

void UILanguageSelection::Update() {
  Input* input = scene().GetSystem<Input>();
  if (input != nullptr && input->GetBackDown()) GoToMainMenu();
}

void UILanguageSelection::SetLanguage(int lang) {
  if (uiMaster != nullptr) uiMaster->SetLanguage(lang);
}

void UILanguageSelection::LanguageSelected(int lang) {
  // The task is started on the game manager instead of this screen, because start-up selects a
  // language while the screen is inactive, and the player may leave before the relabelling ends.
  if (GameManager* gm = GameManager::Instance()) gm->StartTask(_LanguageSelected(lang));
}

Task UILanguageSelection::_LanguageSelected(int lang) {
  // Everything is set to deselected before the one choice is marked, so no earlier mark remains.
  // The work is spread out: six buttons and six images take twelve physics steps.
  for (auto& button : languageButton) {
    if (button) button->pressedSprite = deselectImgClick;
    co_await NextPhysicsStep{};
  }
  for (auto& image : languageMainImage) {
    if (image) image->SetSprite(deselectImg);
    co_await NextPhysicsStep{};
  }
  // An id beyond the buttons (a damaged store) marks no button but still loads its folder.
  if (lang >= 0 && static_cast<size_t>(lang) < languageButton.size() &&
      languageButton[static_cast<size_t>(lang)])
    languageButton[static_cast<size_t>(lang)]->pressedSprite = selectedImgClick;
  if (lang >= 0 && static_cast<size_t>(lang) < languageMainImage.size() &&
      languageMainImage[static_cast<size_t>(lang)])
    languageMainImage[static_cast<size_t>(lang)]->SetSprite(selectedImg);
  const std::string folder(LanguageFolder(lang));
  DatabaseManager* db = DatabaseManager::Instance();
  if (db == nullptr) co_return;
  co_await db->Init(folder);
  // Labels are relabelled one per step; the list is copied since relabelling may register more.
  const auto labels = db->labels;
  for (const auto& label : labels) {
    if (label) label->SetupLabel();
    co_await NextPhysicsStep{};
  }
}

void UILanguageSelection::GoToMainMenu() {
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::BUTTON);
  if (uiMaster != nullptr)
    uiMaster->ChangeUIState(UIManager::LANGUAGE_SCREEN, UIManager::HOME_SCREEN);
}

}  // namespace upward
