#include "world/StageController.h"

#include <limits>
#include <string>

#include "core/GameStore.h"
#include "core/StoredKeys.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Template.h"
#include "world/GameManager.h"

namespace upward {

void StageController::Start() { stageCount_ = StoreGetCount(*this, StoredKeys::STAGE); }

int StageController::CurrentIndex() const { return stageCount_ % MAX_STAGE; }

Task StageController::Preload() {
  TemplateLibrary* templates = scene().templates();
  for (int i = 0; i < MAX_STAGE; ++i) {
    const std::string path = std::string(STAGE_PATH) + "Stage" + std::to_string(i + 1);
    std::string error = "no templates";
    preStage[static_cast<size_t>(i)] = templates ? templates->Load(path, &error) : nullptr;
    if (preStage[static_cast<size_t>(i)] == nullptr && loadError.empty())
      loadError = "stage template " + path + " could not be built: " + error;
    co_await NextPhysicsStep{};
  }
}

GameObject* StageController::EnsureStage(int i) {
  if (i < 0 || i >= MAX_STAGE) return nullptr;
  auto& slot = stage[static_cast<size_t>(i)];
  if (slot) return slot.Get();
  const Template* t = preStage[static_cast<size_t>(i)];
  TemplateLibrary* templates = scene().templates();
  GameManager* gm = GameManager::Instance();
  if (t == nullptr || templates == nullptr || gm == nullptr) return nullptr;
  std::string error;
  GameObject* created = templates->Instantiate(*t, scene(), gm->obstacleParent.Get(), &error);
  if (created == nullptr) {
    if (loadError.empty())
      loadError = "stage template " + t->path + " could not be built: " + error;
    return nullptr;
  }
  created->SetActive(false);
  slot = created;
  return created;
}

Task StageController::LoadStage(bool isFirst, bool isLose) {
  if (isLose) co_await RealSeconds{0.45};
  const int cur = CurrentIndex();
  for (int i = cur > 0 ? cur - 1 : 0; i < cur + stageWillLoaded; ++i) {
    if (i < MAX_STAGE) {
      // Each index gets one object for good; a later load reuses it instead of adding a copy.
      if (GameObject* s = EnsureStage(i)) {
        // Only the stage in play may be shown; setting the state it already has leaves a stage
        // that is being played alone.
        s->SetActive(!isFirst && !isLose && i == CurrentIndex());
      }
    }
    co_await NextPhysicsStep{};
  }
}

void StageController::SpawnStage(bool first, bool isLose) {
  GameObject* remembered = stage[static_cast<size_t>(CurrentIndex())].Get();
  if (!first) {
    if (remembered != nullptr) remembered->SetActive(false);
    if (isLose) {
      StartTask(LoadStage(false, true));
      return;
    }
    // The counter moved on, and was stored, at the finish line (AdvanceStage).
    // The stage in play is needed now; only its neighbours may come over the next steps.
    remembered = EnsureStage(CurrentIndex());
  }
  if (remembered == nullptr) {
    StartTask(LoadStage(false, false));
    return;
  }
  remembered->SetActive(true);
  if (!first) StartTask(LoadStage(false, false));
}

void StageController::AdvanceStage() {
  // Past the last layout the counter wraps to the first while the label keeps counting.
  if (stageCount_ < std::numeric_limits<int>::max()) ++stageCount_;
  StoreSetInt(*this, StoredKeys::STAGE, stageCount_);
}

void StageController::DisableStage() {
  if (GameObject* s = stage[static_cast<size_t>(CurrentIndex())].Get()) s->SetActive(false);
}

int StageController::GetRandomNumber() {
  // The game's one seeded engine: from the clock in play, fixed by --seed and in tests.
  Random* game = scene().Service<Random>();
  Random& random = game != nullptr ? *game : fallbackRandom_;
  int r = random.Range(0, MAX_STAGE - 1);
  while (r == CurrentIndex()) r = random.Range(0, MAX_STAGE - 1);
  return r;
}

void StageController::RandomStageLose() {
  const int r = GetRandomNumber();
  std::swap(preStage[static_cast<size_t>(r)], preStage[static_cast<size_t>(CurrentIndex())]);
}

}  // namespace upward
