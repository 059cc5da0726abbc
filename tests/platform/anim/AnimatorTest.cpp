/*
 * Runs an Animator described in JSON inside a small world that advances in fixed frames, and
 * checks its current state, how long that state has played, the events fired and the poses
 * written. A typical case builds an object, sets parameters, steps the world by a counted number
 * of frames and then asserts, so the order of setting and stepping is part of what is tested. A
 * state entered at the start has played (n-1)/32 s after n frames, which makes times such as 0.25
 * or 0.5 fall exactly on a frame's end. Later cases feed in wrong descriptions and match the error
 * text, separately for loading and for instantiating.
 */
#include <gtest/gtest.h>

#include "AnimTestSupport.h"
#include "platform/Log.h"

namespace upward::test {
namespace {

using Hit = EventProbe::Hit;

// Frame k (k >= 1) plays the clip time ((k-1)/32, k/32]; frame 0 has no elapsed time.
constexpr double FRAME = 1.0 / 32.0;

// Adds nothing to the shared fixture but the suite's name. The cases below expect absolute frame
// numbers, so they rely on the world's frame count starting from 0 in each test.
struct AnimatorTest : AnimFixture {};

// Two states and one transition from A to B whose conditions each case gives.
std::string TwoStates(const std::string& conditions) {
  // The text is cut in two so that the conditions, which must be a JSON array, can be spliced in.
  // The defaults matter: Alive starts true and the others start at 0 or false, so a condition on
  // any of them can begin unmet. No default state is named, and the cases rely on A, the first one
  // listed, being it.
  return R"({ "parameters": { "Velocity": 0.0, "IsDeath": false, "Go": false, "Alive": true },
              "clips": { "Loop": { "length": 1, "loop": true } },
              "states": [ { "name": "A", "clip": "Loop",
                            "transitions": [ { "to": "B", "conditions": )" +
         conditions + R"( } ] },
                          { "name": "B", "clip": "Loop" } ] })";
}

// Takes the same A to B machine through one row at a time: settle in A on the default parameters,
// set new values, play one frame, and see whether the transition was taken.
TEST_F(AnimatorTest, TransitionConditionsAreStrictAndAllMustHold) {
  // The conditions go into TwoStates as they stand; the next four values are written to the
  // parameters, and toB says whether one frame with them must reach B.
  struct Case {
    const char* name;
    const char* conditions;
    float velocity;
    bool isDeath;
    bool go;
    bool alive;
    bool toB;
  };
  // The "equal" rows pin the comparison as strict. 0.1f is slightly larger than the double 0.1, so
  // "greater equal" also requires the threshold to be compared as a float: against the double,
  // 0.1f would count as above it and the row would move to B. "false kept" sets IsDeath as well,
  // to show that a bool the condition does not name has no effect.
  const Case cases[] = {
      {"greater above", R"([{"parameter": "Velocity", "mode": "Greater", "threshold": 0.1}])", 0.5f,
       false, false, true, true},
      {"greater equal", R"([{"parameter": "Velocity", "mode": "Greater", "threshold": 0.1}])", 0.1f,
       false, false, true, false},
      {"greater below", R"([{"parameter": "Velocity", "mode": "Greater", "threshold": 0.1}])",
       -3.0f, false, false, true, false},
      {"less below", R"([{"parameter": "Velocity", "mode": "Less", "threshold": 0}])", -1.0f, false,
       false, true, true},
      {"less equal", R"([{"parameter": "Velocity", "mode": "Less", "threshold": 0}])", 0.0f, false,
       false, true, false},
      {"true set", R"([{"parameter": "IsDeath", "mode": "True"}])", 0.0f, true, false, true, true},
      {"true unset", R"([{"parameter": "IsDeath", "mode": "True"}])", 0.0f, false, false, true,
       false},
      {"false cleared", R"([{"parameter": "Alive", "mode": "False"}])", 0.0f, false, false, false,
       true},
      {"false kept", R"([{"parameter": "Alive", "mode": "False"}])", 0.0f, true, false, true,
       false},
      {"and, both",
       R"([{"parameter": "Velocity", "mode": "Greater", "threshold": 0}, {"parameter": "Go", "mode": "True"}])",
       1.0f, false, true, true, true},
      {"and, float only",
       R"([{"parameter": "Velocity", "mode": "Greater", "threshold": 0}, {"parameter": "Go", "mode": "True"}])",
       1.0f, false, false, true, false},
      {"and, bool only",
       R"([{"parameter": "Velocity", "mode": "Greater", "threshold": 0}, {"parameter": "Go", "mode": "True"}])",
       0.0f, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own object, but the world is shared, so its frame count runs on from row
    // to row. Nothing in the loop may depend on an absolute frame number.
    GameObject& o = Build(TwoStates(c.conditions));
    auto* anim = o.GetComponent<Animator>();
    // With the defaults none of the rows' conditions hold, so the animator must still be in A
    // here. Without this check a transition taken too early would look like a pass in the rows
    // that expect B.
    world.Frames(2);
    ASSERT_TRUE(anim->IsInState("A"));
    anim->SetFloat("Velocity", c.velocity);
    anim->SetBool("IsDeath", c.isDeath);
    anim->SetBool("Go", c.go);
    anim->SetBool("Alive", c.alive);
    world.Frames(1);
    EXPECT_EQ(anim->IsInState("B"), c.toB);
    world.scene->Destroy(o);
  }
}

// Sets a bool for exactly one frame from Update, as a turret does when it fires.
class OneFramePulse : public Component {
 public:
  // Compared with the scene's frame count, which starts at 0. Set it before that frame runs, or
  // the pulse never comes.
  std::uint64_t atFrame = 0;
  void Update() override {
    auto* anim = gameObject().GetComponent<Animator>();
    // Writes the bool in each frame, not just in the chosen one, so it goes back to false in the
    // next Update. An animator that looked at its parameters before Update would see the pulse one
    // frame late.
    anim->SetBool("Go", scene().time().frameCount == atFrame);
  }
};

// Fixes the order within a frame: Update runs first, then the animator tests its transitions. With
// atFrame = 5 the bool is true from the Update of frame 5 to that of frame 6, and B must be
// reached by the end of frame 5.
TEST_F(AnimatorTest, ABoolTrueForOneFrameOfUpdateIsTakenInThatFrame) {
  GameObject& o = Build(TwoStates(R"([{"parameter": "Go", "mode": "True"}])"));
  auto& pulse = o.AddComponent<OneFramePulse>();
  pulse.atFrame = 5;
  auto* anim = o.GetComponent<Animator>();
  world.Frames(5);  // frames 0..4
  EXPECT_TRUE(anim->IsInState("A"));
  world.Frames(1);  // frame 5
  EXPECT_TRUE(anim->IsInState("B"));
  // The new state played this frame's time already.
  EXPECT_DOUBLE_EQ(anim->stateTime(), FRAME);
}

// An exit time is a fraction of the clip's length, here 0.45 of 1 s. The state is left at that
// point inside the frame, not at the frame's edge, and the time left over is played by the next
// state.
TEST_F(AnimatorTest, ExitTimeLeavesAtTheFrameThatReachesItAndCarriesTheRest) {
  GameObject& o = Build(R"({
    "clips": { "Once": { "length": 1 }, "Loop": { "length": 1, "loop": true } },
    "states": [ { "name": "A", "clip": "Once", "transitions": [ { "to": "B", "exitTime": 0.45 } ] },
                { "name": "B", "clip": "Loop" } ] })");
  auto* anim = o.GetComponent<Animator>();
  // 0.45 s lies inside frame 15 (14/32 = 0.4375 < 0.45 <= 15/32).
  world.Frames(15);  // frames 0..14
  EXPECT_TRUE(anim->IsInState("A"));
  world.Frames(1);
  EXPECT_TRUE(anim->IsInState("B"));
  // Frame 15 ends at 15/32 = 0.46875 s, so B has played 0.46875 - 0.45 = 0.01875 s, neither 0 nor
  // a full frame of 0.03125 s. The tolerance is there because 0.45 has no exact binary form.
  EXPECT_NEAR(anim->stateTime(), 15 * FRAME - 0.45, 1e-7);
}

// On a looping clip an exit time below 1 comes round once per loop, and conditions are only looked
// at when it is crossed. Having passed the point earlier does not count as having reached it.
TEST_F(AnimatorTest, ExitTimeBelowOneOnALoopWaitsForThatPointOfTheNextLoop) {
  GameObject& o = Build(R"({
    "parameters": { "Go": false },
    "clips": { "Loop": { "length": 1, "loop": true } },
    "states": [ { "name": "A", "clip": "Loop",
                  "transitions": [ { "to": "B", "exitTime": 0.5,
                                     "conditions": [ { "parameter": "Go", "mode": "True" } ] } ] },
                { "name": "B", "clip": "Loop" } ] })");
  auto* anim = o.GetComponent<Animator>();
  // The point at 0.5 s was crossed in frame 16 while Go was still false, so that chance is gone
  // when Go is set below.
  world.Frames(23);  // state time 22/32, past 0.5
  anim->SetBool("Go", true);
  // The next point is 1.5 s = the end of frame 48.
  world.Frames(48 - 23);  // frames 23..47
  EXPECT_TRUE(anim->IsInState("A"));
  world.Frames(1);
  EXPECT_TRUE(anim->IsInState("B"));
  // 48/32 is exactly 1.5, so the exit falls on the frame's end and nothing is carried into B.
  EXPECT_NEAR(anim->stateTime(), 0.0, 1e-9);
}

// A clip that does not loop has no later exit point to wait for. Once its end has been reached,
// the transition stays open and is taken in the first frame in which its conditions hold.
TEST_F(AnimatorTest, ExitTimeOfOneWaitsForConditionsAndThenLeavesAtOnce) {
  GameObject& o = Build(R"({
    "parameters": { "Go": false },
    "clips": { "Once": { "length": 0.5 }, "Loop": { "length": 1, "loop": true } },
    "states": [ { "name": "A", "clip": "Once",
                  "transitions": [ { "to": "B", "exitTime": 1,
                                     "conditions": [ { "parameter": "Go", "mode": "True" } ] } ] },
                { "name": "B", "clip": "Loop" } ] })");
  auto* anim = o.GetComponent<Animator>();
  // The state time would be 39/32 s by now, well past the clip's 0.5 s, so only the unmet
  // condition keeps it in A.
  world.Frames(40);
  EXPECT_TRUE(anim->IsInState("A"));
  anim->SetBool("Go", true);
  world.Frames(1);
  EXPECT_TRUE(anim->IsInState("B"));
}

