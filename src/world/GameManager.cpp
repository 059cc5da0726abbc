/*
 * Moves a run through its states and coordinates the world controllers, score, coins, store and
 * screens at each change. PreLoad builds the world, StartGame opens play, and FinishGame either
 * ends the run on a death or closes a cleared stage so that the climb can go on. isFirstStarted
 * links these steps: a death or a full reset raises it, and the next ResetGame then puts back the
 * character and the score, while after a cleared stage both carry on. The controller references
 * may be empty, so they are tested before use and the queries fall back to zero or false.
 */
#include "world/GameManager.h"

#include <string>

#include "core/Advertising.h"
#include "core/Currency.h"
#include "core/GameStore.h"
#include "core/ScoreSystem.h"
#include "effects/ParticleController.h"
#include "platform/AppInfo.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/analytics/Analytics.h"
#include "platform/input/Input.h"
#include "world/BackgroundController.h"
#include "world/PlayScreens.h"
#include "world/SkinController.h"
#include "world/StageController.h"

namespace upward {

void GameManager::Start() {
  if (Analytics* analytics = scene().Service<Analytics>()) analytics->Initialize();
  alreadyOffered = false;
}

Task GameManager::PreLoad() {
  co_await NextPhysicsStep{};
  // A world without one of its stages, characters or props cannot be played: the start stops
  // at the first template that fails, as it does for a screen.
  if (stageControl) co_await Completion(StartTask(stageControl->Preload()));
  // The first flag keeps the created stages hidden. With stageWillLoaded at 2 and a current index
  // of 7, the objects for 6, 7 and 8 are made. Errors from both steps land in the same loadError,
  // which keeps the earliest, so one check after them is enough.
  if (stageControl) co_await Completion(StartTask(stageControl->LoadStage(true, false)));
  if (stageControl && !stageControl->loadError.empty()) {
    preloadError = stageControl->loadError;
    co_return;
  }
  if (skinControl)
    co_await Completion(
        StartTask(skinControl->Preload(characterParent ? &characterParent->transform() : nullptr)));
  if (skinControl && !skinControl->loadError.empty()) {
    preloadError = skinControl->loadError;
    co_return;
  }
  if (particleControl)
    co_await Completion(StartTask(
        particleControl->Preload(particleParent ? &particleParent->transform() : nullptr)));
  if (backgroundControl)
    co_await Completion(StartTask(
        backgroundControl->Preload(backgroundParent ? &backgroundParent->transform() : nullptr)));
  if (backgroundControl && !backgroundControl->loadError.empty()) {
    preloadError = backgroundControl->loadError;
    co_return;
  }
  if (backgroundControl) backgroundControl->ChangeBackground(GetSkin());
}

// PlayerController calls this once its pickup wait is over; until then its Update ignores the jump
// key, because isGameStarted is still false.
void GameManager::StartGame() {
  isGameStarted = true;
  isGameEnded = false;
  if (Input* input = scene().GetSystem<Input>()) input->SetMultiTouchEnabled(true);
  scene().time().targetFrameRate = 30;
}

void GameManager::NextStage(bool first, bool isLose) {
  if (stageControl) stageControl->SpawnStage(first, isLose);
  isFirstStarted = false;
}

void GameManager::FinishGame(bool isDeath) {
  if (isDeath) {
    isGameEnded = true;
    isFirstStarted = true;
    // Runs before the save below so that what the conversion changes is included in it, and before
    // any reset, while the score is still the run's.
    if (currency) currency->ConvertScore(GetScore());
    // The run's progress is made durable now rather than left in the store's log until the app
    // pauses: a damaged log then costs nothing of it.
    StoreSave(*this);
    if (PlayScreens* screens = scene().Service<PlayScreens>())
      screens->RunLost(IsRewardedLoaded(adsManager), scoreSystem && scoreSystem->IsNewBest());
    alreadyOffered = false;
    ShowInterstitial(adsManager);
    return;
  }
  isFirstStarted = false;
  // Cleared before the idle call: the character's Update writes the real velocity to its animator
  // while a game is started, and would overwrite the idle value.
  isGameStarted = false;
  if (skinControl) skinControl->SetToIdleState();
  if (backgroundControl) backgroundControl->DiamondEnabler(true);
}

void GameManager::CharacterDeath() {
  if (skinControl) skinControl->Death();
  if (Analytics* analytics = scene().Service<Analytics>())
    analytics->ProgressionEvent(ProgressionStatus::Complete, APP_VERSION, "game",
                                std::to_string(GetScore()));
}

// Converts the same run's score once more, on top of the conversion made at the death, and reports
// the doubled coins: 12 from the run are passed on as 24. The score must not have been reset yet,
// and the payout is stored by the next save, such as the one in FullReset.
void GameManager::RewardedAds() {
  if (currency) currency->ConvertScore(GetScore());
  if (PlayScreens* screens = scene().Service<PlayScreens>())
    screens->RewardPaid(SaturatingAdd(GetCoinFromGame(), GetCoinFromGame()));
}

void GameManager::ResetGame() {
  isGameStarted = false;
  isGameEnded = false;
  if (backgroundControl) backgroundControl->DiamondEnabler(true);
  if (isFirstStarted) {
    if (skinControl) {
      skinControl->ResetAll();
      skinControl->SpawnCharacter();
    }
    if (scoreSystem) scoreSystem->ResetScore();
  }
  if (skinControl) skinControl->CharacterControlEnabler(true);
}

void GameManager::FullReset() {
  isGameStarted = false;
  isGameEnded = false;
  if (backgroundControl) backgroundControl->DiamondEnabler(true);
  isFirstStarted = true;
  if (skinControl) skinControl->CharacterControlEnabler(true);
  if (stageControl) stageControl->DisableStage();
  // A run left for home or retried ends here; what it changed since the death (a rewarded
  // payout) or since the last stage cleared (a quit from the pause) is made durable.
  StoreSave(*this);
}

// A retry goes through ResetGame first, but FullReset follows in both cases, so at the end
// isFirstStarted is true and isGameStarted is false. A caller that awaits this goes on 0.2 seconds
// after the resets are done.
Task GameManager::Reset(bool retry) {
  if (retry) {
    isFirstStarted = true;
    ResetGame();
    SpawnCharacter();
  }
  FullReset();
  if (scoreSystem) scoreSystem->ResetScore();
  if (skinControl) skinControl->ResetAll();
  co_await RealSeconds{0.2};
}

void GameManager::ShowIntAds(bool mustShow, float delay) {
  StartTask(_ShowIntAds(mustShow, delay));
}

Task GameManager::_ShowIntAds(bool mustShow, float delay) {
  co_await RealSeconds{delay};
  if (mustShow) {
    if (IsInterstitialLoaded(adsManager)) ShowInterstitial(adsManager);
    co_return;
  }
  // The counter moves on even when no advertisement is ready, so a missed turn is not made up at
  // the next call: counts 0, 3 and 6 may show one, 1, 2, 4 and 5 do not. Forced calls return above
  // and leave the count alone.
  if (adsCounter % 3 == 0 && IsInterstitialLoaded(adsManager)) ShowInterstitial(adsManager);
  ++adsCounter;
}

void GameManager::SetSkin(int skin) {
  if (skinControl) skinControl->ChangeSkin(skin);
}
void GameManager::UnlockSkin(int skin) {
  if (skinControl) skinControl->UnlockSkin(skin);
}
void GameManager::SpawnCharacter() {
  if (skinControl) skinControl->SpawnCharacter();
}
void GameManager::CharacterControlEnabler(bool act) {
  if (skinControl) skinControl->CharacterControlEnabler(act);
}
void GameManager::PlayerPickupDiamond() {
  if (skinControl) skinControl->PlayPickup();
}
void GameManager::ResetCharacter() {
  if (skinControl) skinControl->ResetAll();
}
void GameManager::CharacterJump() {
  if (skinControl) skinControl->Jump();
}
void GameManager::ChangeBackground() {
  if (backgroundControl) backgroundControl->ChangeBackground(GetSkin());
}
void GameManager::MoveRope(bool var) {
  if (backgroundControl) backgroundControl->MoveRope(var);
}
void GameManager::ScoreUp(int i) {
  if (scoreSystem) scoreSystem->ScoreChecker(i);
}
void GameManager::DiamondEnabler(bool act) {
  if (backgroundControl) backgroundControl->DiamondEnabler(act);
}
void GameManager::DisableStage() {
  if (stageControl) stageControl->DisableStage();
}
// DisableStage and NextStage both act on the stage at the current count, so this has to come
// before NextStage for the following stage to be shown.
void GameManager::AdvanceStage() {
  if (stageControl) stageControl->AdvanceStage();
}
void GameManager::PlayDeath(Vec2 pos) {
  if (particleControl) particleControl->PlayDeath(pos);
}
void GameManager::PlayDiamond(Vec2 pos) {
  if (particleControl) particleControl->PlayDiamond(pos);
}
bool GameManager::PurchaseAvailable(int dec) {
  return currency ? currency->PurchaseAvailable(dec) : false;
}

int GameManager::GetScore() const { return scoreSystem ? scoreSystem->GetScore() : 0; }
int GameManager::GetBestScore() const { return scoreSystem ? scoreSystem->GetBestScore() : 0; }
int GameManager::GetCoinFromGame() const {
  return scoreSystem ? scoreSystem->GetCoinsFromGame() : 0;
}
int GameManager::GetCoin() const { return currency ? currency->coin : 0; }
bool GameManager::IsSkinUnlocked(int index) const {
  return skinControl ? skinControl->IsSkinUnlocked(index) : false;
}
int GameManager::GetSkin() const { return skinControl ? skinControl->GetSkin() : 0; }

}  // namespace upward
