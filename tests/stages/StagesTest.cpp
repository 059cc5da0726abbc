// The 200 stages against the real game, headless: their recordings clear them at every phase,
// lazy and frantic tapping does not, the generator writes exactly the committed files, each kind
// of hazard comes in as it should, and the stages are fair to a person's timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "Fairness.h"
#include "Reactive.h"
#include "StageProof.h"
#include "app/GameComponents.h"
#include "app/StageTest.h"
#include "hazards/GravCannon.h"
#include "hazards/MovingCollide.h"
#include "hazards/Pendulum.h"
#include "hazards/TurnCollide.h"
#include "hazards/Turret.h"
#include "platform/ComponentRegistry.h"
#include "platform/DataFolder.h"
#include "platform/GameObject.h"
#include "platform/PlatformComponents.h"
#include "platform/Scene.h"
#include "platform/Template.h"
#include "platform/InputScript.h"
#include "platform/anim/Animator.h"
#include "support/TestScene.h"

namespace upward::test {
namespace {

using namespace upward::stagegen;

std::string ContentFile(const std::string& relative) {
  return std::string(UPWARD_CONTENT_DIR) + "/" + relative;
}

nlohmann::json DifficultyFile() {
  const auto text = ReadText(ContentFile("Recordings/difficulty.json"));
  return text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
}

// Every stage where the build is optimised; a spread that keeps a debug run short otherwise.
std::vector<int> StagesToPlay(int from) {
  std::vector<int> out;
#ifdef NDEBUG
  for (int n = from; n <= STAGE_COUNT; ++n) out.push_back(n);
#else
  for (int n = from; n <= STAGE_COUNT; n += n < 20 ? 1 : 9) out.push_back(n);
  if (out.back() != STAGE_COUNT) out.push_back(STAGE_COUNT);
#endif
  return out;
}

// Every phase where the build is optimised; otherwise the first entry and two retries, other ones
// from stage to stage, so that a debug run still meets every phase somewhere.
std::vector<int> PhasesToPlay([[maybe_unused]] int n) {
#ifdef NDEBUG
  std::vector<int> out;
  for (int phase = 0; phase < PHASES; ++phase) out.push_back(phase);
  return out;
#else
  return {0, 1 + n % (PHASES - 1), 1 + (n + 7) % (PHASES - 1)};
#endif
}

std::vector<double> RecordingTaps(int n, int phase) {
  const auto text = ReadText(DataDir() + "/" + RecordingPathOf(n, phase));
  if (!text) return {};
  const ParsedScript script = ParseInputScript(*text);
  EXPECT_TRUE(script.ok()) << "stage " << n << ": " << script.error;
  return JumpTapsOf(script.events);
}

StageTestConfig PhaseConfig(int n, int phase, double limit) {
  StageTestConfig config;
  config.dataDir = DataDir();
  config.stage = n;
  config.phase = phase;
  config.timeLimit = limit;
  return config;
}

StageTestResult Play(int n, std::vector<double> taps, double limit, int phase = 0) {
  StageTestConfig config = PhaseConfig(n, phase, limit);
  config.taps = std::move(taps);
  return RunStageTest(config);
}

// A scratch data folder: the content the stage test reads, so regenerating writes nowhere shared.
std::string ScratchData(const TempDir& dir) {
  for (const char* part : {"Scenes", "Prefabs", "Sprites"})
    std::filesystem::copy(DataDir() + "/" + part, dir.path() / part,
                          std::filesystem::copy_options::recursive);
  return dir.str();
}

// A stage with a switch (1.4 s cycle), a looping animation (1.2 s) and a fixed turret (2 s).
constexpr const char* PHASE_FIXTURE = R"({
 "name": "Stage7",
 "children": [
  {"name": "Switch", "position": [1.5, 6.0],
   "components": [
    {"type": "BoxCollider2D", "size": [0.5, 0.1], "isTrigger": true},
    {"type": "TurnCollide", "box": ".", "onEnabled": true, "delay": 0.7}]},
  {"name": "Spinner", "position": [1.5, 7.0],
   "components": [{"type": "Animator", "controller": {
     "clips": {"Spin": {"length": 1.2, "loop": true, "curves": []}},
     "states": [{"name": "Spin", "clip": "Spin"}]}}]},
  {"name": "Gun", "template": "Prefabs/Property/Turret", "position": [2.2, 9.0]}
 ]
})";