// Climb has no transitions of its own, so only the any-state one can lead out of it. IsDeath stays
// true from then on, which means the condition for entering Death holds in each later frame too.
TEST_F(AnimatorTest, AnyStateLeavesEveryStateButDoesNotReenterItsTarget) {
  GameObject& o = Build(R"({
    "parameters": { "IsDeath": false, "Velocity": 0.0 },
    "clips": { "Loop": { "length": 1, "loop": true }, "Die": { "length": 0.5 } },
    "states": [ { "name": "Idle", "clip": "Loop",
                  "transitions": [ { "to": "Climb", "conditions": [ { "parameter": "Velocity", "mode": "Greater", "threshold": 0 } ] } ] },
                { "name": "Climb", "clip": "Loop" },
                { "name": "Death", "clip": "Die" } ],
    "anyState": [ { "to": "Death", "conditions": [ { "parameter": "IsDeath", "mode": "True" } ] } ] })");
  auto* anim = o.GetComponent<Animator>();
  anim->SetFloat("Velocity", 2.0f);
  world.Frames(3);
  ASSERT_TRUE(anim->IsInState("Climb"));
  anim->SetBool("IsDeath", true);
  world.Frames(1);
  EXPECT_TRUE(anim->IsInState("Death"));
  world.Frames(10);
  EXPECT_TRUE(anim->IsInState("Death"));
  // One frame on entering and ten more give 11/32 = 0.34375 s, still inside the 0.5 s clip.
  // Entering Death again each frame would keep resetting this to a single frame.
  EXPECT_DOUBLE_EQ(anim->stateTime(), 11 * FRAME);  // played on, not restarted each frame
}

