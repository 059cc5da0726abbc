#pragma once
// The game controller: runs every run, owns the three flags that say where a run stands, and
// forwards the rest of the game's requests to the world controllers it holds.
#include <string>

#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/SingletonComponent.h"
#include "platform/Task.h"

namespace upward {

class Advertising;
class BackgroundController;
class Currency;
class ParticleController;
class ScoreSystem;
class SkinController;
class StageController;

class GameManager : public SingletonComponent<GameManager> {
 public:
  Ref<GameObject> obstacleParent;
  Ref<GameObject> characterParent;
  Ref<GameObject> particleParent;
  Ref<GameObject> backgroundParent;
  Ref<StageController> stageControl;
  Ref<SkinController> skinControl;
  Ref<ParticleController> particleControl;
  Ref<BackgroundController> backgroundControl;
  Ref<ScoreSystem> scoreSystem;
  Ref<Currency> currency;
  bool isGameStarted = false;
  bool isGameEnded = false;
  bool isFirstStarted = true;
  bool alreadyOffered = false;
  // The advertising wrapper the services hand over; none in a scene without advertising.
  Advertising* adsManager = nullptr;
  int adsCounter = 0;

  void Start() override;

  // Start-up preload of stages, characters, particles and backgrounds.
  Task PreLoad();
  // Why PreLoad stopped: the stage, character or world template it could not build; the start
  // cannot go on without it. Empty when the preload was complete.
  std::string preloadError;

  // Run control.
  void StartGame();
  void NextStage(bool first, bool isLose);
  void FinishGame(bool isDeath);
  void CharacterDeath();
  void RewardedAds();
  void ResetGame();
  void FullReset();
  Task Reset(bool retry);
  void ShowIntAds(bool mustShow, float delay);
  Task _ShowIntAds(bool mustShow, float delay);

  // Forwarding to the world controllers.
  void SetSkin(int skin);
  void UnlockSkin(int skin);
  void SpawnCharacter();
  void CharacterControlEnabler(bool act);
  void PlayerPickupDiamond();
  void ResetCharacter();
  void CharacterJump();
  void ChangeBackground();
  void MoveRope(bool var);
  void ScoreUp(int i);
  void DiamondEnabler(bool act);
  void DisableStage();
  // The stage in play is cleared: the stage counter moves on and is stored.
  void AdvanceStage();
  void PlayDeath(Vec2 pos);
  void PlayDiamond(Vec2 pos);
  bool PurchaseAvailable(int dec);

  // Queries.
  bool IsGameStarted() const { return isGameStarted; }
  bool IsGameEnded() const { return isGameEnded; }
  bool IsFirstStarted() const { return isFirstStarted; }
  int GetScore() const;
  int GetBestScore() const;
  int GetCoinFromGame() const;
  int GetCoin() const;
  bool IsSkinUnlocked(int index) const;
  int GetSkin() const;
  ScoreSystem* GetScoreSystem() const { return scoreSystem.Get(); }
  SkinController* GetSkinSystem() const { return skinControl.Get(); }
  StageController* GetStageSystem() const { return stageControl.Get(); }
};

}  // namespace upward
