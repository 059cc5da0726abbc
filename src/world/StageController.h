#pragma once
// The stage sequence: loads the 200 stage templates, keeps a window of stage objects around the
// current index instantiated, and shows or hides the stage in play.
#include <array>
#include <limits>
#include <string>

#include "core/GameConstants.h"
#include "platform/Component.h"
#include "platform/Random.h"
#include "platform/Ref.h"
#include "platform/Task.h"

namespace upward {

struct Template;
class GameManager;

class StageController : public Component {
 public:
  static constexpr const char* STAGE_PATH = "Prefabs/Stages/";
  static constexpr int MAX_STAGE = STAGE_COUNT;

  int stageWillLoaded = 2;
  std::array<const Template*, MAX_STAGE> preStage{};
  std::array<Ref<GameObject>, MAX_STAGE> stage{};
  // Why Preload or the first LoadStage could not build a stage (the first template that
  // failed); empty when fine.
  std::string loadError;

  void Start() override;

  int stageCount() const { return stageCount_; }
  void SetStageCount(int value) { stageCount_ = value; }

  Task Preload();
  Task LoadStage(bool isFirst, bool isLose);
  void SpawnStage(bool first, bool isLose);
  void DisableStage();
  // The stage in play is cleared: the counter moves on and is stored at once, so a quit before
  // the next climb keeps the cleared stage.
  void AdvanceStage();
  // The 1-based stage number the labels show; the last counter value shows as itself rather than
  // wrapping below zero.
  int GetStage() const {
    return stageCount_ < std::numeric_limits<int>::max() ? stageCount_ + 1 : stageCount_;
  }
  int GetCurrentStage() const { return CurrentIndex(); }
  void RandomStageLose();

 private:
  int GetRandomNumber();
  int CurrentIndex() const;
  // Creates the stage object of index i once; a second call returns the same object.
  GameObject* EnsureStage(int i);

  int stageCount_ = 0;
  // Used only when the scene provides no random engine of the game's.
  Random fallbackRandom_{0x5747u};
};

}  // namespace upward