// The events are listed from the latest to the earliest, so the expected order can only come from
// their times. An event belongs to the frame whose time span ends at or after it, which keeps one
// on a frame boundary from firing twice or being skipped.
TEST_F(AnimatorTest, EventsFireOncePerCrossingInOrderIncludingTheLoopWrap) {
  GameObject& o = Build(R"({
    "clips": { "Loop": { "length": 1, "loop": true,
                         "events": [ { "time": 1, "operation": "Mark", "arg": 2 },
                                     { "time": 0.5, "operation": "Mark", "arg": 1 },
                                     { "time": 0, "operation": "Mark", "arg": 0 } ] } },
    "states": [ { "name": "A", "clip": "Loop" } ] })");
  auto* probe = o.GetComponent<EventProbe>();
  // The run goes one frame past the second wrap at frame 64, so a repeated firing just after the
  // wrap would show up as an extra hit.
  world.Frames(66);  // frames 0..65: state time 65/32
  // 0 fires with the state's first played frame; 0.5 = 16/32 lies at the end of frame 16;
  // the clip's end and the next loop's start share frame 32, in that order.
  const std::vector<Hit> expected = {{1, "Mark0"},  {16, "Mark1"}, {32, "Mark2"}, {32, "Mark0"},
                                     {48, "Mark1"}, {64, "Mark2"}, {64, "Mark0"}};
  EXPECT_EQ(probe->hits, expected);
}

// At time scale 0 frames are still counted but have no elapsed time. The pause starts at 20/32 s,
// before the event at 1 s, so a state that crept on would fire it within the 100 frames.
TEST_F(AnimatorTest, NothingMovesOrFiresWhileTheTimeScaleIsZero) {
  GameObject& o = Build(R"({
    "clips": { "Loop": { "length": 1, "loop": true,
                         "events": [ { "time": 1, "operation": "Ping" } ] } },
    "states": [ { "name": "A", "clip": "Loop" } ] })");
  auto* anim = o.GetComponent<Animator>();
  auto* probe = o.GetComponent<EventProbe>();
  world.Frames(21);  // state time 20/32
  world.scene->time().timeScale = 0.0f;
  world.Frames(100);
  EXPECT_TRUE(probe->hits.empty());
  EXPECT_DOUBLE_EQ(anim->stateTime(), 20 * FRAME);
  world.scene->time().timeScale = 1.0f;
  // Eleven frames bring 20/32 to 31/32 s, the last frame end before the event.
  world.Frames(11);
  EXPECT_TRUE(probe->hits.empty());
  world.Frames(1);  // state time reaches 32/32
  ASSERT_EQ(probe->hits.size(), 1u);
  // The hit carries the world's frame number, which includes the 100 paused frames. 132 frames
  // have run before this one and counting starts at 0, so the number is 132.
  EXPECT_EQ(probe->hits[0].frame, 21u + 100u + 11u);
}