// A phase is a retry: the run plays on a share of the period, dies, waits on the result screen
// a share of a turret's cycle and retries, each in whole frames.
TEST(StagesTest, APhaseIsARetryAfterADeathAtItsShareOfThePeriod) {
  const struct {
    int phase;
    double period, playing, ended;
  } routes[] = {
      {0, 2.0, 0.0, 0.0},
      {1, 2.0, 4 / 30.0, 56 / 30.0},
      {8, 4.0, 2.0, 68 / 30.0},
      {15, 10.0, 281 / 30.0, 79 / 30.0},
      {3, 0.0, 0.0, 94 / 30.0},
  };
  for (const auto& r : routes) {
    const PhaseRoute route = PhaseRouteOf(r.phase, r.period);
    EXPECT_NEAR(route.playing, r.playing, 1e-9) << "phase " << r.phase;
    EXPECT_NEAR(route.ended, r.ended, 1e-9) << "phase " << r.phase;
  }
}

TEST(StagesTest, APhaseMeetsTheTurretWhereTheRunLeftItAndTheRestFurtherOn) {
  TempDir dir;
  const std::string data = ScratchData(dir);
  ASSERT_TRUE(WriteText(data + "/Prefabs/Stages/Stage7.json", PHASE_FIXTURE));
  struct Seen {
    float switchTimer, turretTimer;
    bool shotOut;
  };
  auto at = [&](int phase) {
    std::optional<Seen> seen;
    StageTestConfig config;
    config.dataDir = data;
    config.stage = 7;
    config.phase = phase;
    config.timeLimit = 0.1;
    config.atControl = [&](GameObject& stage) {
      std::vector<TurnCollide*> switches;
      std::vector<Turret*> turrets;
      stage.GetComponentsInChildren<TurnCollide>(switches);
      stage.GetComponentsInChildren<Turret>(turrets);
      seen = Seen{switches.at(0)->GetTimer(), turrets.at(0)->GetTimer(),
                  turrets.at(0)->IsAlreadyShoot()};
    };
    const StageTestResult r = RunStageTest(config);
    EXPECT_TRUE(r.error.empty()) << r.error;
    EXPECT_DOUBLE_EQ(r.period, 2.0);
    return seen.value_or(Seen{-1.0f, -1.0f, false});
  };
  // The turret ran only while the run went on before the death: 4, 15 and 26 frames. The switch
  // ran on through the death, the result screen and both pickups; its
  // frames since the last switch are pinned so that a change of the way there shows.
  const struct {
    int phase;
    float turretTimer;
    int switchFrames;
  } cases[] = {{0, 0.0f, 3}, {1, 4 / 30.0f, 3}, {4, 15 / 30.0f, 11}, {7, 26 / 30.0f, 18}};
  for (const auto& c : cases) {
    const Seen s = at(c.phase);
    EXPECT_NEAR(s.turretTimer, c.turretTimer, 1e-3) << "phase " << c.phase;
    EXPECT_FALSE(s.shotOut) << "phase " << c.phase;
    EXPECT_EQ(std::lround(s.switchTimer * 30.0f), c.switchFrames) << "phase " << c.phase;
  }
}

TEST(StagesTest, EveryRecordingClearsItsStageAtItsPhase) {
  for (int n : StagesToPlay(1)) {
    for (int phase : PhasesToPlay(n)) {
      const std::vector<double> taps = RecordingTaps(n, phase);
      ASSERT_FALSE(taps.empty()) << "stage " << n << " has no recording for phase " << phase;
      const StageTestResult r = Play(n, taps, 30.0, phase);
      ASSERT_TRUE(r.error.empty()) << r.error;
      EXPECT_TRUE(r.cleared) << "stage " << n << " phase " << phase << " not cleared";
      EXPECT_FALSE(r.died) << "stage " << n << " phase " << phase;
    }
  }
}

