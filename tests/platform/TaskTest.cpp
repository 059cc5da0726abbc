/*
 * Runs coroutine tasks owned by a component in a scene whose frames are advanced by hand.
 * StartTask runs a task up to its first wait, and world.Frames then resumes it once that wait is
 * met. The coroutines of Owner append to its log, so a test compares the log with the order and
 * the frame or step numbers it expects. Those numbers follow from 30 frames and 120 physics steps
 * a second. Other tests cut tasks short through their owner and look for destroyed locals and an
 * empty running count.
 */
#include <gtest/gtest.h>

#include "platform/Task.h"
#include "support/TestScene.h"

namespace upward::test {
namespace {

// Sets a flag when destroyed, to see a stopped task's locals go.
struct Sentinel {
  // Not owned. The flag has to outlive the coroutine frame that holds the Sentinel, so Owner keeps
  // it as a member rather than as a local of the task.
  bool* destroyed;
  ~Sentinel() { *destroyed = true; }
};

class Owner : public Component {
 public:
  std::vector<std::string> log;
  bool sentinelGone = false;

  Task Steps(int n) {
    log.push_back("begin");
    for (int i = 0; i < n; ++i) {
      co_await NextPhysicsStep{};
      // The count already includes the step that resumed the task, so the first entry is step@1,
      // not step@0.
      log.push_back("step@" + std::to_string(scene().time().physicsStepCount));
    }
    log.push_back("end");
  }
  Task WaitGame(double s) {
    co_await GameSeconds{s};
    log.push_back("game@" + std::to_string(scene().time().frameCount));
  }
  Task WaitReal(double s) {
    co_await RealSeconds{s};
    log.push_back("real@" + std::to_string(scene().time().frameCount));
  }
  Task Child() {
    log.push_back("child-begin");
    co_await NextFrame{};
    log.push_back("child-end");
  }
  Task InstantChild() {
    log.push_back("instant");
    // Without a wait in the body, this co_return is what makes the function a coroutine at all.
    co_return;
  }
  Task Parent() {
    log.push_back("parent-begin");
    co_await Child();
    log.push_back("parent-after-child");
    co_await InstantChild();
    log.push_back("parent-end");
  }
  Task Guarded() {
    Sentinel s{&sentinelGone};
    co_await NextFrame{};
    co_await NextFrame{};
    log.push_back("guarded-end");
  }
  Task Forever() {
    Sentinel s{&sentinelGone};
    for (;;) co_await NextFrame{};
  }
  Task HideSelf() {
    log.push_back("hide");
    gameObject().SetActive(false);
    log.push_back("after-hide");  // runs: a task stops at its next wait
    co_await NextFrame{};
    log.push_back("never");
  }
};

struct TaskTest : ::testing::Test {
  TaskTest() {
    object = &world.scene->CreateObject("O");
    owner = &object->AddComponent<Owner>();
  }
  TestWorld world;
  GameObject* object;
  Owner* owner;
};

TEST_F(TaskTest, FirstStepRunsAtOnce) {
  owner->StartTask(owner->Steps(1));
  EXPECT_EQ(owner->log, (std::vector<std::string>{"begin"}));
}

TEST_F(TaskTest, EachPhysicsWaitTakesExactlyOneStep) {
  world.Frames(1);  // no time has passed yet: no step
  owner->StartTask(owner->Steps(6));
  world.Frames(1);  // 1/30 s: four steps
  EXPECT_EQ(owner->log,
            (std::vector<std::string>{"begin", "step@1", "step@2", "step@3", "step@4"}));
  // The second frame again offers four steps, but the loop needs only steps 5 and 6, and "end"
  // follows within the same frame. Since "begin" sits at index 0, step k is found at index k.
  world.Frames(1);
  EXPECT_EQ(owner->log.back(), "end");
  EXPECT_EQ(owner->log[6], "step@6");
}

TEST_F(TaskTest, GameTimeStandsStillAtScaleZeroWhileRealTimeRuns) {
  world.Frames(1);
  owner->StartTask(owner->WaitGame(0.5));
  owner->StartTask(owner->WaitReal(0.5));
  world.scene->time().timeScale = 0;
  // These are frames 1 to 60. The real wait ends at frame 15, as 15/30 s is 0.5 s, while the game
  // clock stays at 0. Frames 61 to 75 then run at scale 1 and add the 0.5 s the game wait needs,
  // hence game@75.
  world.Frames(60);
  EXPECT_EQ(owner->log, (std::vector<std::string>{"real@15"}));
  world.scene->time().timeScale = 1;
  world.Frames(15);
  ASSERT_EQ(owner->log.size(), 2u);
  EXPECT_EQ(owner->log[1], "game@75");
  EXPECT_NEAR(world.scene->time().gameTime, 0.5, 1e-6);
}

TEST_F(TaskTest, NoPhysicsStepsWhilePaused) {
  world.Frames(1);
  world.scene->time().timeScale = 0;
  owner->StartTask(owner->Steps(1));
  world.Frames(10);
  EXPECT_EQ(owner->log.size(), 1u);
  EXPECT_EQ(world.scene->time().physicsStepCount, 0u);
}

TEST_F(TaskTest, NestedTaskStartsAtOnceAndParentResumesWhenItEnds) {
  owner->StartTask(owner->Parent());
  EXPECT_EQ(owner->log, (std::vector<std::string>{"parent-begin", "child-begin"}));
  // One frame is enough for the rest: the child's only wait ends, the parent goes on in the same
  // resume, and InstantChild finishes without costing a frame.
  world.Frames(1);
  EXPECT_EQ(owner->log, (std::vector<std::string>{"parent-begin", "child-begin", "child-end",
                                                  "parent-after-child", "instant", "parent-end"}));
  EXPECT_EQ(world.scene->tasks().RunningCount(), 0u);
}

TEST_F(TaskTest, DeactivatingTheOwnerStopsAndDestroysFramesAtOnce) {
  owner->StartTask(owner->Guarded());
  object->SetActive(false);
  EXPECT_TRUE(owner->sentinelGone);
  EXPECT_EQ(world.scene->tasks().RunningCount(*owner), 0u);
  // Reactivating must not revive the task. Its frame is already destroyed, so three more frames,
  // enough for both waits of Guarded, leave the log empty.
  object->SetActive(true);
  world.Frames(3);
  EXPECT_TRUE(owner->log.empty());
}

TEST_F(TaskTest, DisablingTheComponentDoesNotStopItsTasks) {
  owner->StartTask(owner->Guarded());
  owner->SetEnabled(false);
  world.Frames(3);
  EXPECT_EQ(owner->log, (std::vector<std::string>{"guarded-end"}));
}

TEST_F(TaskTest, StopAllTasksStopsOnlyThatOwner) {
  GameObject& other = world.scene->CreateObject("Other");
  auto& second = other.AddComponent<Owner>();
  owner->StartTask(owner->Forever());
  second.StartTask(second.Guarded());
  owner->StopAllTasks();
  EXPECT_TRUE(owner->sentinelGone);
  world.Frames(3);
  EXPECT_EQ(second.log, (std::vector<std::string>{"guarded-end"}));
}

TEST_F(TaskTest, TaskThatHidesItsOwnObjectStopsAtItsNextWait) {
  owner->StartTask(owner->HideSelf());
  EXPECT_EQ(owner->log, (std::vector<std::string>{"hide", "after-hide"}));
  EXPECT_EQ(world.scene->tasks().RunningCount(), 0u);
}

TEST_F(TaskTest, TaskOnInactiveOwnerIsNotStarted) {
  object->SetActive(false);
  owner->StartTask(owner->Steps(1));
  EXPECT_TRUE(owner->log.empty());
  EXPECT_EQ(world.scene->tasks().RunningCount(), 0u);
}

TEST_F(TaskTest, DestroyingTheOwnerStopsItsTasks) {
  owner->StartTask(owner->Forever());
  world.scene->Destroy(*object);
  // The flag is read through owner right after Destroy and before any further frame, so this
  // relies on the component still being in memory at that point.
  EXPECT_TRUE(owner->sentinelGone);
  world.Frames(2);
}

// An operation finished by hand, as a download would finish between frames.
struct ManualOperation : AsyncOperation {
  bool done = false;
  int value = 0;
  bool IsDone() const override { return done; }
  int Result() const { return value; }
};

class Waiter : public Component {
 public:
  std::vector<int> got;
  Task Wait(std::shared_ptr<ManualOperation> op) {
    // The shared pointer is taken by value, so the coroutine frame holds its own reference and the
    // operation stays alive across the wait. The result of Await is what Result() returns, so
    // value has to be set before done.
    int v = co_await Await(op);
    got.push_back(v);
  }
};

TEST_F(TaskTest, OperationWaitResumesInTheFirstFrameAfterItIsDone) {
  auto& waiter = object->AddComponent<Waiter>();
  auto op = std::make_shared<ManualOperation>();
  waiter.StartTask(waiter.Wait(op));
  world.Frames(5);
  EXPECT_TRUE(waiter.got.empty());
  op->value = 42;
  op->done = true;
  world.Frames(1);
  EXPECT_EQ(waiter.got, (std::vector<int>{42}));
  // Already done: no wait at all.
  waiter.StartTask(waiter.Wait(op));
  EXPECT_EQ(waiter.got, (std::vector<int>{42, 42}));
}

}  // namespace
}  // namespace upward::test