// The event and the exit both lie at 0.5 s: the event at the clip's end and exit time 1 of a 0.5 s
// clip. The old state's event must come first. The new state's event at time 0 follows in the same
// frame, although no time is left over for Rest to play.
TEST_F(AnimatorTest, EventsBeforeAnExitPointFireBeforeTheStateIsLeft) {
  GameObject& o = Build(R"({
    "clips": { "Fire": { "length": 0.5, "events": [ { "time": 0.5, "operation": "Ping" } ] },
               "Rest": { "length": 1, "loop": true, "events": [ { "time": 0, "operation": "Mark", "arg": 7 } ] } },
    "states": [ { "name": "Fire", "clip": "Fire", "transitions": [ { "to": "Rest", "exitTime": 1 } ] },
                { "name": "Rest", "clip": "Rest" } ] })");
  auto* probe = o.GetComponent<EventProbe>();
  world.Frames(17);  // 0.5 s is the end of frame 16
  const std::vector<Hit> expected = {{16, "Ping"}, {16, "Mark7"}};
  EXPECT_EQ(probe->hits, expected);
}

// A JSON true or false given as the argument must arrive as a bool, which the probe records as On
// or Off. The times are 8/32 and 24/32 s; 33 frames end at the wrap, before the next On would be
// due in frame 40.
TEST_F(AnimatorTest, EventArgumentsReachBoolOperations) {
  GameObject& o = Build(R"({
    "clips": { "Cycle": { "length": 1, "loop": true,
                          "events": [ { "time": 0.25, "operation": "BoxTriggerEnabler", "arg": true },
                                      { "time": 0.75, "operation": "BoxTriggerEnabler", "arg": false } ] } },
    "states": [ { "name": "A", "clip": "Cycle" } ] })");
  auto* probe = o.GetComponent<EventProbe>();
  world.Frames(33);
  const std::vector<Hit> expected = {{8, "On"}, {24, "Off"}};
  EXPECT_EQ(probe->hits, expected);
}

// Both events fall in frame 4, which plays from 0.09375 to 0.125 s. The first one deactivates the
// object, so the second, already due in that frame, must be dropped.
TEST_F(AnimatorTest, AnEventThatHidesItsObjectStopsThatFramesLaterEvents) {
  GameObject& o = Build(R"({
    "clips": { "A": { "length": 1, "events": [ { "time": 0.1, "operation": "HideSelf" },
                                               { "time": 0.11, "operation": "Ping" } ] } },
    "states": [ { "name": "A", "clip": "A" } ] })");
  auto* probe = o.GetComponent<EventProbe>();
  world.Frames(10);
  ASSERT_EQ(probe->hits.size(), 1u);
  EXPECT_EQ(probe->hits[0].what, "Hide");
  EXPECT_FALSE(o.activeSelf());
  // A hidden object's animator is no longer among those the system runs, so its time stands still.
  // The count is 0 because this is the scene's only animator.
  EXPECT_EQ(world.scene->GetSystem<AnimationSystem>()->animatorCount(), 0u);
  // Shown again, it starts over from its default state.
  o.SetActive(true);
  // Starting again from 0, the event at 0.1 s needs four played frames, so five are enough. If it
  // had gone on from where it stopped, there would be no second Hide.
  world.Frames(5);
  ASSERT_EQ(probe->hits.size(), 2u);
  EXPECT_EQ(probe->hits[1].what, "Hide");
}

// A key's value holds from its own time up to the next key. Paths go down from the animator's
// object, and the Hitbox is switched by its own curve, separately from its parent's active flag.
TEST_F(AnimatorTest, KeysSwitchAChildAndAComponentOfAChild) {
  GameObject& o = Build(
      R"({
    "clips": { "Blink": { "length": 1, "loop": true, "curves": [
        { "path": "Laser", "property": "active",
          "keys": [ { "time": 0, "value": false }, { "time": 0.5, "value": true } ] },
        { "path": "Laser/Hit", "property": "enabled", "component": "Hitbox",
          "keys": [ { "time": 0, "value": true }, { "time": 0.25, "value": false } ] } ] } },
    "states": [ { "name": "A", "clip": "Blink" } ] })",
      R"([ { "name": "Laser", "children": [ { "name": "Hit", "components": [ { "type": "Hitbox" } ] } ] } ])");
  GameObject* laser = o.Find("Laser");
  auto* hitbox = o.Find("Laser/Hit")->GetComponent<Hitbox>();
  world.Frames(1);  // the pose at time 0 is written before the first drawn frame
  EXPECT_FALSE(laser->activeSelf());
  EXPECT_TRUE(hitbox->enabled());
  // Nine frames in total end exactly on the key at 0.25 s, which already counts at its own time.
  // The Hitbox is switched although its parent Laser is inactive at this moment.
  world.Frames(8);  // state time 8/32 = 0.25
  EXPECT_FALSE(hitbox->enabled());
  EXPECT_FALSE(laser->activeSelf());
  world.Frames(8);  // 0.5
  EXPECT_TRUE(laser->activeSelf());
  EXPECT_FALSE(hitbox->enabled());
  // At exactly 1.0 s a looping clip shows its pose at time 0, not its last one. This differs from
  // events, where one at the clip's end still fires on reaching it.
  world.Frames(16);  // 1.0: the loop starts over
  EXPECT_FALSE(laser->activeSelf());
  EXPECT_TRUE(hitbox->enabled());
}