// A prepared stage plays each climb in a process of its own from the one moment of control, and
// what each climb does there is what a fresh stage test of it does.
TEST(StagesTest, APreparedStagePlaysEachClimbAsAFreshStageTestDoes) {
  for (const auto& [n, phase] : {std::pair{35, 0}, std::pair{27, 6}, std::pair{51, 11}}) {
    const std::vector<double> recording = RecordingTaps(n, phase);
    ASSERT_FALSE(recording.empty());
    std::vector<double> short1(recording.begin(), recording.end() - 1);
    std::vector<double> late = recording;
    for (double& t : late) t += 0.4;
    PreparedStage prepared(PhaseConfig(n, phase, 20.0));
    ASSERT_TRUE(prepared.atControl().error.empty()) << prepared.atControl().error;
    for (const std::vector<double>& taps : {recording, short1, late, std::vector<double>{}}) {
      const StageTestResult fresh = Play(n, taps, 20.0, phase);
      const StageTestResult forked = prepared.Play(taps);
      ASSERT_TRUE(forked.error.empty()) << forked.error;
      EXPECT_EQ(forked.cleared, fresh.cleared) << "stage " << n << " phase " << phase;
      EXPECT_EQ(forked.died, fresh.died) << "stage " << n << " phase " << phase;
      EXPECT_DOUBLE_EQ(forked.time, fresh.time) << "stage " << n << " phase " << phase;
    }
    EXPECT_TRUE(prepared.Play(recording).cleared) << "the prepared stage stays at control";
  }
}

// Taps a player decides on as the climb goes are played as given ones are: handing the
// recording's taps over a frame ahead of each gives the recording's climb.
TEST(StagesTest, TapsDecidedDuringTheClimbArePlayedAsGivenOnes) {
  const int n = 35, phase = 3;
  const std::vector<double> recording = RecordingTaps(n, phase);
  ASSERT_FALSE(recording.empty());
  PreparedStage prepared(PhaseConfig(n, phase, 20.0));
  ASSERT_TRUE(prepared.atControl().error.empty()) << prepared.atControl().error;
  const StageTestResult given = prepared.Play(recording);
  ASSERT_TRUE(given.cleared);
  size_t next = 0;
  int calls = 0;
  const StageTestResult decided = prepared.Play(
      {}, [&](double now, GameObject& stage, GameObject& character, std::vector<double>& taps) {
        ++calls;
        EXPECT_EQ(stage.name().rfind("Stage", 0), 0u) << stage.name();
        EXPECT_TRUE(character.CompareTag("Player"));
        while (next < recording.size() && recording[next] < now + 1.0 / 30.0)
          taps.push_back(recording[next++]);
      });
  ASSERT_TRUE(decided.error.empty()) << decided.error;
  EXPECT_TRUE(decided.cleared);
  EXPECT_DOUBLE_EQ(decided.time, given.time);
  // The player ran in the climb's own process: nothing of it came back here.
  EXPECT_EQ(calls, 0);
}

TEST(StagesTest, FromStageElevenNeverTappingAndTappingOnEveryFrameFail) {
  std::vector<double> everyFrame;
  for (int m = 1; m <= 30 * 30; ++m) everyFrame.push_back((m - 0.5) / 30.0);
  for (int n : StagesToPlay(FIRST_GUARDED_STAGE)) {
    for (int phase : PhasesToPlay(n)) {
      PreparedStage prepared(PhaseConfig(n, phase, 30.0));
      ASSERT_TRUE(prepared.atControl().error.empty()) << prepared.atControl().error;
      EXPECT_FALSE(prepared.Play({}).cleared)
          << "stage " << n << " phase " << phase << " cleared without a tap";
      const StageTestResult frantic = prepared.Play(everyFrame);
      EXPECT_FALSE(frantic.cleared)
          << "stage " << n << " phase " << phase << " cleared by tapping on every frame";
      EXPECT_TRUE(frantic.died) << "stage " << n << " phase " << phase;
    }
  }
}

