#pragma once
// The home screen: best score, coins, stage; play, characters, language, sound on/off, the coin
// offer, and leaving the app through the confirmation panel.
#include "platform/Component.h"
#include "platform/Ref.h"

namespace upward {

class AudioManager;
class Button;
class GameManager;
class Text;
class UIManager;
class uiAdsConsent;
class uiSettingsPanel;

class uiHomeScreen : public Component {
 public:
  UIManager* uiMaster = nullptr;
  GameManager* gameMaster = nullptr;
  AudioManager* audioMaster = nullptr;
  Ref<Button> exitButton;
  Ref<Button> playButton;
  Ref<Button> characterSelectionButton;
  Ref<Button> languageButton;
  Ref<Text> bestScoreText;
  Ref<Text> coinText;
  Ref<Text> stageText;
  Ref<GameObject> soundMute;
  Ref<GameObject> soundNotMute;
  Ref<Button> watchAdsForCoin;
  // The notice that progress cannot be saved, shown while the store cannot write.
  Ref<GameObject> saveNotice;
  Ref<uiAdsConsent> adsConsent;
  Ref<uiSettingsPanel> settingsPanel;
  bool isSoundMuted = false;

  // The managers, once, when the screen is built.
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void Update() override;

  void Declare();
  void GoToGameplay();
  void GoToCharacterSelection();
  void GoToSelectLanguage();
  void ToggleMuteSound();
  void GetCoin();
  void GoToLeaveConfirmation();
  void ActivateAllButton();
  // Makes the screen's own buttons pressable or not, while a panel lies over it; they stay
  // unpressable while the settings or the consent panel is still open.
  void HomeButtonsEnabler(bool act);

 private:
  void ShowSoundIcons();
  void MuteSources(bool mute);
  void RefreshLabels();
  void ShowSaveNotice();
  // Shows the coin offer once a rewarded advertisement is ready, if it has not been taken.
  void ShowCoinOffer();
};

// The panel over the home screen that asks whether to leave the app.
class uiLeaveConfirmation : public Component {
 public:
  UIManager* uiMaster = nullptr;
  AudioManager* audioMaster = nullptr;
  Ref<Button> no;
  Ref<Button> yes;

  void Start() override;
  void Update() override;

  void No();
  void Yes();
};

}  // namespace upward
