#pragma once
// The advertising consent panel over the home screen: asks once whether advertisements may be
// personalised, and opens again from the settings panel.
#include "platform/Component.h"
#include "platform/Ref.h"

namespace upward {

class AdsManager;
class AudioManager;
class Button;
class GameManager;
class GameObject;
class UIManager;

class uiAdsConsent : public Component {
 public:
  Ref<GameObject> panel;
  Ref<Button> personalised;
  Ref<Button> nonPersonalised;

  // The managers, once, when the panel is built.
  void Awake() override;
  void Start() override;
  // Each time the home screen is shown: asks while the player has not answered.
  void OnEnable() override;
  // While the panel is up the promotion panel stays hidden (it is put on top of the canvas
  // whenever it shows), as it does under the leave confirmation.
  void Update() override;

  void ConsentEnabler(bool act);
  bool IsOpen() const;
  // The answers: 1 personalised, 0 non-personalised only.
  void Answer(int consent);
  // Back on the panel: closes it; unanswered, that counts as no to personalised advertising.
  void Back();

 private:
  // The advertising wrapper; none in a scene without advertising.
  AdsManager* Ads() const;

  GameManager* game_ = nullptr;
  AudioManager* audio_ = nullptr;
  UIManager* ui_ = nullptr;
  // The promotion panel was hidden for this panel and comes back when it closes.
  bool hidPromotion_ = false;
};

}  // namespace upward
