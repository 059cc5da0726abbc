/*
 * A mutex-guarded multimap keyed by deadline feeds one worker, which sleeps until the earliest
 * entry is due and then passes its id to the sink.
 */
#include "platform/ads/AdEventThread.h"

#include <algorithm>

namespace upward {

// thread_ is declared last, so everything Run touches exists before the thread starts.
AdEventThread::AdEventThread(Sink sink) : sink_(std::move(sink)), thread_([this] { Run(); }) {}

AdEventThread::~AdEventThread() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void AdEventThread::Post(std::uint64_t id, double delaySeconds) {
  const auto delay = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(std::max(0.0, delaySeconds)));
  {
    std::lock_guard lock(mutex_);
    waiting_.emplace(std::chrono::steady_clock::now() + delay, id);
  }
  wake_.notify_all();
}

void AdEventThread::Run() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (waiting_.empty()) {
      wake_.wait(lock);
      continue;
    }
    const auto first = waiting_.begin();
    if (std::chrono::steady_clock::now() < first->first) {
      // A wake-up goes back to the top of the loop, since an earlier deadline or a stop may have
      // arrived meanwhile.
      wake_.wait_until(lock, first->first);
      continue;
    }
    const std::uint64_t id = first->second;
    waiting_.erase(first);
    // The sink takes its own lock; holding ours meanwhile would order the two for no reason.
    lock.unlock();
    sink_(id);
    lock.lock();
  }
}

}  // namespace upward
