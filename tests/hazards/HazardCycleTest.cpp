// What a stage's tools ask its hazards, which answer for themselves: a stage's period is the
// longest round of its hazards (switches, turrets, sliding blocks and pendulums through their
// components, gates, sliders and cannons through their animation loops), and a stage's snapshot
// holds each hazard's own state. Each is built as a stage holds it: its template and the fields
// the stage changes.
#include <gtest/gtest.h>

#include <string>

#include "app/StageSnapshot.h"
#include "app/StageTest.h"
#include "hazards/HazardWorld.h"

namespace upward::test {
namespace {

struct PeriodCase {
  const char* what;
  const char* use;  // one object of a stage
  double period;
};

TEST(HazardCycleTest, AStagesPeriodIsTheLongestRoundItsHazardsSayTheyHave) {
  const PeriodCase cases[] = {
      {"a switch: on and off", R"({"template": "Prefabs/Property/SwitchCollider",
         "overrides": {".": {"TurnCollide": {"delay": 1.7}}}})", 3.4},
      {"a turret: an aim and a flight", R"({"template": "Prefabs/Property/Turret"})", 2.0},
      {"a random turret: an aim and the longest flight", R"({"template": "Prefabs/Property/Turret",
         "overrides": {".": {"Turret": {"isIntervalRandom": true}}}})", 2.0},
      // Centres 2.3 apart between the stops: there and back at 1.5, waiting 0.5 at each end.
      {"a sliding block", R"({"template": "Prefabs/Property/SlidingBlock"})", 4.0667},
      {"a faster sliding block", R"({"template": "Prefabs/Property/SlidingBlock",
         "overrides": {"Block": {"MovingCollide": {"speed": 2.3, "delay": 0.25}}}})", 2.5},
      // A bob of radius 0.22 on an arm of 1.2 under 9.81.
      {"a pendulum", R"({"template": "Prefabs/Property/Pendulum"})", 2.2159},
      {"a gate's loop", R"({"template": "Prefabs/Property/Gate", "overrides": {".": {"Animator":
         {"controller": {"clips": {"Cycle": {"length": 4.25}}}}}}})", 4.25},
      {"a slider's loop", R"({"template": "Prefabs/Property/Slider", "overrides": {".": {"Animator":
         {"controller": {"clips": {"Run": {"length": 3.5}}}}}}})", 3.5},
      {"a cannon's loop", R"({"template": "Prefabs/Property/GravCannon"})", 2.4},
      {"nothing that comes back", R"({"template": "Prefabs/Property/Wall"})", 0.0},
      {"a switch slower than the cap", R"({"template": "Prefabs/Property/SwitchCollider",
         "overrides": {".": {"TurnCollide": {"delay": 6}}}})", MAX_STAGE_PERIOD},
  };
  for (const PeriodCase& c : cases) {
    SCOPED_TRACE(c.what);
    HazardWorld w;
    const std::string stage = std::string(R"({"name": "Stage", "children": [)") + c.use +
                              R"(, {"template": "Prefabs/Property/Floor"}]})";
    GameObject* s = w.SpawnText("Prefabs/Stages/Case", stage, {0.0f, 6.0f});
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(StagePeriod(*s), c.period, 1e-3);
  }
}

// The longest of them counts, whichever kind it is.
TEST(HazardCycleTest, TheLongestOfSeveralKindsIsTheStagesPeriod) {
  HazardWorld w;
  GameObject* s = w.SpawnText("Prefabs/Stages/Case", R"({"name": "Stage", "children": [
      {"template": "Prefabs/Property/Turret", "position": [2, 3]},
      {"template": "Prefabs/Property/Pendulum", "position": [0, 9]},
      {"template": "Prefabs/Property/SlidingBlock", "position": [0, 5]},
      {"template": "Prefabs/Property/Gate", "position": [0, 7]}]})");
  ASSERT_NE(s, nullptr);
  EXPECT_NEAR(StagePeriod(*s), 4.0667, 1e-3);
}

struct StateCase {
  const char* what;
  const char* use;
  double seconds;       // of running game time before the snapshot, during a run (the frame a
                        // hazard starts in does not count on its timer)
  const char* pointer;  // into the snapshot
  const char* state;    // what it holds there
};

TEST(HazardCycleTest, AStagesSnapshotHoldsEachHazardsOwnState) {
  const StateCase cases[] = {
      {"a switch on its way to its switch", R"({"template":
         "Prefabs/Property/SwitchCollider", "overrides": {".": {"TurnCollide": {"delay": 1.5}}}})",
       0.5, "/children/0/switch", R"({"on": true, "timer": 0.467})"},
      {"a sliding block on its way", R"({"template": "Prefabs/Property/SlidingBlock",
         "overrides": {"Block": {"MovingCollide": {"isGoingLeft": true}}}})",
       0.5, "/children/0/children/0/slider", R"({"left": true, "moving": true, "timer": 0.0})"},
      {"a turret aiming, its shot held back", R"({"template": "Prefabs/Property/Turret"})", 0.5,
       "/children/0/turret", R"({"shot": false, "temp": 0.0, "timer": 0.467, "bullet":
         {"active": false, "angularVelocity": 0.0, "name": "Bullet", "position": [0.0, 0.0],
          "rotation": 0.0, "velocity": [0.0, 0.0]}})"},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.what);
    HazardWorld w;
    GameObject* s = w.SpawnText("Prefabs/Stages/Case",
                                std::string(R"({"name": "Stage", "children": [)") + c.use + "]}",
                                {0.0f, 6.0f});
    ASSERT_NE(s, nullptr);
    w.StartRun();
    w.RunFor(c.seconds);
    const nlohmann::json snapshot = StageSnapshot(*s, 1e-3);
    const nlohmann::json::json_pointer at(c.pointer);
    ASSERT_TRUE(snapshot.contains(at)) << snapshot.dump();
    EXPECT_EQ(snapshot[at], nlohmann::json::parse(c.state)) << snapshot.dump();
  }
}

// A cannon's shot is in the snapshot as an object of its own: held back, then out and flying.
TEST(HazardCycleTest, AStagesSnapshotHoldsTheShotOfACannon) {
  HazardWorld w;
  GameObject* s = w.SpawnText("Prefabs/Stages/Case", R"({"name": "Stage", "children": [
      {"template": "Prefabs/Property/GravCannon"}]})", {0.0f, 6.0f});
  ASSERT_NE(s, nullptr);
  w.StartRun();
  const nlohmann::json::json_pointer shot("/children/0/gravShot");
  w.RunFor(1.9);
  nlohmann::json snapshot = StageSnapshot(*s);
  ASSERT_TRUE(snapshot.contains(shot)) << snapshot.dump();
  EXPECT_EQ(snapshot[shot].value("active", true), false);
  w.RunFor(0.2);  // its loop shoots at 2 s
  snapshot = StageSnapshot(*s);
  ASSERT_TRUE(snapshot.contains(shot)) << snapshot.dump();
  EXPECT_EQ(snapshot[shot].value("name", ""), "GravBullet");
  EXPECT_EQ(snapshot[shot].value("active", false), true);
  EXPECT_NE(snapshot[shot]["velocity"], nlohmann::json::array({0.0, 0.0}));
}

}  // namespace
}  // namespace upward::test