TEST(StagesTest, TheStageTestReportsTheOutcomeOfWhatItPlays) {
  // Stage 1 has nothing deadly: a steady rhythm clears it, and no tap leaves the character
  // standing until the limit.
  std::vector<double> rhythm;
  for (int k = 0; k < 40; ++k) rhythm.push_back(0.05 + 0.2 * k);
  const StageTestResult cleared = Play(1, rhythm, 10.0);
  EXPECT_TRUE(cleared.cleared);
  EXPECT_GT(cleared.time, 1.5);
  const StageTestResult idle = Play(1, {}, 2.0);
  EXPECT_FALSE(idle.cleared);
  EXPECT_FALSE(idle.died);
  EXPECT_NEAR(idle.time, 2.0, 0.05);
  // Stage 201 is stage 1 again, as the counter wraps.
  EXPECT_TRUE(Play(201, rhythm, 10.0).cleared);
  const StageTestResult missing = Play(0, {}, 1.0);
  EXPECT_FALSE(missing.error.empty());
}

TEST(StagesTest, TheProgramPrintsOneJsonLine) {
  TempDir dir;
  const std::string script = dir.Write("none.txt", "# no taps\n").string();
  const std::string command = std::string(UPWARD_PROGRAM) +
                              " --headless --stage-test 12 --phase 2 --seconds 3 --data " +
                              DataDir() + " --input " + script + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  std::array<char, 512> buffer{};
  size_t got = 0;
  while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), got);
  EXPECT_EQ(pclose(pipe), 0);
  const nlohmann::json j = nlohmann::json::parse(out, nullptr, false);
  ASSERT_TRUE(j.is_object()) << out;
  EXPECT_EQ(j["stage"], 12);
  EXPECT_EQ(j["phase"], 2);
  EXPECT_EQ(j["cleared"], false);
  EXPECT_EQ(j["died"], false);
  EXPECT_NEAR(j["time"].get<double>(), 3.0, 0.05);
}

TEST(StagesTest, AStageTestDrawsOnlyWhenAskedForAPicture) {
  TempDir dir;
  StageTestConfig config;
  config.dataDir = DataDir();
  config.stage = 4;
  config.timeLimit = 1.0;
  config.screenshotAt = 0.5;
  config.screenshotPath = (dir.path() / "play.png").string();
  const StageTestResult r = RunStageTest(config);
  ASSERT_TRUE(r.error.empty()) << r.error;
  const auto png = ReadText(config.screenshotPath);
  ASSERT_TRUE(png);
  ASSERT_GT(png->size(), 24u);
  EXPECT_EQ(png->substr(1, 3), "PNG");
  // Width and height, big-endian, in the header chunk.
  auto word = [&](size_t at) {
    return (static_cast<unsigned char>((*png)[at]) << 24) |
           (static_cast<unsigned char>((*png)[at + 1]) << 16) |
           (static_cast<unsigned char>((*png)[at + 2]) << 8) |
           static_cast<unsigned char>((*png)[at + 3]);
  };
  EXPECT_EQ(word(16), 540);
  EXPECT_EQ(word(20), 960);
  config.screenshotPath = (dir.path() / "nowhere" / "play.png").string();
  EXPECT_FALSE(RunStageTest(config).error.empty());
}

TEST(StagesTest, EveryCommittedTemplateIsItsDesignAndEveryLayoutDiffers) {
  const nlohmann::json table = DifficultyFile();
  ASSERT_TRUE(table.contains("stages"));
  ASSERT_EQ(table["stages"].size(), static_cast<size_t>(STAGE_COUNT));
  std::set<std::string> layouts;
  for (const auto& e : table["stages"]) {
    const int n = e["stage"];
    const auto committed =
        ReadText(ContentFile("Prefabs/Stages/Stage" + std::to_string(n) + ".json"));
    ASSERT_TRUE(committed) << "stage " << n;
    const StageDesign design = DesignStage(n, e["design"].get<int>(), PaceOf(e));
    EXPECT_EQ(StageTemplateText(design), *committed) << "stage " << n;
    nlohmann::json layout = nlohmann::json::parse(*committed);
    layout.erase("name");
    EXPECT_TRUE(layouts.insert(layout.dump()).second)
        << "stage " << n << " repeats an earlier layout";
  }
}

