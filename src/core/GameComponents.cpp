/*
 * Fills a ComponentRegistry with the game's component types, so that types, fields and operations
 * can be reached by text name. RegisterGameComponents is the entry point; it passes one registry
 * through the text components' registration and then through four local helpers grouped by area.
 * Fields are bound as member pointers, and operations as member functions or, in one case, a
 * lambda. The compiler checks the members but not the strings, so renaming a member does not
 * rename its entry.
 */
#include "core/GameComponents.h"

#include "core/Currency.h"
#include "core/GameManager.h"
#include "core/ScoreSystem.h"
#include "effects/AudioManager.h"
#include "effects/ParticleController.h"
#include "effects/VibrateController.h"
#include "hazards/DangerCollide.h"
#include "hazards/Diamond.h"
#include "hazards/FinishCollide.h"
#include "hazards/HazardComponents.h"
#include "hazards/InvisFloor.h"
#include "platform/ComponentRegistry.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "screens/ScrollSnapping.h"
#include "screens/UILanguageSelection.h"
#include "screens/UIManager.h"
#include "screens/uiCharacterSelection.h"
#include "screens/uiHomeScreen.h"
#include "screens/uiIngame.h"
#include "screens/uiLoadingScreen.h"
#include "screens/uiPauseScreen.h"
#include "screens/uiResultScreen.h"
#include "text/TextComponents.h"
#include "world/BackgroundController.h"
#include "world/PlayerController.h"
#include "world/Rope.h"
#include "world/SkinController.h"
#include "world/StageController.h"

