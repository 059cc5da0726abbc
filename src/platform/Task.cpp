/*
 * Runs coroutines as frame tasks. Start gives a task a TaskRoot and resumes it; an awaiter then
 * parks that root in a wait list through Wait, and the ResumeAfterPhysicsStep and ResumeFrameWaits
 * passes pick out the roots that are due. A chain of child tasks shares one root, whose leaf is
 * the innermost frame, the one to resume. Resume calls Finish once the task has ended or was
 * stopped, and Finish destroys the frames and wakes the tasks waiting on it.
 */
#include "platform/Task.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/Assert.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Time.h"

namespace upward {

// A wait ends a hair early rather than a frame late when float steps add up to just under it.
constexpr double TIME_EPSILON = 1e-9;

// A child passes control straight back to its parent, whose frame becomes the leaf again. The
// outermost task has no continuation: it sets done and lets control return to Resume, which calls
// Finish.
coro::coroutine_handle<> Task::FinalAwaiter::await_suspend(Handle h) noexcept {
  promise_type& p = h.promise();
  if (p.continuation) {
    p.root->leaf = p.continuation;
    return p.continuation;
  }
  p.root->done = true;
  return coro::noop_coroutine();
}

// The coroutine still reaches its final suspend after this, so a parent awaiting a child that
// threw carries on as if the child had returned.
void Task::promise_type::unhandled_exception() const noexcept {
  // Exceptions never cross a component's operation: the task ends where it threw.
  try {
    std::rethrow_exception(std::current_exception());
  } catch (const std::exception& e) {
    Log("frame task ended by an exception: ", e.what());
  } catch (...) {
    Log("frame task ended by an unknown exception");
  }
}

coro::coroutine_handle<> Task::ChildAwaiter::await_suspend(Handle parent) noexcept {
  TaskRoot* root = parent.promise().root;
  child.promise().root = root;
  child.promise().continuation = parent;
  root->leaf = child;
  return child;
}

Task& Task::operator=(Task&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

Task::~Task() {
  if (handle_) handle_.destroy();
}

template <WaitKind Kind>
void detail::WaitAwaiter<Kind>::await_suspend(Task::Handle h) const noexcept {
  TaskRoot& root = *h.promise().root;
  root.scheduler->Wait(root, h, Kind, seconds);
}
// await_suspend is defined only in this source file, so each kind an awaitable uses needs a line
// here; without it the program does not link.
template struct detail::WaitAwaiter<WaitKind::PhysicsStep>;
template struct detail::WaitAwaiter<WaitKind::Frame>;
template struct detail::WaitAwaiter<WaitKind::GameTime>;
template struct detail::WaitAwaiter<WaitKind::RealTime>;

TaskScheduler::~TaskScheduler() {
  for (auto& [ptr, root] : all_) {
    // Finish is bypassed here, so tasks waiting on these are not resumed during teardown.
    if (!root->finished && root->top) {
      root->top.destroy();
      root->finished = true;
    }
  }
}

TaskHandle TaskScheduler::Start(Component& owner, Task task) {
  if (!task) return {};
  if (!owner.gameObject().activeInHierarchy()) {
    Log("frame task not started: owner ", owner.gameObject().Path(), " is inactive");
    return {};
  }
  auto root = std::make_shared<TaskRoot>();
  root->scheduler = this;
  root->owner = &owner;
  root->top = task.Release();
  root->top.promise().root = root.get();
  root->leaf = root->top;
  // Registration comes before Resume because a first wait looks the root up with Find, which
  // asserts that it is in all_.
  all_[root.get()] = root;
  byOwner_[&owner].push_back(root.get());
  ++running_;
  TaskHandle handle(root);
  Resume(root);
  return handle;
}

void TaskScheduler::WaitForTask(TaskRoot& root, coro::coroutine_handle<> leaf,
                                const TaskHandle& target) {
  root.leaf = leaf;
  root.wait = WaitKind::Task;
  std::shared_ptr<TaskRoot> t = target.lock();
  UPWARD_ASSERT(t != nullptr && !t->finished, "waiting for a task that has ended");
  // The waiter is held weakly, so its target does not keep it alive if it is stopped meanwhile.
  t->waiters.push_back(Find(root));
}

void TaskScheduler::StopAll(Component& owner) {
  auto it = byOwner_.find(&owner);
  if (it == byOwner_.end()) return;
  // Finish() edits the owner's list, so work from a copy.
  std::vector<TaskRoot*> roots = it->second;
  for (TaskRoot* root : roots) {
    // A frame must not be destroyed while it is executing, so a running task is only flagged, and
    // Resume finishes it once it suspends.
    root->stopped = true;
    if (!root->running) Finish(*root);
  }
}

size_t TaskScheduler::RunningCount(const Component& owner) const {
  auto it = byOwner_.find(&owner);
  return it == byOwner_.end() ? 0 : it->second.size();
}

void TaskScheduler::Wait(TaskRoot& root, coro::coroutine_handle<> leaf, WaitKind kind,
                         double seconds, std::shared_ptr<AsyncOperation> operation) {
  root.leaf = leaf;
  root.wait = kind;
  RootPtr ptr = Find(root);
  switch (kind) {
    case WaitKind::PhysicsStep:
      // A wait begun during step 5 is stamped 5, is put back when step 5 ends, and resumes after
      // step 6.
      root.stamp = static_cast<std::int64_t>(physicsStepsBegun_);
      physicsWaits_.push_back(std::move(ptr));
      break;
    case WaitKind::Frame:
      root.stamp = WaitFrame();
      frameWaits_.push_back(std::move(ptr));
      break;
    case WaitKind::GameTime:
      root.wakeAt = time_->gameTime + seconds;
      root.stamp = WaitFrame();
      timedWaits_.push_back(std::move(ptr));
      break;
    case WaitKind::RealTime:
      root.wakeAt = time_->realTime + seconds;
      root.stamp = WaitFrame();
      timedWaits_.push_back(std::move(ptr));
      break;
    case WaitKind::Operation:
      root.operation = std::move(operation);
      operationWaits_.push_back(std::move(ptr));
      break;
    case WaitKind::None:
    case WaitKind::Task:
      UPWARD_ASSERT(false, "a task cannot wait for nothing here");
  }
}

void TaskScheduler::ResumeAfterPhysicsStep() {
  scratch_.clear();
  std::swap(scratch_, physicsWaits_);
  for (RootPtr& root : scratch_) {
    if (root->finished) continue;
    if (root->stamp >= static_cast<std::int64_t>(physicsStepsBegun_)) {
      // It began waiting during this step: it waits for the next whole one.
      physicsWaits_.push_back(std::move(root));
      continue;
    }
    Resume(root);
  }
  scratch_.clear();
}

void TaskScheduler::ResumeFrameWaits() {
  const auto frame = static_cast<std::int64_t>(time_->frameCount);
  // Each list is taken whole first, so a task that waits again lands in the fresh list.
  std::vector<RootPtr> due;
  std::swap(due, frameWaits_);
  for (RootPtr& root : due) {
    if (root->finished) continue;
    if (root->stamp >= frame) {
      frameWaits_.push_back(std::move(root));
    } else {
      Resume(root);
    }
  }

  due.clear();
  std::swap(due, timedWaits_);
  for (RootPtr& root : due) {
    if (root->finished) continue;
    const double now = root->wait == WaitKind::GameTime ? time_->gameTime : time_->realTime;
    // A timed wait needs a later frame as well as its clock, so RealSeconds{0} begun in a frame
    // still lasts until the next one.
    if (root->stamp >= frame || now + TIME_EPSILON < root->wakeAt) {
      timedWaits_.push_back(std::move(root));
    } else {
      Resume(root);
    }
  }

  due.clear();
  std::swap(due, operationWaits_);
  // Operations carry no stamp: one awaited by a task resumed earlier in this call is already
  // polled here.
  for (RootPtr& root : due) {
    if (root->finished) continue;
    if (!root->operation->IsDone()) {
      operationWaits_.push_back(std::move(root));
    } else {
      Resume(root);
    }
  }
}

void TaskScheduler::Resume(const RootPtr& root) {
  root->wait = WaitKind::None;
  root->running = true;
  root->leaf.resume();
  root->running = false;
  // If the task has parked on another operation, Wait has already stored that one and it must
  // stay; otherwise the reference is dropped.
  if (root->wait != WaitKind::Operation) root->operation.reset();
  if (root->done || root->stopped) Finish(*root);
}

void TaskScheduler::Finish(TaskRoot& root) {
  if (root.finished) return;
  // Set before the frames go, so that a StopAll reached from a local's destructor returns early
  // instead of destroying them again.
  root.finished = true;
  root.operation.reset();
  // Keep the root alive until this function is done, whatever destroying the frames does.
  RootPtr keep = Find(root);
  if (root.top) {
    root.top.destroy();
    root.top = nullptr;
  }
  auto owned = byOwner_.find(root.owner);
  if (owned != byOwner_.end()) {
    auto& list = owned->second;
    list.erase(std::remove(list.begin(), list.end(), &root), list.end());
    if (list.empty()) byOwner_.erase(owned);
  }
  all_.erase(&root);
  --running_;
  // Those waiting for this task go on at once, as a parent goes on when its child returns.
  std::vector<std::weak_ptr<TaskRoot>> waiters;
  waiters.swap(root.waiters);
  for (auto& w : waiters) {
    RootPtr waiter = w.lock();
    if (waiter && !waiter->finished && waiter->wait == WaitKind::Task) Resume(waiter);
  }
}

std::int64_t TaskScheduler::WaitFrame() const {
  const auto frame = static_cast<std::int64_t>(time_->frameCount);
  // At frame count 7, a wait begun inside the frame is stamped 7 and one begun outside it 6; a
  // pass resumes only stamps below the current count.
  return inFrame_ ? frame : frame - 1;
}

TaskScheduler::RootPtr TaskScheduler::Find(TaskRoot& root) const {
  auto it = all_.find(&root);
  UPWARD_ASSERT(it != all_.end(), "task root is not registered");
  return it->second;
}

}  // namespace upward
