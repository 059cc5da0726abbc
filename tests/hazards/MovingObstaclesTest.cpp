// Sliding blocks, switching colliders and pendulums, built from the game's own templates and run
// through the real engine and physics on the simulated clock.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hazards/HazardWorld.h"
#include "hazards/MovingCollide.h"
#include "hazards/Pendulum.h"
#include "hazards/SwitchLook.h"
#include "hazards/TurnCollide.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/SpriteRenderer.h"

namespace upward::test {
namespace {

// Checks three kinds of moving hazard by spawning them from templates into a fresh HazardWorld,
// overwriting their settings and stepping the simulated clock frame by frame. After each step the
// tests read positions, timers, flags and collider states, and compare them with values worked out
// from speed, delay and the 1/30 s frame. Settings are written after the spawn and before the
// first frame that should use them. The pause cases take a snapshot, run on with time scale 0,
// expect exact equality, then resume and expect movement or a switch.
constexpr double FRAME = 1.0 / 30.0;

// The lane template: a block 0.8 wide between stops 0.1 wide at x = -1.6 and 1.6, so the block's
// centre meets a stop at x = +-1.15.
constexpr float STOP_REACH = 1.15f;

// Spawns the lane and keeps hold of its moving block. Only the block travels, so x() subtracts the
// root's position and gives the offset from the lane's middle, which compares directly with
// STOP_REACH wherever the lane is put. The template must contain a child named Block with a
// MovingCollide, as the pointers are used unchecked.
struct Lane {
  explicit Lane(HazardWorld& w, Vec2 at = {0.0f, 6.0f}) {
    root = w.Spawn("Prefabs/Property/SlidingBlock", at);
    block = root->Find("Block");
    mover = block->GetComponent<MovingCollide>();
  }
  float x() const { return block->transform().position().x - root->transform().position().x; }
  GameObject* root = nullptr;
  GameObject* block = nullptr;
  MovingCollide* mover = nullptr;
};

// The delay of 0 is a case of its own: the block then turns round within the contact frame and is
// not seen standing at the end of a frame.
struct SlideCase {
  float speed;
  float delay;
  bool isGoingLeft;
};

TEST(MovingCollideTest, SlidesAtItsSpeedStopsAtAContactWaitsItsDelayAndReverses) {
  for (const SlideCase c : {SlideCase{1.5f, 0.5f, false}, SlideCase{3.0f, 0.0f, true},
                            SlideCase{0.5f, 1.0f, false}, SlideCase{5.0f, 0.25f, true}}) {
    SCOPED_TRACE(testing::Message()
                 << "speed " << c.speed << " delay " << c.delay << " left " << c.isGoingLeft);
    HazardWorld w;
    Lane lane(w);
    lane.mover->speed = c.speed;
    lane.mover->delay = c.delay;
    lane.mover->isGoingLeft = c.isGoingLeft;
    const float y0 = lane.block->transform().position().y;
    w.Frames(3);
    // Sliding: the configured direction at the configured speed.
    const float before = lane.x();
    w.Frames(3);
    const float sign = c.isGoingLeft ? -1.0f : 1.0f;
    // Three frames are a tenth of a second, so speed 1.5 to the right gives +0.15 and speed 3 to
    // the left gives -0.3.
    EXPECT_NEAR(lane.x() - before, sign * c.speed * 3 * FRAME, 0.01f);

    int frame = 0, stoppedAt = -1, reversedAt = -1;
    float xAtReverse = 0.0f;
    // The 400 frames only stop an endless loop. Even the slowest case, 0.5 units a second over the
    // full 2.3 units between the reaches, needs 138 frames plus 30 of waiting.
    while (frame < 400 && reversedAt < 0) {
      w.Frames(1);
      ++frame;
      if (stoppedAt < 0 && !lane.mover->IsMoving()) stoppedAt = frame;
      // The position is taken in the very frame the direction flips. At speed 5 one frame covers
      // about 0.167, so a reading one frame later would miss the 0.03 tolerance.
      if (lane.mover->isGoingLeft != c.isGoingLeft) {
        reversedAt = frame;
        xAtReverse = lane.x();
      }
    }
    ASSERT_GE(reversedAt, 0);
    // It stopped at the stop, not before or through it.
    EXPECT_NEAR(xAtReverse, sign * STOP_REACH, 0.03f);
    if (c.delay == 0.0f) {
      // Delay 0: the frame of the contact already sends it back.
      EXPECT_EQ(stoppedAt, -1);
    } else {
      ASSERT_GE(stoppedAt, 0);
      // The frame in which the stop is first seen counts as part of the wait, hence the + 1. With
      // delay 0.5, a stop at frame 20 and a reversal at frame 34 give 15 frames, exactly 0.5 s.
      // The 1e-6 below absorbs rounding at that lower limit.
      const double waited = (reversedAt - stoppedAt + 1) * FRAME;
      EXPECT_GE(waited + 1e-6, c.delay);
      EXPECT_LE(waited, c.delay + 2 * FRAME);
    }
    // Back the other way at the same speed, along x only.
    w.Frames(2);
    const float back = lane.x();
    // At speed 5 the two frames above and these six cover about 1.33 units, less than the 2.3
    // between the reaches, so the block cannot meet the other stop while it is measured.
    w.Frames(6);
    EXPECT_NEAR(lane.x() - back, -sign * c.speed * 6 * FRAME, 0.01f);
    EXPECT_FLOAT_EQ(lane.block->transform().position().y, y0);
    EXPECT_FLOAT_EQ(lane.block->transform().rotation(), 0.0f);
  }
}

TEST(MovingCollideTest, TouchingTheCharacterStopsTheBlockWhichLaterReverses) {
  HazardWorld w;
  Lane lane(w);
  lane.mover->speed = 1.5f;
  lane.mover->delay = 0.4f;
  // In the block's way: its left edge at x = 0.55, so the block's centre meets it at 0.15.
  w.Character({0.7f, 6.0f});
  bool stopped = false;
  float stoppedX = 0.0f;
  // Sixty frames at speed 1.5 would cover 3 units, more than the whole lane, so running out of
  // frames means the block never stopped.
  for (int i = 0; i < 60 && !stopped; ++i) {
    w.Frames(1);
    if (!lane.mover->IsMoving()) {
      stopped = true;
      stoppedX = lane.x();
    }
  }
  ASSERT_TRUE(stopped);
  EXPECT_NEAR(stoppedX, 0.15f, 0.03f);
  // The direction flips at the end of the wait, not at the contact, so the block still counts as
  // going right here.
  EXPECT_FALSE(lane.mover->isGoingLeft);
  w.RunFor(0.4 + 2 * FRAME);
  EXPECT_TRUE(lane.mover->isGoingLeft);
  const float x = lane.x();
  w.Frames(6);
  // Six frames at 1.5 make 0.3 units; asking for 0.2 leaves room for the exact frame of the
  // reversal.
  EXPECT_LT(lane.x(), x - 0.2f);
}

TEST(MovingCollideTest, PauseHoldsTheBlockAndItsWaitAndResumingGoesOn) {
  for (const bool duringWait : {false, true}) {
    SCOPED_TRACE(duringWait ? "waiting" : "sliding");
    HazardWorld w;
    Lane lane(w);
    lane.mover->speed = 2.0f;
    lane.mover->delay = 1.0f;
    w.Frames(1);
    if (duringWait) {
      for (int i = 0; i < 90 && lane.mover->IsMoving(); ++i) w.Frames(1);
      ASSERT_FALSE(lane.mover->IsMoving());
      // Ten frames put the pause well inside the 1 s wait, with time both spent and left, so a
      // timer that was reset or ran on would show.
      w.Frames(10);
    } else {
      w.Frames(10);
    }
    const Vec2 at = lane.block->transform().position();
    const float timer = lane.mover->GetTimer();
    const bool moving = lane.mover->IsMoving();
    w.SetPaused(true);
    w.RunFor(2.0);
    EXPECT_EQ(lane.block->transform().position().x, at.x);
    EXPECT_EQ(lane.mover->GetTimer(), timer);
    EXPECT_EQ(lane.mover->IsMoving(), moving);
    w.SetPaused(false);
    if (duringWait) {
      // The rest of the wait, then back to the left.
      w.RunFor(1.0 - timer - 2 * FRAME);
      EXPECT_FALSE(lane.mover->isGoingLeft);
      w.RunFor(4 * FRAME);
      EXPECT_TRUE(lane.mover->isGoingLeft);
    } else {
      w.Frames(3);
      EXPECT_GT(lane.block->transform().position().x, at.x + 0.1f);
    }
  }
}

// onEnabled and colliderOn are set separately because a switch flips onEnabled and gives the
// result to the collider. When the two start out different, the first switch leaves the collider
// as it was.
struct SwitchCase {
  float delay;
  bool onEnabled;
  bool colliderOn;  // the collider's state before the first switch
};

TEST(TurnCollideTest, SwitchesToTheOppositeOfItsStateEveryDelay) {
  for (const SwitchCase c : {SwitchCase{0.5f, true, true}, SwitchCase{0.5f, true, false},
                             SwitchCase{0.5f, false, false}, SwitchCase{1.2f, false, true},
                             SwitchCase{0.0f, true, true}, SwitchCase{0.0f, false, true}}) {
    SCOPED_TRACE(testing::Message() << "delay " << c.delay << " onEnabled " << c.onEnabled
                                    << " collider " << c.colliderOn);
    HazardWorld w;
    GameObject* s = w.Spawn("Prefabs/Property/SwitchCollider", {0.0f, 6.0f});
    auto* turn = s->GetComponent<TurnCollide>();
    turn->delay = c.delay;
    turn->onEnabled = c.onEnabled;
    turn->box->SetEnabled(c.colliderOn);
    std::vector<int> switchFrames;
    // Switches are counted on onEnabled, not on the collider. In the case that starts with
    // onEnabled true and the collider off, the first switch is invisible on the collider.
    bool last = c.onEnabled;
    for (int frame = 1; frame <= 90; ++frame) {
      w.Frames(1);
      if (turn->onEnabled != last) {
        switchFrames.push_back(frame);
        last = turn->onEnabled;
      }
      // Before the first switch the collider keeps whatever it had; from then on it follows.
      EXPECT_EQ(turn->box->enabled(), switchFrames.empty() ? c.colliderOn : turn->onEnabled)
          << "frame " << frame;
    }
    if (c.delay == 0.0f) {
      // Every frame.
      ASSERT_EQ(switchFrames.size(), 90u);
      continue;
    }
    // Delay 0.5 becomes 15 frames and 1.2 becomes 36; rounding guards against a product just below
    // the whole number. One extra frame is allowed for a timer sum that falls just short of the
    // delay. Even at 37 frames each, two switches fit into the 90.
    const int period = static_cast<int>(std::lround(c.delay * 30.0f));
    ASSERT_GE(switchFrames.size(), 2u);
    EXPECT_GE(switchFrames[0], period);
    EXPECT_LE(switchFrames[0], period + 1);
    for (size_t i = 1; i < switchFrames.size(); ++i) {
      EXPECT_GE(switchFrames[i] - switchFrames[i - 1], period);
      EXPECT_LE(switchFrames[i] - switchFrames[i - 1], period + 1);
    }
  }
}

// A stretch of frames in which the collider and the picture hold still.
struct LookSpan {
  int first;
  int last;
  bool colliderOn;
  int picture;
};

TEST(TurnCollideTest, TheLookShowsOffWarningAndOnAfterTheCollider) {
  HazardWorld w;
  GameObject* s = w.Spawn("Prefabs/Property/SwitchCollider", {0.0f, 6.0f});
  auto* turn = s->GetComponent<TurnCollide>();
  auto* look = s->GetComponent<SwitchLook>();
  auto* sprite = s->GetComponent<SpriteRenderer>();
  // Times that fall between frames of 1/30 s, so that rounding decides no frame. The engine's
  // first frame takes no time, so frame n ends (n - 1) / 30 s in. A switch every 1.01 s then comes
  // every 31st frame from frame 32, and the warning 0.25 s before a switch on starts 23 frames
  // after the switch off (0.767 s in; 22 frames, 0.733 s, are short of 1.01 - 0.25 = 0.76).
  turn->delay = 1.01f;
  turn->onEnabled = true;
  look->warning = 0.25f;
  const int ON = SwitchLook::ON_FRAME, OFF = SwitchLook::OFF_FRAME,
            WARNING = SwitchLook::WARNING_FRAME;
  const LookSpan timeline[] = {
      {1, 31, true, ON},  // the template's collider, on until the first switch
      {32, 54, false, OFF},  {55, 62, false, WARNING},   {63, 93, true, ON},
      {94, 116, false, OFF}, {117, 124, false, WARNING}, {125, 130, true, ON},
  };
  int frame = 0;
  for (const LookSpan& span : timeline) {
    ASSERT_EQ(span.first, frame + 1) << "the timeline leaves out frames";
    while (frame < span.last) {
      w.Frames(1);
      ++frame;
      EXPECT_EQ(turn->box->enabled(), span.colliderOn) << "frame " << frame;
      EXPECT_EQ(sprite->frame, span.picture) << "frame " << frame;
    }
  }
}

TEST(TurnCollideTest, PauseHoldsTheTimerAndTheCollider) {
  HazardWorld w;
  GameObject* s = w.Spawn("Prefabs/Property/SwitchCollider", {0.0f, 6.0f});
  auto* turn = s->GetComponent<TurnCollide>();
  turn->delay = 0.5f;
  // A third of a second into a delay of half a second, so the pause falls between switches.
  w.Frames(10);
  const float timer = turn->GetTimer();
  const bool on = turn->box->enabled();
  w.SetPaused(true);
  w.RunFor(3.0);
  // The timer has to be compared as well as the collider: 3 s hold six delays of 0.5 s, and an
  // even number of switches would bring the collider back to the same state.
  EXPECT_EQ(turn->GetTimer(), timer);
  EXPECT_EQ(turn->box->enabled(), on);
  w.SetPaused(false);
  // Just long enough for one switch; a second would undo the change looked for below.
  w.RunFor(0.5 - timer + 2 * FRAME);
  EXPECT_NE(turn->box->enabled(), on);
}

struct PushCase {
  const char* what;
  float degrees;
  float omega;
  float expected;
};

// The zone is measured in the z part of the rotation quaternion, the sine of half the angle: 10
// degrees gives 0.087, inside 0.26, and 40 degrees gives 0.342, outside. Outward means that angle
// and angular velocity have the same sign, so rest and standing still do not qualify.
TEST(PendulumTest, PushRaisesOnlyAnOutwardSwingInsideTheZoneThatIsTooSlow) {
  // Zone +-0.26 (about +-30 degrees), threshold 110 degrees per second.
  const PushCase cases[] = {
      {"outward, counter-clockwise, slow", 10.0f, 50.0f, 110.0f},
      {"outward, clockwise, slow", -10.0f, -50.0f, -110.0f},
      {"outward but fast enough", 10.0f, 150.0f, 150.0f},
      {"outward clockwise, fast enough", -20.0f, -130.0f, -130.0f},
      {"back towards rest from the left", 10.0f, -50.0f, -50.0f},
      {"back towards rest from the right", -10.0f, 50.0f, 50.0f},
      {"exactly at rest", 0.0f, 50.0f, 50.0f},
      {"exactly at rest, clockwise", 0.0f, -50.0f, -50.0f},
      {"outside the zone", 40.0f, 50.0f, 50.0f},
      {"outside the zone, clockwise", -40.0f, -50.0f, -50.0f},
      {"standing still inside the zone", 10.0f, 0.0f, 0.0f},
  };
  for (const PushCase& c : cases) {
    SCOPED_TRACE(c.what);
    HazardWorld w;
    GameObject* p = w.Spawn("Prefabs/Property/Pendulum", {0.0f, 8.0f});
    auto* pendulum = p->GetComponent<Pendulum>();
    auto* rb = p->GetComponent<Rigidbody2D>();
    // The starting velocity has to be given before the case sets its own, or it would replace the
    // case's value.
    w.Frames(1);
    EXPECT_NEAR(rb->angularVelocity(), 110.0f, 0.5f);  // velocityOffset, given at the start
    p->transform().SetRotation(c.degrees);
    rb->SetAngularVelocity(c.omega);
    // Called directly with no frame in between, so gravity cannot change the velocity before it is
    // checked.
    pendulum->Push();
    EXPECT_NEAR(rb->angularVelocity(), c.expected, 1e-3f);
  }
}

TEST(PendulumTest, AtTheZoneEdgeItselfNothingChanges) {
  for (const float degrees : {20.0f, -20.0f}) {
    HazardWorld w;
    GameObject* p = w.Spawn("Prefabs/Property/Pendulum", {0.0f, 8.0f});
    auto* pendulum = p->GetComponent<Pendulum>();
    auto* rb = p->GetComponent<Rigidbody2D>();
    w.Frames(1);
    p->transform().SetRotation(degrees);
    const float q = pendulum->QuaternionZ();
    EXPECT_NEAR(q, std::sin(degrees * 3.14159265f / 360.0f), 1e-6f);
    // The limit on the swing's own side is set to the exact value just read, so the comparison
    // meets true equality; the other side is moved out of the way.
    pendulum->rightPush = degrees > 0 ? q : 0.5f;
    pendulum->leftPush = degrees < 0 ? q : -0.5f;
    // Outward and far below the threshold of 110, so the push would raise it if the edge counted
    // as inside.
    const float omega = degrees > 0 ? 20.0f : -20.0f;
    rb->SetAngularVelocity(omega);
    pendulum->Push();
    EXPECT_NEAR(rb->angularVelocity(), omega, 1e-3f);
  }
}

TEST(PendulumTest, KeepsSwingingAndStandsStillWhilePaused) {
  HazardWorld w;
  GameObject* p = w.Spawn("Prefabs/Property/Pendulum", {0.0f, 8.0f});
  auto* rb = p->GetComponent<Rigidbody2D>();
  // Twenty seconds let the effect of the starting velocity settle, so the 300 frames measured next
  // show whether the pushes keep the swing going.
  w.RunFor(20.0);
  float widest = 0.0f;
  int crossings = 0;
  float last = p->transform().rotation();
  for (int i = 0; i < 300; ++i) {
    w.Frames(1);
    const float r = p->transform().rotation();
    widest = std::max(widest, std::fabs(r));
    // Counts changes of side. An angle of exactly 0 belongs to the negative side, so passing
    // through it is not counted twice.
    if ((r > 0.0f) != (last > 0.0f)) ++crossings;
    last = r;
  }
  EXPECT_GT(widest, 15.0f);
  EXPECT_LT(widest, 120.0f);
  EXPECT_GE(crossings, 4);
  // The hinge holds: the pivot stays where it was put.
  EXPECT_NEAR(p->transform().position().x, 0.0f, 0.01f);
  EXPECT_NEAR(p->transform().position().y, 8.0f, 0.01f);

  const float angle = p->transform().rotation();
  const float omega = rb->angularVelocity();
  w.SetPaused(true);
  w.RunFor(2.0);
  EXPECT_EQ(p->transform().rotation(), angle);
  EXPECT_EQ(rb->angularVelocity(), omega);
  w.SetPaused(false);
  w.Frames(2);
  EXPECT_NE(p->transform().rotation(), angle);
}

}  // namespace
}  // namespace upward::test