// Solving from the committed draw of a sample of stages gives the committed template and
// recordings; the whole run, with every draw before it, is the generator's (about its time, see
// the README).
// Each stage is a case of its own: a generation of sixteen phases takes minutes under the
// sanitizers.
class GeneratorReproduction : public ::testing::TestWithParam<int> {};

TEST_P(GeneratorReproduction, TheGeneratorReproducesTheCommittedFiles) {
  TempDir dir;
  const std::string data = ScratchData(dir);
  std::string error;
  const auto shape = ReadCharacterShape(data, &error);
  ASSERT_TRUE(shape) << error;
  const auto setup = MeasurePlaySetup(data, &error);
  ASSERT_TRUE(setup) << error;
  const nlohmann::json table = DifficultyFile();
  ASSERT_TRUE(table.contains("stages"));
  {
    const int n = GetParam();
    const nlohmann::json& committed = table["stages"][static_cast<size_t>(n - 1)];
    SolveContext context =
        RealGameContext(data, *shape, *setup, committed.value("measured", false));
    // The committed draw alone: the draws before it, and the comparison of the draws that
    // meet the goals, are the generator's whole run.
    context.firstAttempt = committed["design"].get<int>();
    context.maxAttempts = context.firstAttempt + 1;
    context.fixedPace = PaceOf(committed);
    const StageSolution s = SolveStage(n, context);
    ASSERT_TRUE(s.solved) << "stage " << n << ": " << s.problem;
    const std::string name = "Stage" + std::to_string(n);
    EXPECT_EQ(StageTemplateText(s.design),
              ReadText(ContentFile("Prefabs/Stages/" + name + ".json")).value_or(""))
        << name;
    for (int k = 0; k < PHASES; ++k)
      EXPECT_EQ(RecordingText(s, k),
                ReadText(ContentFile("Recordings/" + name + ".p" + std::to_string(k) + ".txt"))
                    .value_or(""))
          << name << " phase " << k;
    // The generator's part of the table's line; the fairness tool adds its figures to it.
    const nlohmann::json entry = DifficultyEntry(s);
    for (const char* key : {"stage", "idea", "design", "pace", "period"})
      EXPECT_EQ(entry[key], committed[key]) << name << " " << key;
    EXPECT_EQ(entry.value("measured", false), committed.value("measured", false)) << name;
    for (size_t k = 0; k < entry["phases"].size(); ++k)
      for (auto it = entry["phases"][k].begin(); it != entry["phases"][k].end(); ++it)
        EXPECT_EQ(it.value(), committed["phases"][k][it.key()]) << name << " " << it.key();
  }
}

INSTANTIATE_TEST_SUITE_P(Stages, GeneratorReproduction, ::testing::Values(9, 44));

