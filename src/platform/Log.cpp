/*
 * Sends each line to the installed sink or to standard error, with one mutex guarding the sink and
 * an atomic flag checked before the lock is taken.
 */
#include "platform/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

namespace upward {
namespace {

// The one process-wide sink; SDK callbacks may log from their worker threads.
std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}

LogSink& Sink() {
  static LogSink sink;
  return sink;
}

std::atomic<bool>& OutputOn() {
  static std::atomic<bool> on{true};
  return on;
}

}  // namespace

void SetLogOutput(bool on) { OutputOn().store(on); }
bool LogOutput() { return OutputOn().load(); }

LogSink SetLogSink(LogSink sink) {
  std::lock_guard lock(SinkMutex());
  return std::exchange(Sink(), std::move(sink));
}

void WriteLogLine(std::string_view line) {
  if (!OutputOn().load()) return;
  // The lock stays held while the sink runs, so a sink must not log or replace the sink itself:
  // std::mutex is not recursive.
  std::lock_guard lock(SinkMutex());
  if (Sink()) {
    Sink()(line);
  } else {
    std::fprintf(stderr, "[upward] %.*s\n", static_cast<int>(line.size()), line.data());
  }
}

}  // namespace upward
