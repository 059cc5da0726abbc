#pragma once
// Frame tasks: coroutines that run on an owning component and wait between frames or steps.
//
//   Task Fade() {
//     co_await RealSeconds{0.5f};
//     co_await NextPhysicsStep{};
//     co_await ChildTask();          // the child starts at once; this resumes when it ends
//   }
//   StartTask(Fade());               // runs up to the first wait before returning
//
// A task stops when its owner's object is deactivated or destroyed, or by StopAllTasks; its
// frames (and their locals) are destroyed at once. No task runs on another thread.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/StdCompat.h"

namespace upward {

class Component;
class TaskScheduler;
struct Time;
struct TaskRoot;

class Task {
 public:
  struct promise_type;
  using Handle = coro::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    coro::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    coro::coroutine_handle<> continuation;
    TaskRoot* root = nullptr;

    Task get_return_object() { return Task(Handle::from_promise(*this)); }
    coro::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() const noexcept;
  };

  // Awaiting a task runs it as a child: it starts at once, and the parent resumes when it ends.
  struct ChildAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    coro::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}
  };

  Task() = default;
  Task(Task&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Task& operator=(Task&& other) noexcept;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task();

  explicit operator bool() const { return static_cast<bool>(handle_); }
  ChildAwaiter operator co_await() const& noexcept { return {handle_}; }
  ChildAwaiter operator co_await() const&& noexcept { return {handle_}; }

 private:
  friend class TaskScheduler;
  explicit Task(Handle h) : handle_(h) {}
  Handle Release() {
    Handle h = handle_;
    handle_ = nullptr;
    return h;
  }

  Handle handle_;
};

// Something outside the frame that a task can wait on (a download, a load). It is polled in each
// frame's update phase; the task resumes in the first frame it reports done.
class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  virtual bool IsDone() const = 0;
};

enum class WaitKind : std::uint8_t {
  None,
  PhysicsStep,
  Frame,
  GameTime,
  RealTime,
  Operation,
  Task
};

// The state of one started task: its outermost frame and what the innermost one waits for.
struct TaskRoot {
  TaskScheduler* scheduler = nullptr;
  Component* owner = nullptr;
  Task::Handle top;
  coro::coroutine_handle<> leaf;
  WaitKind wait = WaitKind::None;
  double wakeAt = 0.0;
  std::int64_t stamp = 0;
  std::shared_ptr<AsyncOperation> operation;
  bool done = false;      // the outermost frame has returned
  bool stopped = false;   // asked to stop
  bool finished = false;  // frames destroyed; nothing more will run
  bool running = false;
  // Tasks waiting for this one to end; resumed the moment it does.
  std::vector<std::weak_ptr<TaskRoot>> waiters;
};

// Names a started task so that others can wait for it to end.
class TaskHandle {
 public:
  TaskHandle() = default;
  explicit TaskHandle(std::weak_ptr<TaskRoot> root) : root_(std::move(root)) {}
  // True once the task has ended (or was never started).
  bool done() const {
    auto r = root_.lock();
    return !r || r->finished;
  }
  std::shared_ptr<TaskRoot> lock() const { return root_.lock(); }

 private:
  std::weak_ptr<TaskRoot> root_;
};

class TaskScheduler {
 public:
  explicit TaskScheduler(const Time& time) : time_(&time) {}
  ~TaskScheduler();
  TaskScheduler(const TaskScheduler&) = delete;
  TaskScheduler& operator=(const TaskScheduler&) = delete;

  // Runs task on owner up to its first wait. A task for an owner that is not active in the
  // hierarchy is dropped, as its owner could never resume it.
  TaskHandle Start(Component& owner, Task task);
  // Stops every task owned by owner; a task that is running now stops at its next wait.
  void StopAll(Component& owner);
  // Number of tasks started and not yet ended, over all owners, or for one.
  size_t RunningCount() const { return running_; }
  size_t RunningCount(const Component& owner) const;

