// The fairness measure through the real game, headless: moved taps, noisy taps, and the work
// spread over processes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "Fairness.h"
#include "Reactive.h"
#include "app/StageTest.h"
#include "support/TestScene.h"

namespace upward::test {
namespace {

using namespace upward::fairness;

// A stage with nothing but a finish line low enough for two taps, one not being enough.
constexpr const char* SHORT_STAGE = R"({"name": "Stage9", "children": [{"name": "Finish",
  "position": [0, 3.9], "components": [{"type": "BoxCollider2D", "size": [5.6, 0.3],
  "isTrigger": true}, {"type": "FinishCollide"}]}]})";

std::string ShortStageData(const TempDir& dir) {
  for (const char* part : {"Scenes", "Prefabs", "Sprites"})
    std::filesystem::copy(DataDir() + "/" + part, dir.path() / part,
                          std::filesystem::copy_options::recursive);
  dir.Write("Prefabs/Stages/Stage9.json", SHORT_STAGE);
  return dir.str();
}

std::vector<double> Rhythm() { return {0.05, 0.3}; }

TEST(FairnessTest, WindowsAndNoisyClearsOfAClimbWithNothingDeadlyAreFull) {
  Settings settings;
  settings.maxReach = 3;
  settings.trials = 6;
  TempDir dir;
  const PhaseFigures f = Measure(ShortStageData(dir), 9, 0, Rhythm(), settings);
  ASSERT_TRUE(f.clears);
  ASSERT_EQ(f.windows.size(), Rhythm().size());
  // The first tap cannot move more than a frame earlier: before play there is no tap to give.
  EXPECT_EQ(f.windows.front(), 2 + 3);
  for (size_t i = 1; i < f.windows.size(); ++i) EXPECT_EQ(f.windows[i], 7) << "tap " << i;
  EXPECT_EQ(f.tightestWindow, 5);
  EXPECT_EQ(f.earlier, (std::vector<int>{1, 3}));
  EXPECT_EQ(f.later, (std::vector<int>{3, 3}));
  EXPECT_EQ(f.tightestReach, 1);
  EXPECT_EQ(f.noisyClears, 6);
  EXPECT_DOUBLE_EQ(f.clearRate(), 1.0);
  EXPECT_EQ(FromJson(ToJson(f)).windows, f.windows);
}

// With goals, measuring stops at the first figure that misses one; told to, it also stops
// counting a figure once it meets its goal, but for the noisy trials when every one is to count.
// A reach goal asks it of each side of every tap.
TEST(FairnessTest, MeasuringAgainstGoalsStopsOnceTheOutcomeIsKnown) {
  const struct {
    int window, clears;
    bool stopAtGoal, belowGoal;
    std::vector<int> windows;
    int noisyClears;
    int reach = 0;
    bool countEveryTrial = false;
  } cases[] = {
      {5, 6, false, false, {5, 7}, 6},
      {5, 4, true, false, {5, 5}, 4},
      {6, 0, true, true, {5}, 6},
      {0, 7, false, true, {}, 1},
      {0, 4, true, false, {3, 3}, 6, 1, true},
      {0, 0, true, true, {4}, 6, 2},
  };
  TempDir dir;
  const std::string data = ShortStageData(dir);
  for (const auto& c : cases) {
    Settings settings;
    settings.maxReach = 3;
    settings.trials = 6;
    settings.requiredWindow = c.window;
    settings.requiredClears = c.clears;
    settings.stopAtGoal = c.stopAtGoal;
    settings.requiredReach = c.reach;
    settings.countEveryTrial = c.countEveryTrial;
    const PhaseFigures f = Measure(data, 9, 0, Rhythm(), settings);
    EXPECT_TRUE(f.clears);
    EXPECT_EQ(f.belowGoal, c.belowGoal) << c.window << " " << c.clears;
    EXPECT_EQ(f.windows, c.windows) << c.window << " " << c.clears;
    EXPECT_EQ(f.noisyClears, c.noisyClears) << c.window << " " << c.clears;
  }
}

TEST(FairnessTest, ARecordingThatDoesNotClearHasNoWindow) {
  Settings settings;
  settings.trials = 3;
  TempDir dir;
  const PhaseFigures f = Measure(ShortStageData(dir), 9, 0, {0.05}, settings);
  EXPECT_TRUE(f.recorded);
  EXPECT_FALSE(f.clears);
  EXPECT_EQ(f.tightestWindow, 0);
  EXPECT_TRUE(f.windows.empty());
  EXPECT_EQ(f.trials, 0);
  // There is no phase past the last, and so no recording of one.
  EXPECT_FALSE(MeasureRecording(DataDir(), 1, PHASE_COUNT, settings).recorded);
}

TEST(FairnessTest, WorkSpreadOverProcessesComesBackInOrder) {
  const std::vector<nlohmann::json> out = RunInProcesses(7, 3, [](int i) {
    return nlohmann::json{{"i", i}, {"pid", getpid()}};
  });
  ASSERT_EQ(out.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(out[static_cast<size_t>(i)]["i"], i);
    EXPECT_NE(out[static_cast<size_t>(i)]["pid"], getpid());
  }
}

