#pragma once
// The worker thread a window build's advertising network reports from, as an outside SDK reports
// from a thread of its own: each posted item is handed to the sink, on this thread, once its
// delay has passed on the wall clock. Items with the same deadline keep their posting order.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace upward {

class AdEventThread {
 public:
  using Sink = std::function<void(std::uint64_t id)>;

  explicit AdEventThread(Sink sink);
  // Stops the thread; items still waiting are dropped.
  ~AdEventThread();
  AdEventThread(const AdEventThread&) = delete;
  AdEventThread& operator=(const AdEventThread&) = delete;

  // Any thread: hands id to the sink after delaySeconds (at once when 0 or less).
  void Post(std::uint64_t id, double delaySeconds);

 private:
  void Run();

  Sink sink_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::multimap<std::chrono::steady_clock::time_point, std::uint64_t> waiting_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace upward
