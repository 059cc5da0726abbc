#pragma once
// The result screen: the run's score and coins, the new-best display, retry, home, and the
// rewarded advertisement that doubles the run's coins.
#include "platform/Component.h"
#include "platform/Ref.h"

namespace upward {

class AudioManager;
class Button;
class GameManager;
class Text;
class UIManager;
class VibrateController;

class uiResultScreen : public Component {
 public:
  UIManager* uiMaster = nullptr;
  GameManager* gameMaster = nullptr;
  AudioManager* audioMaster = nullptr;
  Ref<Text> scoreText;
  Ref<GameObject> highScorePanel;
  Ref<GameObject> highScoreParticle;
  Ref<GameObject> scorePanel;
  Ref<Text> coinsGet;
  Ref<Button> retry;
  Ref<Button> back;
  Ref<Button> watchAds;
  Ref<GameObject> scoreBasicText;
  Ref<GameObject> scoreHighText;
  Ref<GameObject> adsText;
  Ref<GameObject> adsButton;
  // Vibrates with the new-best sound, for newBestVibration milliseconds.
  Ref<VibrateController> vibrateControl;
  int newBestVibration = 0;

  // The managers, once, when the screen is built.
  void Awake() override;
  void Start() override;
  void Update() override;

  void Retry();
  void BackToMenu();
  void WatchAds();
  void CancelWatchAds() {}
  void NewHighScoreCheck(bool param);
  void AdsActivator(bool act);
  void ForceAdsActivator(bool act);
  void TotalScoreGet(int value);
  void TotalCoinsGet(int value);
};

}  // namespace upward