TEST(FairnessTest, GroupsTakeEachStagesTightestPhase) {
  std::vector<PhaseFigures> figures;
  auto add = [&](int stage, int phase, int window, int clears) {
    PhaseFigures f;
    f.stage = stage;
    f.phase = phase;
    f.recorded = f.clears = true;
    f.tightestWindow = window;
    f.noisyClears = clears;
    f.trials = 40;
    figures.push_back(f);
  };
  add(1, 0, 9, 40);
  add(1, 1, 6, 30);
  add(2, 0, 12, 40);
  add(3, 0, 8, 36);
  add(21, 0, 5, 28);
  const nlohmann::json g = GroupSummary(figures);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0]["stages"], "1-20");
  EXPECT_EQ(g[0]["minWindow"], 6);
  EXPECT_EQ(g[0]["medianWindow"], 8.0);
  EXPECT_EQ(g[0]["minClearRate"], 0.75);
  EXPECT_EQ(g[1]["minWindow"], 5);
}

// The figures land in the difficulty table's lines for their stage and phase, what the
// generator wrote there stays, and the groups are summed up from the whole table.
TEST(FairnessTest, FiguresAreWrittenIntoTheDifficultyTable) {
  nlohmann::json table = nlohmann::json::parse(R"({"stages": [
    {"stage": 1, "idea": "tap", "phases": [{"phase": 0, "taps": 3}, {"phase": 1, "taps": 4}]},
    {"stage": 2, "phases": [{"phase": 0, "taps": 5, "tightestWindow": 11, "windows": [11],
                              "noisyClears": 40, "trials": 40, "clears": true}]}]})");
  PhaseFigures f;
  f.stage = 1;
  f.phase = 1;
  f.recorded = f.clears = true;
  f.windows = {9, 7};
  f.earlier = {4, 2};
  f.later = {4, 4};
  f.tightestWindow = 7;
  f.tightestReach = 2;
  f.noisyClears = 30;
  f.trials = 40;
  ASSERT_TRUE(MergeIntoTable(table, {f}));
  const nlohmann::json& line = table["stages"][0]["phases"][1];
  EXPECT_EQ(line["taps"], 4);
  EXPECT_EQ(line["tightestWindow"], 7);
  EXPECT_EQ(line["earlier"], nlohmann::json::array({4, 2}));
  EXPECT_EQ(line["later"], nlohmann::json::array({4, 4}));
  EXPECT_EQ(line["tightestReach"], 2);
  EXPECT_EQ(FromJson(line).windows, f.windows);
  EXPECT_EQ(line["noisyClears"], 30);
  EXPECT_FALSE(table["stages"][0]["phases"][0].contains("tightestWindow"));
  ASSERT_EQ(table["groups"].size(), 1u);
  EXPECT_EQ(table["groups"][0]["minWindow"], 7);
  EXPECT_EQ(table["groups"][0]["medianWindow"], 9.0);
  EXPECT_EQ(table["groups"][0]["minClearRate"], 0.75);
  // A figure of a stage or phase the table lacks is refused; so is a table without stages.
  f.stage = 3;
  EXPECT_FALSE(MergeIntoTable(table, {f}));
  nlohmann::json empty = nlohmann::json::object();
  EXPECT_FALSE(MergeIntoTable(empty, {}));
}

// Another seed of the game's engine changes only a stage with a gun firing at random: other
// stages are not played for it.
TEST(FairnessTest, AStageWithoutARandomGunIsNotPlayedForOtherSeeds) {
  TempDir dir;
  const std::string data = ShortStageData(dir);
  dir.Write("Recordings/Stage9.p0.txt", "0.05 tap 0.5 0.4\n0.3 tap 0.5 0.4\n");
  ReactiveSettings settings;
  settings.seeds = {2, 3};
  const ReactiveFigures f = MeasureReactive(data, 9, 0, settings);
  EXPECT_FALSE(f.randomTurret);
  EXPECT_TRUE(f.clears.empty());
  EXPECT_EQ(ReactiveFromJson(ToJson(f)).randomTurret, false);
}

// The seeds' figures land in their phase's line, the seeds in the stage's; a stage the table
// lacks is refused, and figures of a stage without a random gun are left out.
TEST(FairnessTest, SeedFiguresAreWrittenIntoTheDifficultyTable) {
  nlohmann::json table = nlohmann::json::parse(R"({"stages": [
    {"stage": 4, "phases": [{"phase": 0, "taps": 3}, {"phase": 1, "taps": 4}]},
    {"stage": 5, "phases": [{"phase": 0, "taps": 5}]}]})");
  ReactiveFigures f;
  f.stage = 4;
  f.phase = 1;
  f.randomTurret = f.recorded = true;
  f.clears = {40, 31, 29};
  f.trials = 40;
  ReactiveFigures plain;
  plain.stage = 5;
  const ReactiveFigures back = ReactiveFromJson(ToJson(f));
  EXPECT_EQ(back.clears, f.clears);
  EXPECT_EQ(back.trials, 40);
  EXPECT_DOUBLE_EQ(back.lowestRate(), 29.0 / 40.0);
  ASSERT_TRUE(MergeReactiveIntoTable(table, {back, plain}, {2, 3, 4}));
  EXPECT_EQ(table["stages"][0]["seeds"], nlohmann::json::array({2, 3, 4}));
  const nlohmann::json& line = table["stages"][0]["phases"][1];
  EXPECT_EQ(line["seedClears"], nlohmann::json::array({40, 31, 29}));
  EXPECT_EQ(line["seedTrials"], 40);
  EXPECT_EQ(line["taps"], 4);
  EXPECT_FALSE(table["stages"][0]["phases"][0].contains("seedClears"));
  EXPECT_FALSE(table["stages"][1].contains("seeds"));
  f.stage = 6;
  EXPECT_FALSE(MergeReactiveIntoTable(table, {f}, {2}));
}

}  // namespace
}  // namespace upward::test