// Position, rotation and colour blend between keys here, scale is told to step, and sprite frames
// step without being told.
TEST_F(AnimatorTest, TransformColourAndSpriteKeysInterpolateOrStep) {
  GameObject& o = Build(R"({
    "clips": { "Move": { "length": 1, "curves": [
        { "path": "Body", "property": "position",
          "keys": [ { "time": 0, "value": [0, 0] }, { "time": 1, "value": [2, 4] } ] },
        { "path": "Body", "property": "scale", "interpolation": "step",
          "keys": [ { "time": 0, "value": [1, 1] }, { "time": 0.5, "value": [2, 2] } ] },
        { "path": "Body", "property": "rotation",
          "keys": [ { "time": 0, "value": 0 }, { "time": 1, "value": 90 } ] },
        { "path": "Body", "property": "spriteFrame",
          "keys": [ { "time": 0, "value": 0 }, { "time": 0.25, "value": 1 }, { "time": 0.75, "value": 2 } ] },
        { "path": "Body", "property": "color",
          "keys": [ { "time": 0, "value": "#000000" }, { "time": 1, "value": "#FFFFFF80" } ] } ] } },
    "states": [ { "name": "A", "clip": "Move" } ] })",
                        R"([ { "name": "Body", "components": [ { "type": "SpriteSink" } ] } ])");
  Transform& body = o.Find("Body")->transform();
  auto* sink = o.Find("Body")->GetComponent<SpriteSink>();
  // At a quarter of the clip the position is a quarter of (2, 4) and the rotation 90 / 4 = 22.5.
  // The scale still has its first value because its second key is at 0.5 s, while the sprite key
  // at 0.25 s has just been reached.
  world.Frames(9);  // 0.25 s
  EXPECT_FLOAT_EQ(body.localPosition().x, 0.5f);
  EXPECT_FLOAT_EQ(body.localPosition().y, 1.0f);
  EXPECT_FLOAT_EQ(body.localScale().x, 1.0f);
  EXPECT_FLOAT_EQ(body.localRotation(), 22.5f);
  EXPECT_EQ(sink->frame, 1);
  EXPECT_FLOAT_EQ(sink->color.r, 0.25f);
  // A colour without alpha digits counts as opaque, so alpha runs from 1 to 128/255, about 0.502.
  // A quarter of the way gives about 0.875.
  EXPECT_NEAR(sink->color.a, 1.0f - 0.25f * (1.0f - 128.0f / 255.0f), 1e-6);
  world.Frames(16);  // 0.75 s
  EXPECT_FLOAT_EQ(body.localScale().y, 2.0f);
  EXPECT_EQ(sink->frame, 2);
  world.Frames(40);  // past the end of a clip that does not loop: it holds the last pose
  EXPECT_FLOAT_EQ(body.localPosition().x, 2.0f);
  EXPECT_FLOAT_EQ(body.localRotation(), 90.0f);
}

