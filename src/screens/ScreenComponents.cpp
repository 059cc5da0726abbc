/*
 * Ties the text names of the screen components, their fields and their operations to the C++ types
 * and members behind them. One function makes a single pass, with one Register call per type, and
 * keeps no state of its own. The strings are independent of the members beside them, so renaming a
 * member leaves its entry under the old name.
 */
#include "screens/ScreenComponents.h"

#include "effects/VibrateController.h"
#include "platform/ComponentRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "screens/ScrollSnapping.h"
#include "screens/UILanguageSelection.h"
#include "screens/UIManager.h"
#include "screens/uiAdsConsent.h"
#include "screens/uiCharacterSelection.h"
#include "screens/uiHomeScreen.h"
#include "screens/uiIngame.h"
#include "screens/uiLoadingScreen.h"
#include "screens/uiPauseScreen.h"
#include "screens/uiResultScreen.h"
#include "screens/uiSettingsPanel.h"

namespace upward {

// The member pointers are checked by the compiler, so a removed member stops the build here. A
// misspelt string still compiles and has to be caught by hand.
void RegisterScreenComponents(ComponentRegistry& r) {
  // The screen references are not registered, because LoadAll fills them while it instantiates the
  // templates with this canvas.
  r.Register<UIManager>("UIManager").Field("canvas", &UIManager::canvas);
  // UIManager finds this component on the loading screen's object and awaits its LoadingAnim at
  // the end of start-up.
  r.Register<uiLoadingScreen>("uiLoadingScreen");
  // Declare has no entry because UIManager calls it directly, through homeScreenProperties, when
  // the home screen comes up.
  r.Register<uiHomeScreen>("uiHomeScreen")
      .Field("exitButton", &uiHomeScreen::exitButton)
      .Field("playButton", &uiHomeScreen::playButton)
      .Field("characterSelectionButton", &uiHomeScreen::characterSelectionButton)
      .Field("languageButton", &uiHomeScreen::languageButton)
      .Field("bestScoreText", &uiHomeScreen::bestScoreText)
      .Field("coinText", &uiHomeScreen::coinText)
      .Field("stageText", &uiHomeScreen::stageText)
      .Field("soundMute", &uiHomeScreen::soundMute)
      .Field("soundNotMute", &uiHomeScreen::soundNotMute)
      .Field("watchAdsForCoin", &uiHomeScreen::watchAdsForCoin)
      .Field("saveNotice", &uiHomeScreen::saveNotice)
      .Field("adsConsent", &uiHomeScreen::adsConsent)
      .Field("settingsPanel", &uiHomeScreen::settingsPanel)
      .Operation("GoToGameplay", &uiHomeScreen::GoToGameplay)
      .Operation("GoToCharacterSelection", &uiHomeScreen::GoToCharacterSelection)
      .Operation("GoToSelectLanguage", &uiHomeScreen::GoToSelectLanguage)
      .Operation("ToggleMuteSound", &uiHomeScreen::ToggleMuteSound)
      .Operation("GoToLeaveConfirmation", &uiHomeScreen::GoToLeaveConfirmation);
  // One onSprite and offSprite pair is registered for the whole panel, not one per switch. A field
  // name belongs to the type it is chained to, so languageButton can appear here, in uiHomeScreen
  // and in UILanguageSelection.
  r.Register<uiSettingsPanel>("uiSettingsPanel")
      .Field("panel", &uiSettingsPanel::panel)
      .Field("musicSwitch", &uiSettingsPanel::musicSwitch)
      .Field("effectsSwitch", &uiSettingsPanel::effectsSwitch)
      .Field("vibrationSwitch", &uiSettingsPanel::vibrationSwitch)
      .Field("privacyButton", &uiSettingsPanel::privacyButton)
      .Field("languageButton", &uiSettingsPanel::languageButton)
      .Field("closeButton", &uiSettingsPanel::closeButton)
      .Field("settingsButton", &uiSettingsPanel::settingsButton)
      .Field("onSprite", &uiSettingsPanel::onSprite)
      .Field("offSprite", &uiSettingsPanel::offSprite)
      .Operation("ToggleMusic", &uiSettingsPanel::ToggleMusic)
      .Operation("ToggleEffects", &uiSettingsPanel::ToggleEffects)
      .Operation("ToggleVibration", &uiSettingsPanel::ToggleVibration)
      .Operation("Back", &uiSettingsPanel::Back);
  // This panel has no row in UIManager's screen table; LeavingConfirmationEnabler switches it
  // without changing the screen beneath.
  r.Register<uiLeaveConfirmation>("uiLeaveConfirmation")
      .Field("no", &uiLeaveConfirmation::no)
      .Field("yes", &uiLeaveConfirmation::yes);
  // PlayScreensLink::HudBandHeight measures these seven parts one by one. A new part that can
  // cover the play column needs a line there too, or the band comes out too short.
  r.Register<uiIngame>("uiIngame")
      .Field("bestScore", &uiIngame::bestScore)
      .Field("score", &uiIngame::score)
      .Field("coin", &uiIngame::coin)
      .Field("stageText", &uiIngame::stageText)
      .Field("tutorialText", &uiIngame::tutorialText)
      .Field("tutorial", &uiIngame::tutorial)
      .Field("pauseButton", &uiIngame::pauseButton)
      .Operation("GoToPause", &uiIngame::GoToPause);
  // UIManager keeps this screen's object but not its component, so these operations are the way in
  // by name.
  r.Register<uiPauseScreen>("uiPauseScreen")
      .Field("resume", &uiPauseScreen::resume)
      .Field("back", &uiPauseScreen::back)
      .Field("restart", &uiPauseScreen::restart)
      .Operation("Resuming", &uiPauseScreen::Resuming)
      .Operation("Restart", &uiPauseScreen::Restart)
      .Operation("BackToMenu", &uiPauseScreen::BackToMenu);
  // Score, coins and the ads state arrive in code, from UIManager::EnterResult and
  // PlayScreensLink.
  r.Register<uiResultScreen>("uiResultScreen")
      .Field("scoreText", &uiResultScreen::scoreText)
      .Field("highScorePanel", &uiResultScreen::highScorePanel)
      .Field("highScoreParticle", &uiResultScreen::highScoreParticle)
      .Field("scorePanel", &uiResultScreen::scorePanel)
      .Field("coinsGet", &uiResultScreen::coinsGet)
      .Field("retry", &uiResultScreen::retry)
      .Field("back", &uiResultScreen::back)
      .Field("watchAds", &uiResultScreen::watchAds)
      .Field("scoreBasicText", &uiResultScreen::scoreBasicText)
      .Field("scoreHighText", &uiResultScreen::scoreHighText)
      .Field("adsText", &uiResultScreen::adsText)
      .Field("adsButton", &uiResultScreen::adsButton)
      .Field("vibrateControl", &uiResultScreen::vibrateControl)
      .Field("newBestVibration", &uiResultScreen::newBestVibration)
      .Operation("Retry", &uiResultScreen::Retry)
      .Operation("BackToMenu", &uiResultScreen::BackToMenu)
      .Operation("WatchAds", &uiResultScreen::WatchAds);
  // languageMainImage and languageButton are lists indexed by language id, so their entries must
  // follow the order of the Language values.
  r.Register<UILanguageSelection>("UILanguageSelection")
      .Field("exitButton", &UILanguageSelection::exitButton)
      .Field("languageMainImage", &UILanguageSelection::languageMainImage)
      .Field("languageButton", &UILanguageSelection::languageButton)
      .Field("selectedImg", &UILanguageSelection::selectedImg)
      .Field("selectedImgClick", &UILanguageSelection::selectedImgClick)
      .Field("deselectImg", &UILanguageSelection::deselectImg)
      .Field("deselectImgClick", &UILanguageSelection::deselectImgClick)
      .Operation("SetLanguage", &UILanguageSelection::SetLanguage)
      .Operation("GoToMainMenu", &UILanguageSelection::GoToMainMenu);
  // Nothing to fill in: Start finds the scroll view on its own object, the pages under the content
  // and the selection screen on the parent, so the carousel depends on that layout instead.
  r.Register<ScrollSnapping>("ScrollSnapping");
  // ScrollSnapping works these buttons and labels through the screen's getters.
  r.Register<uiCharacterSelection>("uiCharacterSelection")
      .Field("characterScrolling", &uiCharacterSelection::characterScrolling)
      .Field("selectedText", &uiCharacterSelection::selectedText)
      .Field("labelPrice", &uiCharacterSelection::labelPrice)
      .Field("exitButton", &uiCharacterSelection::exitButton)
      .Field("confirmButton", &uiCharacterSelection::confirmButton)
      .Field("buyButton", &uiCharacterSelection::buyButton)
      .Field("prevButton", &uiCharacterSelection::prevButton)
      .Field("nextButton", &uiCharacterSelection::nextButton)
      .Field("coinText", &uiCharacterSelection::coinText);
  // Back is registered for uiSettingsPanel as well; each entry calls the method of its own type.
  r.Register<uiAdsConsent>("uiAdsConsent")
      .Field("panel", &uiAdsConsent::panel)
      .Field("personalised", &uiAdsConsent::personalised)
      .Field("nonPersonalised", &uiAdsConsent::nonPersonalised)
      .Operation("Back", &uiAdsConsent::Back);
}

}  // namespace upward
