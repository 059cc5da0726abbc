#pragma once
// The in-game HUD: score, best score, coins, stage label, the tutorial hint, the pause button,
// and the taps that make the character jump.
#include "platform/Component.h"
#include "platform/Ref.h"

namespace upward {

class AudioManager;
class Button;
class GameManager;
class Text;
class UIManager;

class uiIngame : public Component {
 public:
  UIManager* uiMaster = nullptr;
  GameManager* gameMaster = nullptr;
  AudioManager* audioMaster = nullptr;
  Ref<Text> bestScore;
  Ref<Text> score;
  Ref<Text> coin;
  Ref<Text> stageText;
  Ref<GameObject> tutorialText;
  Ref<GameObject> tutorial;
  Ref<Button> pauseButton;
  bool isTutorial = false;
  float timer = 0.0f;

  // The managers, once, when the screen is built.
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;

  void Jump();
  void GoToPause();
  void ChangeBestScore(int value);
  void ChangeCurrentScore(int value);
  void ChangeCoinsGet(int value);
  void ChangeStageText();
  void Declare();

 private:
  void TutorialEnabler(bool act);
  // Menu keys are off while the HUD is the screen in front.
  void UpdateMenuNavigation();
};

}  // namespace upward