// A stage's pace as the table holds it; a line without one, or with one that is no pace (a hand
// edit, a damaged file), is read as 1 rather than stopping the tool.
TEST(StagesTest, APaceIsReadFromTheTableOrTakenAsOne) {
  const struct {
    const char* line;
    float pace;
  } cases[] = {
      {R"({"stage": 5, "pace": 1.27})", 1.27f},  {R"({"stage": 5})", 1.0f},
      {R"({"stage": 5, "pace": "fast"})", 1.0f}, {R"({"stage": 5, "pace": null})", 1.0f},
      {R"({"stage": 5, "pace": 0})", 1.0f},      {R"({"stage": 5, "pace": 1e6})", 1.0f},
      {R"({"stage": 5, "pace": -2})", 1.0f},     {R"([1.27])", 1.0f},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(PaceOf(nlohmann::json::parse(c.line)), c.pace) << c.line;
}

// The generator measures the very taps its recordings hold, to the recording's precision: a tap
// shifted by noise then falls in the same frame in both.
TEST(StagesTest, TheGeneratorMeasuresTheTapsItsRecordingHolds) {
  StageSolution s;
  s.design = DesignStage(12);
  PhaseSolution p;
  p.tapFrames = {1, 7, 44, 301};
  s.phases.push_back(p);
  const ParsedScript script = ParseInputScript(RecordingText(s, 0));
  ASSERT_TRUE(script.ok()) << script.error;
  EXPECT_EQ(JumpTapsOf(script.events), TapTimes(p.tapFrames));
}

template <typename T>
bool Has(GameObject& o) {
  return o.GetComponent<T>() != nullptr;
}

// What the stages hold: each moving kind first alone on a stage of its own, then in at least 30
// stages; no two stages within any 20 share their set of patterns; every group of 20 from the
// second opens with a pattern no stage before it holds.
TEST(StagesTest, EachKindIsIntroducedAloneThenMixedAndNeighboursDiffer) {
  struct Kind {
    const char* name;
    std::function<bool(GameObject& object)> is;
  };
  const Kind kinds[] = {
      {"sliding block", Has<MovingCollide>},
      {"switching collider", Has<TurnCollide>},
      {"pendulum", Has<Pendulum>},
      {"turret",
       [](GameObject& o) {
         const Turret* t = o.GetComponent<Turret>();
         return t != nullptr && !t->isIntervalRandom;
       }},
      {"random turret",
       [](GameObject& o) {
         const Turret* t = o.GetComponent<Turret>();
         return t != nullptr && t->isIntervalRandom;
       }},
      {"gravity cannon", Has<GravCannon>},
  };
  // The stages as the game builds them, asleep so that nothing in them runs.
  ComponentRegistry registry;
  RegisterPlatformComponents(registry);
  RegisterGameComponents(registry);
  DataFolder data(DataDir());
  TemplateLibrary library(data, registry);
  Scene scene(registry);
  GameObject& asleep = scene.CreateObject("Asleep");
  asleep.SetActive(false);
  std::function<void(GameObject&, std::vector<GameObject*>&)> objects =
      [&](GameObject& o, std::vector<GameObject*>& out) {
        out.push_back(&o);
        for (Transform* c : o.transform().children()) objects(c->gameObject(), out);
      };
  std::vector<std::set<int>> holds(std::size(kinds));
  for (int n = 1; n <= STAGE_COUNT; ++n) {
    std::string error;
    GameObject* stage =
        library.Instantiate("Prefabs/Stages/Stage" + std::to_string(n), scene, &asleep, &error);
    ASSERT_NE(stage, nullptr) << error;
    std::vector<GameObject*> list;
    objects(*stage, list);
    for (size_t k = 0; k < std::size(kinds); ++k)
      for (GameObject* o : list)
        if (kinds[k].is(*o)) holds[k].insert(n);
    scene.Destroy(*stage);
    scene.CollectGarbage();
  }
  int previousIntro = 10;
  for (size_t k = 0; k < std::size(kinds); ++k) {
    ASSERT_FALSE(holds[k].empty()) << kinds[k].name;
    const int intro = *holds[k].begin();
    EXPECT_GT(intro, previousIntro) << kinds[k].name << " comes in after the kind before it";
    EXPECT_LE(intro, 60) << kinds[k].name;
    previousIntro = intro;
    // Alone: no other moving kind on its first stage.
    for (size_t other = 0; other < std::size(kinds); ++other)
      if (other != k) {
        EXPECT_FALSE(holds[other].count(intro)) << kinds[k].name << " " << intro;
      }
    EXPECT_GE(holds[k].size(), 31u) << kinds[k].name << " in too few stages";
  }
  // Each stage's patterns as its committed draw has them.
  const nlohmann::json table = DifficultyFile();
  ASSERT_EQ(table["stages"].size(), static_cast<size_t>(STAGE_COUNT));
  std::vector<std::set<std::string>> patternSets(STAGE_COUNT + 1);
  for (int n = 1; n <= STAGE_COUNT; ++n) {
    const int draw = table["stages"][static_cast<size_t>(n - 1)]["design"].get<int>();
    const std::vector<std::string> names = StagePatterns(n, draw);
    patternSets[static_cast<size_t>(n)] = {names.begin(), names.end()};
  }
  auto setOf = [&](int n) { return patternSets[static_cast<size_t>(n)]; };
  for (int n = FIRST_GUARDED_STAGE + 1; n <= STAGE_COUNT; ++n)
    for (int m = std::max(FIRST_GUARDED_STAGE, n - 19); m < n; ++m)
      EXPECT_NE(setOf(m), setOf(n)) << "stages " << m << " and " << n;
  std::set<std::string> seen;
  for (int first = 1; first <= STAGE_COUNT; first += 20) {
    bool opensWithNew = false;
    for (int n = std::max(first, FIRST_GUARDED_STAGE); n < first + 20; ++n) {
      if (n == first)
        for (const std::string& name : setOf(n)) opensWithNew = opensWithNew || !seen.count(name);
    }
    if (first > 20) {
      EXPECT_TRUE(opensWithNew) << "the group from stage " << first;
    }
    for (int n = std::max(first, FIRST_GUARDED_STAGE); n < first + 20; ++n)
      for (const std::string& name : setOf(n)) seen.insert(name);
  }
}

// The fairness figures the tool wrote for every stage and phase meet the goals at every stage:
// every tap free to move alone 4 frames each way on stages 1 to 10 and 2 after, 70 % of the
// noisy trials clearing at every phase; and no group of 20 is easier than the one before it.
TEST(StagesTest, TheCommittedFairnessFiguresMeetTheGoals) {
  const nlohmann::json table = DifficultyFile();
  ASSERT_TRUE(table.contains("stages"));
  for (const auto& e : table["stages"]) {
    const int n = e["stage"];
    ASSERT_EQ(e["phases"].size(), static_cast<size_t>(PHASES)) << "stage " << n;
    EXPECT_FALSE(e.contains("settled")) << "stage " << n;
    for (const auto& p : e["phases"]) {
      ASSERT_TRUE(p.contains("tightestWindow")) << "stage " << n << " not measured";
      EXPECT_TRUE(p.value("clears", false)) << "stage " << n << " phase " << p["phase"];
      ASSERT_EQ(p["earlier"].size(), p["later"].size());
      ASSERT_EQ(p["earlier"].size(), p["taps"].get<size_t>());
      for (size_t t = 0; t < p["earlier"].size(); ++t) {
        EXPECT_GE(p["earlier"][t].get<int>(), MinReachFrames(n))
            << "stage " << n << " phase " << p["phase"] << " tap " << t;
        EXPECT_GE(p["later"][t].get<int>(), MinReachFrames(n))
            << "stage " << n << " phase " << p["phase"] << " tap " << t;
      }
      EXPECT_GE(p["noisyClears"].get<double>(), MIN_CLEAR_RATE * p["trials"].get<double>())
          << "stage " << n << " phase " << p["phase"];
      EXPECT_EQ(p["trials"].get<int>(), 40);
      EXPECT_EQ(p["trials60"].get<int>(), 40);
    }
  }
  const nlohmann::json& groups = table["groups"];
  ASSERT_EQ(groups.size(), 10u);
  // The summary is that of the lines above it, not left over from an earlier table.
  nlohmann::json summed = table;
  ASSERT_TRUE(fairness::MergeIntoTable(summed, {}));
  EXPECT_EQ(summed["groups"], groups);
  // The median clear rate at 30 ms is at least 97 % on stages 1-20, and no group is easier than
  // the one before it by more than 3 points, at 30 ms or at 60 ms; the rate at 60 ms falls.
  auto rate = [&](size_t g, const char* key) { return groups[g][key].get<double>(); };
  EXPECT_GE(rate(0, "medianClearRate"), 0.97);
  for (size_t g = 1; g < groups.size(); ++g)
    for (const char* key : {"medianClearRate", "medianClearRate60"})
      EXPECT_LE(rate(g, key), rate(g - 1, key) + 0.03 + 1e-9) << groups[g]["stages"] << " " << key;
  EXPECT_LT(rate(9, "medianClearRate60"), rate(0, "medianClearRate60"));
}

// The same figures measured again here, through the game, on a sample of stage phases.
TEST(StagesTest, ASampleOfStagesIsFairThroughTheGame) {
  for (const auto& [n, phase] : {std::pair{7, 1}, std::pair{61, 2}, std::pair{188, 3}}) {
    fairness::Settings settings;
    settings.maxReach = 4;
    const fairness::PhaseFigures f = fairness::MeasureRecording(DataDir(), n, phase, settings);
    ASSERT_TRUE(f.clears) << "stage " << n;
    EXPECT_GE(f.tightestReach, MinReachFrames(n)) << "stage " << n << " phase " << phase;
    EXPECT_GE(f.clearRate(), MIN_CLEAR_RATE) << "stage " << n << " phase " << phase;
  }
}

// Whether a committed stage holds a gun that fires at random.
bool HoldsARandomGun(int n) {
  const auto text = ReadText(ContentFile("Prefabs/Stages/Stage" + std::to_string(n) + ".json"));
  return text && text->find("\"isIntervalRandom\": true") != std::string::npos;
}

// The stages with random guns are measured for ten seeds of the game's engine other than the one
// the recordings were made with, by a player who sees the screen 250 ms late, 40 noisy climbs a
// seed at every phase; at least 70 % of them clear in every seed and phase.
TEST(StagesTest, StagesWithRandomGunsAreMeasuredForTenOtherSeeds) {
  const nlohmann::json table = DifficultyFile();
  ASSERT_TRUE(table.contains("stages"));
  int guns = 0;
  for (const auto& e : table["stages"]) {
    const int n = e["stage"];
    if (!HoldsARandomGun(n)) {
      EXPECT_FALSE(e.contains("seeds")) << "stage " << n;
      continue;
    }
    ++guns;
    ASSERT_TRUE(e.contains("seeds")) << "stage " << n << " not measured for other seeds";
    const std::vector<unsigned> seeds = e["seeds"];
    EXPECT_EQ(seeds.size(), 10u) << "stage " << n;
    EXPECT_EQ(std::count(seeds.begin(), seeds.end(), 1u), 0) << "stage " << n;
    for (const auto& p : e["phases"]) {
      ASSERT_TRUE(p.contains("seedClears")) << "stage " << n << " phase " << p["phase"];
      const std::vector<int> clears = p["seedClears"];
      EXPECT_EQ(clears.size(), seeds.size()) << "stage " << n << " phase " << p["phase"];
      EXPECT_EQ(p["seedTrials"].get<int>(), 40);
      for (int c : clears) {
        EXPECT_LE(c, 40) << "stage " << n;
        EXPECT_GE(c, MIN_CLEAR_RATE * 40) << "stage " << n << " phase " << p["phase"];
      }
    }
  }
  EXPECT_GE(guns, 31);
}

// The same figures measured again here through the game, on a stage phase, for two of the seeds;
// and a player who sees the screen as late as the whole aim lasts does not get past the gun.
TEST(StagesTest, AReactingPlayerClearsAsTheTableSaysAndSeeingLateLoses) {
  const nlohmann::json table = DifficultyFile();
  ASSERT_TRUE(table.contains("stages"));
  const int n = 43, phase = 5;
  ASSERT_TRUE(HoldsARandomGun(n));
  const nlohmann::json& line = table["stages"][static_cast<size_t>(n - 1)];
  ASSERT_TRUE(line.contains("seeds"));
  const std::vector<unsigned> seeds = line["seeds"];
  const std::vector<int> committed = line["phases"][static_cast<size_t>(phase)]["seedClears"];
  ASSERT_GE(seeds.size(), 2u);
  fairness::ReactiveSettings settings;
  settings.seeds = {seeds[0], seeds.back()};
  const fairness::ReactiveFigures f = fairness::MeasureReactive(DataDir(), n, phase, settings);
  ASSERT_TRUE(f.randomTurret);
  ASSERT_TRUE(f.recorded);
  ASSERT_EQ(f.clears.size(), 2u);
  EXPECT_EQ(f.clears[0], committed.front());
  EXPECT_EQ(f.clears[1], committed.back());

  // Seeing the sight come up only once the gun has fired, it starts into the shot: only a shot
  // withdrawn before it crosses lets it through.
  settings.seeds = seeds;
  settings.trials = 4;
  settings.reaction = Turret::RANDOM_AIM + 0.1;
  const fairness::ReactiveFigures late = fairness::MeasureReactive(DataDir(), n, phase, settings);
  ASSERT_EQ(late.clears.size(), seeds.size());
  int lateClears = 0;
  for (int c : late.clears) lateClears += c;
  EXPECT_LE(lateClears, static_cast<int>(seeds.size()) * settings.trials / 2);
}

}  // namespace
}  // namespace upward::test
