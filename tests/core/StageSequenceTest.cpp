#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "GameFixture.h"

namespace upward::test {
namespace {

std::vector<int> Instantiated(const StageController& s) {
  std::vector<int> out;
  for (int i = 0; i < StageController::MAX_STAGE; ++i)
    if (s.stage[static_cast<size_t>(i)]) out.push_back(i);
  return out;
}

// Runs the start-up part of the stage sequence: all templates, then the first window.
void StartUp(GameFixture& f, int storedStage) {
  f.store->SetInt("Stage", storedStage);
  f.AddFixtureStages(200);
  f.BuildGame();
  f.world.Frames(1);
  f.gm->StartTask(f.stageControl->Preload());
  f.world.Frames(60);
  f.gm->StartTask(f.stageControl->LoadStage(true, false));
  f.world.Frames(2);
}

struct StageSequenceTest : ::testing::Test {
  void StartUp(int storedStage) { upward::test::StartUp(f, storedStage); }
  GameFixture f;
};

TEST_F(StageSequenceTest, WindowAroundTheStoredCounter) {
  struct Case {
    int stored;
    std::vector<int> window;
    int label;
  };
  const Case cases[] = {
      {0, {0, 1}, 1},
      {199, {198, 199}, 200},  // index 200 is past the end: nothing, but its step is waited
      {250, {49, 50, 51}, 251},
      {-3, {0, 1}, 1},  // a negative stored counter is read as the first stage
  };
  for (const Case& c : cases) {
    GameFixture g;
    upward::test::StartUp(g, c.stored);
    EXPECT_EQ(Instantiated(*g.stageControl), c.window) << "stored " << c.stored;
    EXPECT_EQ(g.stageControl->GetStage(), c.label);
    for (int i : c.window)
      EXPECT_FALSE(g.stageControl->stage[static_cast<size_t>(i)]->activeSelf());
  }
}

TEST_F(StageSequenceTest, TheFirstTouchShowsTheStageWithoutStoring) {
  StartUp(4);
  f.store->SetInt("Stage", 77);  // a marker: a write would replace it
  f.gm->NextStage(true, false);
  EXPECT_TRUE(f.stageControl->stage[4]->activeSelf());
  EXPECT_EQ(f.store->GetInt("Stage", 0), 77);
  EXPECT_FALSE(f.gm->isFirstStarted);
}

TEST_F(StageSequenceTest, EachClearedStageMovesTheCounterOnAndShowsTheNextAtOnce) {
  StartUp(0);
  f.gm->NextStage(true, false);
  f.gm->DisableStage();  // the finish line
  f.gm->AdvanceStage();
  f.gm->NextStage(false, false);  // the next diamond touch
  EXPECT_EQ(f.stageControl->stageCount(), 1);
  EXPECT_EQ(f.store->GetInt("Stage", 0), 1);
  EXPECT_TRUE(f.stageControl->stage[1]->activeSelf());
  EXPECT_FALSE(f.stageControl->stage[0]->activeSelf());
  f.world.Frames(2);
  EXPECT_EQ(Instantiated(*f.stageControl), (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(f.stageControl->stage[1]->activeSelf());
}

TEST_F(StageSequenceTest, AStageObjectIsMadeOncePerIndexEvenThroughTheFallback) {
  StartUp(0);
  const size_t before = f.obstacles->transform().childCount();
  for (int i = 0; i < 3; ++i) {
    f.gm->StartTask(f.stageControl->LoadStage(false, false));
    f.world.Frames(2);
  }
  EXPECT_EQ(f.obstacles->transform().childCount(), before);
}

TEST_F(StageSequenceTest, PastTheLastLayoutTheCounterWrapsToTheFirstWhileTheLabelCounts) {
  StartUp(199);
  f.gm->NextStage(true, false);
  f.gm->DisableStage();
  f.gm->AdvanceStage();
  f.gm->NextStage(false, false);
  EXPECT_EQ(f.stageControl->stageCount(), 200);
  EXPECT_EQ(f.stageControl->GetCurrentStage(), 0);
  EXPECT_EQ(f.stageControl->GetStage(), 201);
  EXPECT_TRUE(f.stageControl->stage[0]->activeSelf());
  EXPECT_EQ(f.store->GetInt("Stage", 0), 200);
}

// Every shuffle swaps another layout into the current slot (drawing the current index would
// leave it in place) and never touches the last; the layouts stay a permutation. On the fixed
// seed, 2000 draws from 199 indices meet the current one many times were it not excluded.
TEST_F(StageSequenceTest, RandomStageLoseNeverPicksTheCurrentOrTheLast) {
  StartUp(5);
  auto& pre = f.stageControl->preStage;
  const Template* last = pre[199];
  std::vector<const Template*> before(pre.begin(), pre.end());
  std::sort(before.begin(), before.end());
  int currentKept = 0, lastMoved = 0;
  for (int i = 0; i < 2000; ++i) {
    const Template* current = pre[5];
    f.stageControl->RandomStageLose();
    if (pre[5] == current) ++currentKept;
    if (pre[199] != last) ++lastMoved;
  }
  EXPECT_EQ(currentKept, 0);
  EXPECT_EQ(lastMoved, 0);
  std::vector<const Template*> after(pre.begin(), pre.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
  EXPECT_NE(pre[5], nullptr);
}

}  // namespace
}  // namespace upward::test