// Walks one larger machine through a sequence of inputs. Parameters keep their values between
// steps, so each expected state depends on the steps before it, and rows cannot be reordered
// freely.
TEST_F(AnimatorTest, CharacterStateMachineFollowsItsParameters) {
  GameObject& o = Build(R"({
    "parameters": { "Velocity": 0.0, "IsPickUp": false, "IsDeath": false },
    "clips": { "Idle": { "length": 1, "loop": true }, "Climb": { "length": 0.4, "loop": true },
               "Fall": { "length": 0.4, "loop": true }, "Pickup": { "length": 0.75 },
               "Death": { "length": 0.6 } },
    "states": [
      { "name": "Idle", "clip": "Idle", "transitions": [
          { "to": "Climb", "conditions": [ { "parameter": "Velocity", "mode": "Greater", "threshold": 0 } ] },
          { "to": "Fall", "conditions": [ { "parameter": "Velocity", "mode": "Less", "threshold": -1.5 } ] } ] },
      { "name": "Climb", "clip": "Climb", "transitions": [
          { "to": "Fall", "conditions": [ { "parameter": "Velocity", "mode": "Less", "threshold": 0 } ] } ] },
      { "name": "Fall", "clip": "Fall", "transitions": [
          { "to": "Climb", "conditions": [ { "parameter": "Velocity", "mode": "Greater", "threshold": 0 } ] },
          { "to": "Idle", "conditions": [ { "parameter": "Velocity", "mode": "Greater", "threshold": -1.5 },
                                          { "parameter": "Velocity", "mode": "Less", "threshold": -0.5 } ] } ] },
      { "name": "Pickup", "clip": "Pickup", "transitions": [
          { "to": "Idle", "conditions": [ { "parameter": "IsPickUp", "mode": "False" } ] } ] },
      { "name": "Death", "clip": "Death" } ],
    "anyState": [ { "to": "Death", "conditions": [ { "parameter": "IsDeath", "mode": "True" } ] },
                  { "to": "Pickup", "conditions": [ { "parameter": "IsPickUp", "mode": "True" } ] } ] })");
  auto* anim = o.GetComponent<Animator>();
  // One parameter change and the state expected one frame later. For a bool parameter, a value
  // other than 0 means true.
  struct Step {
    const char* set;
    float value;
    const char* state;
  };
  // What the character's controller does over a climb: spawn, pickup pause, jumps and falls,
  // the finish line's idle, a death.
  const Step steps[] = {
      {"Velocity", 0.0f, "Idle"},
      {"IsPickUp", 1.0f, "Pickup"},
      {"IsPickUp", 0.0f, "Idle"},
      {"Velocity", 3.5f, "Climb"},
      {"Velocity", 1.0f, "Climb"},
      {"Velocity", -0.2f, "Fall"},
      {"Velocity", -4.0f, "Fall"},
      {"Velocity", 3.5f, "Climb"},
      // Idle at -1 passes through Fall within the frame: transitions may follow one another.
      {"Velocity", -1.0f, "Idle"},
      {"Velocity", -1.0f, "Idle"},
      {"Velocity", -4.0f, "Fall"},
      {"IsDeath", 1.0f, "Death"},
      {"Velocity", 3.5f, "Death"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.set) + " " + std::to_string(s.value) + " -> " + s.state);
    // The names are C strings, so one side is made a std::string to compare text and not pointers.
    // Velocity is the only float in the table; the setter has to match the parameter's type, or
    // the value is not stored.
    if (std::string(s.set) == "Velocity")
      anim->SetFloat(s.set, s.value);
    else
      anim->SetBool(s.set, s.value != 0.0f);
    // A single frame per step is what makes the -1 row demanding: Climb to Fall (below 0) and Fall
    // to Idle (between -1.5 and -0.5) must both happen in it. At -0.2 the second condition fails
    // and the machine stays in Fall.
    world.Frames(1);
    EXPECT_EQ(anim->currentStateName(), s.state);
  }
}

TEST_F(AnimatorTest, UnknownParametersDoNothingAndAreLoggedOnce) {
  std::vector<std::string> lines;
  // The sink writes into the local vector, so the previous sink has to be put back before the test
  // returns. Only EXPECT checks stand in between, because a failing ASSERT would return early and
  // leave the sink pointing at a dead vector.
  LogSink previous = SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
  GameObject& o = Build(TwoStates(R"([{"parameter": "Go", "mode": "True"}])"));
  auto* anim = o.GetComponent<Animator>();
  anim->SetFloat("Nope", 1.0f);
  anim->SetFloat("Nope", 2.0f);
  // A parameter used with the wrong type is treated like an unknown one: nothing is written, and
  // GetFloat below still gives 0.
  anim->SetBool("Velocity", true);  // a float parameter set as a bool
  EXPECT_EQ(anim->GetFloat("Nope"), 0.0f);
  EXPECT_EQ(anim->GetFloat("Velocity"), 0.0f);
  SetLogSink(previous);
  if (LOG_ENABLED) {
    // One line per name: the second SetFloat and the later reads add none. Building the object
    // must not log either, since the sink was already in place. The assert also guards the two
    // index accesses that follow.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"Nope\""), std::string::npos);
    EXPECT_NE(lines[1].find("\"Velocity\""), std::string::npos);
  }
}

// Deactivating an object resets its animator's state but not its parameters, and a parameter can
// be set while the object is hidden. The return to A is visible as soon as the object is active,
// before a frame has run; Go, still true, then leads to B again.
TEST_F(AnimatorTest, ParametersSurviveHidingAndTheStateMachineRestarts) {
  GameObject& o = Build(TwoStates(R"([{"parameter": "Go", "mode": "True"}])"));
  auto* anim = o.GetComponent<Animator>();
  world.Frames(2);
  anim->SetBool("Go", true);
  world.Frames(1);
  ASSERT_TRUE(anim->IsInState("B"));
  o.SetActive(false);
  anim->SetFloat("Velocity", 4.0f);  // set while hidden
  o.SetActive(true);
  EXPECT_TRUE(anim->IsInState("A"));
  EXPECT_TRUE(anim->GetBool("Go"));
  EXPECT_FLOAT_EQ(anim->GetFloat("Velocity"), 4.0f);
  world.Frames(1);
  EXPECT_TRUE(anim->IsInState("B"));
}

