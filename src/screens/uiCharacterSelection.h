/*
 * Declares a component whose parts are public references that the class itself never fills, so
 * they have to be set from outside. Start connects the buttons to the public handlers, and Declare
 * refreshes what is shown.
 */
#pragma once
// The character selection screen: browse, buy and choose characters; the carousel drives its
// buttons and labels through the getters.
#include "platform/Component.h"
#include "platform/Ref.h"

namespace upward {

class AudioManager;
class Button;
class GameManager;
class ScrollSnapping;
class Text;
class UIManager;

class uiCharacterSelection : public Component {
 public:
  // These three are null until Start has run, and the handlers check for that before using them.
  UIManager* uiMaster = nullptr;
  GameManager* gameMaster = nullptr;
  AudioManager* audioMaster = nullptr;
  Ref<ScrollSnapping> characterScrolling;
  Ref<GameObject> selectedText;
  Ref<Text> labelPrice;
  Ref<Button> exitButton;
  Ref<Button> confirmButton;
  Ref<Button> buyButton;
  Ref<Button> prevButton;
  Ref<Button> nextButton;
  Ref<Text> coinText;

  void Start() override;
  void Update() override;

  void Declare();
  void RefreshCoin();
  // The getters give out plain pointers that are null while the part is unset, so callers have to
  // check them.
  ScrollSnapping* GetScrollSnapping() const { return characterScrolling.Get(); }
  Button* GetPrevButton() const { return prevButton.Get(); }
  Button* GetNextButton() const { return nextButton.Get(); }
  Button* GetConfirmButton() const { return confirmButton.Get(); }
  Button* GetBuyButton() const { return buyButton.Get(); }
  GameObject* GetSelectedText() const { return selectedText.Get(); }
  Text* GetLabelPrice() const { return labelPrice.Get(); }

  void GoToMainMenu();
  void SelectCharacter();
  void BuyCharacter();
  void PreviousSelection();
  void NextSelection();
};

}  // namespace upward