namespace upward {

namespace {

// GameManager's references point at types that other helpers register: StageController,
// SkinController and BackgroundController in RegisterWorld, ParticleController in
// RegisterHazardsAndEffects. Calling this helper alone would leave those types out.
void RegisterCore(ComponentRegistry& r) {
  // Only the references to scene objects and controllers are listed. uiMaster is not among them
  // because PreLoad sets it from UIManager::Instance(), and the run flags are absent because the
  // run methods set them in code.
  r.Register<GameManager>("GameManager")
      .Field("obstacleParent", &GameManager::obstacleParent)
      .Field("characterParent", &GameManager::characterParent)
      .Field("particleParent", &GameManager::particleParent)
      .Field("backgroundParent", &GameManager::backgroundParent)
      .Field("stageControl", &GameManager::stageControl)
      .Field("skinControl", &GameManager::skinControl)
      .Field("particleControl", &GameManager::particleControl)
      .Field("backgroundControl", &GameManager::backgroundControl)
      .Field("scoreSystem", &GameManager::scoreSystem)
      .Field("currency", &GameManager::currency);
  r.Register<ScoreSystem>("ScoreSystem");
  r.Register<Currency>("Currency");
}

// The controllers here are registered by name alone, with no fields or operations; GameManager
// reaches them through its own references. PlayerController and Rope also expose operations, which
// can be invoked by name without a caller in C++.
void RegisterWorld(ComponentRegistry& r) {
  r.Register<StageController>("StageController");
  r.Register<SkinController>("SkinController");
  r.Register<BackgroundController>("BackgroundController");
  // jumpVelocity is exposed as a field because it differs per character and stays template data,
  // which the content tools read too. Changing this string would break the match with templates
  // that use it.
  r.Register<PlayerController>("PlayerController")
      .Field("jumpVelocity", &PlayerController::jumpVelocity)
      .Operation("PlayPickupDiamond", &PlayerController::PlayPickupDiamond)
      .Operation("BoxColliderEnabler", &PlayerController::BoxColliderEnabler);
  // This operation is bound straight to the Rope component. GameManager::MoveRope is a separate
  // path that goes through BackgroundController, so a change to one signature does not carry over
  // to the other.
  r.Register<Rope>("Rope").Operation("MoveRope", &Rope::MoveRope);
}

// Mixes collision types with sound, particle and vibration types; the grouping has no effect on
// the result, since all go into the same registry.
void RegisterHazardsAndEffects(ComponentRegistry& r) {
  r.Register<DangerCollide>("DangerCollide")
      .Operation("BoxTriggerEnabler", &DangerCollide::BoxTriggerEnabler);
  r.Register<FinishCollide>("FinishCollide");
  r.Register<Diamond>("Diamond");
  // box and trigger are two separate references, so both names have to stay distinct and each has
  // to keep its own member.
  r.Register<InvisFloor>("InvisFloor")
      .Field("box", &InvisFloor::box)
      .Field("trigger", &InvisFloor::trigger);
  r.Register<AudioManager>("AudioManager")
      .Field("audioSourceBGM", &AudioManager::audioSourceBGM)
      .Field("audioSourceSFX", &AudioManager::audioSourceSFX);
  r.Register<ParticleController>("ParticleController");
  // Vib is bound directly because it needs no adapter. DoVibrate is declared with an Int argument
  // and goes through a lambda that unpacks the argument first.
  r.Register<VibrateController>("VibrateController")
      .Operation("Vib", &VibrateController::Vib)
      .Operation("DoVibrate", ArgKind::Int, [](VibrateController& v, const OperationArg& a) {
        // std::get<int> matches the ArgKind::Int declared above; if the declared kind changes,
        // this type has to change with it. The int is then widened to 64 bits for DoVibrate, so 50
        // arrives as 50 and no value is lost.
        v.DoVibrate(static_cast<std::int64_t>(std::get<int>(a)));
      });
  // Adds further types to the same registry, so a type registered there should not be repeated in
  // this helper.
  RegisterHazardComponents(r);
}

// Names belong to the type they are registered on, so screens can share them: exitButton appears
// on three screens and BackToMenu on two, each bound to its own class's member.
void RegisterScreens(ComponentRegistry& r) {
  r.Register<UIManager>("UIManager").Field("canvas", &UIManager::canvas);
  r.Register<uiLoadingScreen>("uiLoadingScreen");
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
      .Operation("GoToGameplay", &uiHomeScreen::GoToGameplay)
      .Operation("GoToCharacterSelection", &uiHomeScreen::GoToCharacterSelection)
      .Operation("GoToSelectLanguage", &uiHomeScreen::GoToSelectLanguage)
      .Operation("ToggleMuteSound", &uiHomeScreen::ToggleMuteSound)
      .Operation("GoToLeaveConfirmation", &uiHomeScreen::GoToLeaveConfirmation);
  // Exposes its two buttons as fields but no operations, so a press cannot be bound by name to a
  // method through this entry.
  r.Register<uiLeaveConfirmation>("uiLeaveConfirmation")
      .Field("no", &uiLeaveConfirmation::no)
      .Field("yes", &uiLeaveConfirmation::yes);
  r.Register<uiIngame>("uiIngame")
      .Field("bestScore", &uiIngame::bestScore)
      .Field("score", &uiIngame::score)
      .Field("coin", &uiIngame::coin)
      .Field("stageText", &uiIngame::stageText)
      .Field("tutorialText", &uiIngame::tutorialText)
      .Field("tutorial", &uiIngame::tutorial)
      .Field("pauseButton", &uiIngame::pauseButton)
      .Operation("GoToPause", &uiIngame::GoToPause);
  r.Register<uiPauseScreen>("uiPauseScreen")
      .Field("resume", &uiPauseScreen::resume)
      .Field("back", &uiPauseScreen::back)
      .Operation("Resuming", &uiPauseScreen::Resuming)
      .Operation("BackToMenu", &uiPauseScreen::BackToMenu);
  // BackToMenu here is bound to uiResultScreen's own method, not to the one on uiPauseScreen;
  // changing how a run is left from one screen leaves the other as it was.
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
      .Operation("Retry", &uiResultScreen::Retry)
      .Operation("BackToMenu", &uiResultScreen::BackToMenu)
      .Operation("WatchAds", &uiResultScreen::WatchAds);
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
  r.Register<ScrollSnapping>("ScrollSnapping");
  // Unlike the language screen, this one registers no operations, so its buttons can be found by
  // name but its methods cannot be called by name through this entry.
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
}

}  // namespace

// A new component type belongs in one of the helpers called here; a helper that is not called from
// this function leaves its types unregistered without any compile error beyond an unused-function
// warning.
void RegisterGameComponents(ComponentRegistry& registry) {
  RegisterTextComponents(registry);
  RegisterCore(registry);
  RegisterWorld(registry);
  RegisterHazardsAndEffects(registry);
  RegisterScreens(registry);
}

}  // namespace upward