// These mistakes can be found in the description alone, so loading the template already fails. The
// message has to lead to the exact field, with array places counted from 0.
TEST_F(AnimatorTest, MalformedDescriptionsNameTheField) {
  struct Case {
    const char* controller;
    const char* field;
  };
  // The expected text is searched for within the error, so a row may give just the start of a
  // message, as the wobble one does. Each controller is valid JSON, even the bare string at the
  // end, so the failure comes from reading the description and not from the JSON parser.
  const Case cases[] = {
      {R"({ "states": [] })", "controller: states: expected a non-empty array"},
      {R"({ "states": [ { "name": "A", "clip": "Nope" } ] })", "states[0].clip: no clip \"Nope\""},
      {R"({ "states": [ { "name": "A" }, { "name": "A" } ] })",
       "states[1].name: state \"A\" is given twice"},
      {R"({ "states": [ { "name": "A", "transitions": [ { "to": "B", "exitTime": 1 } ] } ] })",
       "states[0].transitions[0].to: no state \"B\""},
      {R"({ "parameters": { "V": 0.0 }, "states": [ { "name": "A", "transitions": [ { "to": "A",
           "conditions": [ { "parameter": "V", "mode": "Bigger", "threshold": 1 } ] } ] } ] })",
       "states[0].transitions[0].conditions[0].mode: expected Greater, Less, True or False"},
      {R"({ "parameters": { "B": true }, "states": [ { "name": "A", "transitions": [ { "to": "A",
           "conditions": [ { "parameter": "B", "mode": "Greater", "threshold": 1 } ] } ] } ] })",
       "states[0].transitions[0].conditions[0].mode: Greater and Less compare a float parameter"},
      {R"({ "parameters": { "V": 0.0 }, "states": [ { "name": "A", "transitions": [ { "to": "A",
           "conditions": [ { "parameter": "V", "mode": "Less" } ] } ] } ] })",
       "states[0].transitions[0].conditions[0].threshold: Greater and Less need a threshold"},
      {R"({ "states": [ { "name": "A", "transitions": [ { "to": "A" } ] } ] })",
       "states[0].transitions[0].conditions: a transition needs conditions or an exit time"},
      {R"({ "parameters": { "V": "fast" }, "states": [ { "name": "A" } ] })",
       "parameters.V: expected a number"},
      {R"({ "clips": { "C": { "length": 0 } }, "states": [ { "name": "A" } ] })",
       "clips.C.length: expected a length above 0"},
      {R"({ "clips": { "C": { "lenght": 1 } }, "states": [ { "name": "A" } ] })",
       "clips.C.lenght: unknown key"},
      {R"({ "clips": { "C": { "length": 1, "curves": [ { "property": "wobble", "keys": [] } ] } },
           "states": [ { "name": "A" } ] })",
       "clips.C.curves[0].property: expected position"},
      {R"({ "clips": { "C": { "length": 1, "curves": [ { "property": "position",
           "keys": [ { "time": 0.5, "value": [0, 0] }, { "time": 0.5, "value": [1, 1] } ] } ] } },
           "states": [ { "name": "A" } ] })",
       "clips.C.curves[0].keys[1].time: key times must rise strictly"},
      {R"({ "clips": { "C": { "length": 1, "curves": [ { "property": "position",
           "keys": [ { "time": 0, "value": 3 } ] } ] } }, "states": [ { "name": "A" } ] })",
       "clips.C.curves[0].keys[0].value: expected [x, y]"},
      {R"({ "clips": { "C": { "length": 1, "curves": [ { "property": "enabled", "path": "X",
           "keys": [ { "time": 0, "value": true } ] } ] } }, "states": [ { "name": "A" } ] })",
       "clips.C.curves[0].component: an enabled curve names the component type it switches"},
      {R"({ "clips": { "C": { "length": 1, "curves": [ { "property": "active",
           "keys": [ { "time": 0, "value": true } ] } ] } }, "states": [ { "name": "A" } ] })",
       "clips.C.curves[0].path: an active curve switches a child"},
      {R"({ "clips": { "C": { "length": 1, "curves": [ { "property": "spriteFrame", "interpolation": "linear",
           "keys": [ { "time": 0, "value": 1 } ] } ] } }, "states": [ { "name": "A" } ] })",
       "clips.C.curves[0].interpolation: spriteFrame keys can only step"},
      {R"({ "clips": { "C": { "length": 1, "events": [ { "time": 2, "operation": "Shoot" } ] } },
           "states": [ { "name": "A" } ] })",
       "clips.C.events[0].time: expected a time within the clip's length"},
      {R"({ "clips": { "C": { "length": 1, "events": [ { "time": 0.5, "operation": "Shoot", "arg": [1] } ] } },
           "states": [ { "name": "A" } ] })",
       "clips.C.events[0].arg: expected a bool, number or string"},
      {R"({ "states": [ { "name": "A" } ], "anyState": [ { "to": "A", "exitTime": 1 } ] })",
       "anyState[0].exitTime: any-state transitions take no exit time"},
      {R"({ "states": [ { "name": "A" } ], "defaultState": "B" })", "defaultState: no state \"B\""},
      {R"("Idle")", "controller: expected an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.controller);
    const std::string error = LoadError(c.controller);
    // The message needs two parts: where the controller sits in the template, with the Animator as
    // component 0, and where the mistake lies inside the controller.
    EXPECT_NE(error.find("/components/0/controller"), std::string::npos) << error;
    EXPECT_NE(error.find(c.field), std::string::npos) << error;
  }
}

