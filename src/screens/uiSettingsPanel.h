#pragma once
// The settings panel over the home screen, behind its gear button: music, sound effects and
// vibration, each switched on or off and stored; the advertising privacy question; and the
// language screen.
#include <string>

#include "platform/Component.h"
#include "platform/Ref.h"

namespace upward {

class AudioManager;
class Button;
class GameManager;
class GameObject;
class UIManager;
class uiHomeScreen;

class uiSettingsPanel : public Component {
 public:
  Ref<GameObject> panel;
  // Each switch's picture is onSprite while its setting is on, offSprite while it is off.
  Ref<Button> musicSwitch;
  Ref<Button> effectsSwitch;
  Ref<Button> vibrationSwitch;
  Ref<Button> privacyButton;
  Ref<Button> languageButton;
  Ref<Button> closeButton;
  // The home screen's gear button, which opens the panel.
  Ref<Button> settingsButton;
  std::string onSprite;
  std::string offSprite;

  // The managers, once, when the panel is built.
  void Awake() override;
  void Start() override;
  // While the panel is up the promotion panel stays hidden, as under the consent question.
  void Update() override;

  void SettingsEnabler(bool act);
  bool IsOpen() const;
  void ToggleMusic();
  void ToggleEffects();
  void ToggleVibration();
  // Asks the advertising consent question again, over this panel.
  void OpenPrivacy();
  // Closes the panel and goes to the language screen.
  void OpenLanguage();
  // Back on the panel: closes it.
  void Back();
  // Makes the panel's buttons pressable or not, while the consent question lies over it.
  void ButtonsEnabler(bool act);

 private:
  void PlayButtonSound() const;
  uiHomeScreen* Home() const;
  // Shows every switch as its setting stands, and which of the rows can be used here.
  void ShowSwitches();
  void ShowSwitch(Button* b, bool on) const;
  // The promotion panel was hidden for this panel and comes back when it closes.
  bool hidPromotion_ = false;
  AudioManager* audio_ = nullptr;
  UIManager* ui_ = nullptr;
  GameManager* game_ = nullptr;
};

}  // namespace upward