  // The engine calls these at their places in the frame.
  void BeginFrame() { inFrame_ = true; }
  void EndFrame() { inFrame_ = false; }
  void BeginPhysicsStep() { ++physicsStepsBegun_; }
  void ResumeAfterPhysicsStep();
  void ResumeFrameWaits();

  // Used by the awaitables.
  void Wait(TaskRoot& root, coro::coroutine_handle<> leaf, WaitKind kind, double wakeAt,
            std::shared_ptr<AsyncOperation> operation = nullptr);
  void WaitForTask(TaskRoot& root, coro::coroutine_handle<> leaf, const TaskHandle& target);

 private:
  using RootPtr = std::shared_ptr<TaskRoot>;
  void Resume(const RootPtr& root);
  void Finish(TaskRoot& root);
  RootPtr Find(TaskRoot& root) const;

  const Time* time_;
  // The frame a wait belongs to: one begun between frames counts as the previous frame's, so the
  // next frame's update phase ends it.
  std::int64_t WaitFrame() const;

  std::uint64_t physicsStepsBegun_ = 0;
  bool inFrame_ = false;
  size_t running_ = 0;
  std::unordered_map<TaskRoot*, RootPtr> all_;
  std::unordered_map<const Component*, std::vector<TaskRoot*>> byOwner_;
  std::vector<RootPtr> physicsWaits_;
  std::vector<RootPtr> frameWaits_;
  std::vector<RootPtr> timedWaits_;
  std::vector<RootPtr> operationWaits_;
  std::vector<RootPtr> scratch_;
};

namespace detail {
// Parks the awaiting task on the wait; used by the awaitables below.
template <WaitKind Kind>
struct WaitAwaiter {
  double seconds = 0.0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes after the next whole physics step.
struct NextPhysicsStep : detail::WaitAwaiter<WaitKind::PhysicsStep> {};
// Resumes in the next frame's update phase.
struct NextFrame : detail::WaitAwaiter<WaitKind::Frame> {};
// Resumes once s seconds of game time have passed (never while the time scale is 0).
struct GameSeconds : detail::WaitAwaiter<WaitKind::GameTime> {
  explicit GameSeconds(double s) { seconds = s; }
};
// Resumes once s seconds of real time have passed, whatever the time scale.
struct RealSeconds : detail::WaitAwaiter<WaitKind::RealTime> {
  explicit RealSeconds(double s) { seconds = s; }
};

// Waits for an outside operation; the result type comes from the operation's own awaitable.
template <class Op>
struct OperationAwaiter {
  std::shared_ptr<Op> operation;
  bool await_ready() const noexcept { return !operation || operation->IsDone(); }
  void await_suspend(Task::Handle h) const noexcept {
    TaskRoot& root = *h.promise().root;
    root.scheduler->Wait(root, h, WaitKind::Operation, 0.0, operation);
  }
  // A copy, so the result outlives the awaiter at the end of the co_await expression.
  auto await_resume() const { return operation->Result(); }
};

// Waits until a task started on another owner has ended (completed or stopped):
//   co_await Completion(StartTask(Preload()));
struct TaskAwaiter {
  TaskHandle target;
  bool await_ready() const noexcept { return target.done(); }
  void await_suspend(Task::Handle h) const noexcept {
    TaskRoot& root = *h.promise().root;
    root.scheduler->WaitForTask(root, h, target);
  }
  void await_resume() const noexcept {}
};
inline TaskAwaiter Completion(TaskHandle target) { return TaskAwaiter{std::move(target)}; }

// Waits for an outside operation: `auto result = co_await Await(operation);`. Prefer this to a
// braced OperationAwaiter{...} written inside the co_await, which GCC 12 miscompiles.
template <class Op>
OperationAwaiter<Op> Await(std::shared_ptr<Op> operation) {
  return OperationAwaiter<Op>{std::move(operation)};
}

}  // namespace upward