// These descriptions are well formed but name a child, component or operation that does not fit
// the object. That can only be known once the objects exist, so loading succeeds and instantiating
// fails.
TEST_F(AnimatorTest, BrokenReferencesFailTheInstantiationNamingTheField) {
  struct Case {
    const char* controller;
    const char* field;
  };
  const Case cases[] = {
      {R"({ "clips": { "C": { "length": 1, "curves": [ { "path": "Gone", "property": "position",
           "keys": [ { "time": 0, "value": [0, 0] } ] } ] } }, "states": [ { "name": "A", "clip": "C" } ] })",
       "clips.C.curves[0]: path: no object at \"Gone\""},
      {R"({ "clips": { "C": { "length": 1, "curves": [ { "path": "Kid", "property": "enabled", "component": "Hitbox",
           "keys": [ { "time": 0, "value": true } ] } ] } }, "states": [ { "name": "A", "clip": "C" } ] })",
       "clips.C.curves[0]: component: no Hitbox on \"Kid\""},
      {R"({ "clips": { "C": { "length": 1, "curves": [ { "path": "Kid", "property": "spriteFrame",
           "keys": [ { "time": 0, "value": 1 } ] } ] } }, "states": [ { "name": "A", "clip": "C" } ] })",
       "clips.C.curves[0]: component: no component that takes a sprite frame"},
      {R"({ "clips": { "C": { "length": 1, "events": [ { "time": 0.5, "operation": "Shoot" } ] } },
           "states": [ { "name": "A", "clip": "C" } ] })",
       "clips.C.events[0].operation: no component on Anim has \"Shoot\""},
      {R"({ "clips": { "C": { "length": 1, "events": [ { "time": 0.5, "operation": "Mark", "arg": "x" } ] } },
           "states": [ { "name": "A", "clip": "C" } ] })",
       "clips.C.events[0].operation: EventProbe.Mark cannot take the given argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.controller);
    // The Animator has to stay the first component for the path checked below. Kid exists but has
    // no components, and EventProbe has Mark but no Shoot, so each row breaks exactly one
    // reference.
    const std::string text =
        R"({ "name": "Anim", "components": [ { "type": "Animator", "controller": )" +
        std::string(c.controller) +
        R"( }, { "type": "EventProbe" } ], "children": [ { "name": "Kid" } ] })";
    std::string error;
    // The counter gives each row its own template name in the library. A null here would mean the
    // mistake was reported at the loading stage, so the test stops before using the pointer.
    const Template* t = library.LoadFromText("Test/Ref" + std::to_string(++built), text, &error);
    ASSERT_NE(t, nullptr) << error;
    EXPECT_EQ(library.Instantiate(*t, *world.scene, nullptr, &error), nullptr);
    EXPECT_NE(error.find("/components/0/controller"), std::string::npos) << error;
    EXPECT_NE(error.find(c.field), std::string::npos) << error;
  }
}

TEST_F(AnimatorTest, AnAnimatorMadeInCodeTakesItsDescriptionFromJson) {
  GameObject& o = world.scene->CreateObject("Coded");
  auto& anim = o.AddComponent<Animator>();
  // SetController returns the error text, or an empty string on success. A refused description
  // does not spoil the animator: the next call on the same one must work.
  EXPECT_NE(
      anim.SetController(nlohmann::json::parse(R"({ "states": [ { "name": "A", "speed": -1 } ] })"))
          .find("controller.states[0].speed"),
      std::string::npos);
  EXPECT_EQ(anim.SetController(
                nlohmann::json::parse(TwoStates(R"([{"parameter": "Go", "mode": "True"}])"))),
            "");
  // Must come after SetController, since the description is what declares the parameters.
  anim.SetBool("Go", true);
  world.Frames(1);  // the first frame has no elapsed time, so nothing moves yet
  EXPECT_TRUE(anim.IsInState("A"));
  world.Frames(1);
  EXPECT_TRUE(anim.IsInState("B"));
  // Play switches at once, without a frame. Go is still true, so another frame would lead back to
  // B; none runs before the last check, which shows that a failed Play leaves the state alone.
  EXPECT_TRUE(anim.Play("A"));
  EXPECT_FALSE(anim.Play("Nowhere"));
  EXPECT_TRUE(anim.IsInState("A"));
}

}  // namespace
}  // namespace upward::test
