#pragma once
// One fetch as a frame task waits on it: done or not, and then its text or the reason it failed.
#include <string>

#include "platform/Task.h"

namespace upward {

// What a fetch gave: the reply's bytes as received, or an error text. On any error the text is
// empty, so a caller that only reads the text never takes a failed or partial reply for data.
struct FetchResult {
  std::string text;
  std::string error;

  // True when the fetch succeeded.
  bool ok() const { return error.empty(); }
};

// A fetch in flight, shared between the service that runs it and the task waiting for it.
class FetchService;

class FetchOperation final : public AsyncOperation {
 public:
  // The address or data-folder path asked for, for logs.
  explicit FetchOperation(std::string source) : source_(std::move(source)) {}

  // True once the fetch has finished, failed or been cancelled.
  bool IsDone() const override { return done_; }
  // The outcome; empty text and empty error until done.
  const FetchResult& Result() const { return result_; }
  // Gives up on the fetch: it is done at once with the error "cancelled" (no effect when done).
  void Cancel();
  // True when Cancel ended the fetch.
  bool cancelled() const { return cancelled_; }
  // The address or data-folder path asked for.
  const std::string& source() const { return source_; }

 private:
  friend class FetchService;
  // Ends the fetch with result, once; later calls are ignored.
  void Finish(FetchResult result);

  std::string source_;
  FetchResult result_;
  bool done_ = false;
  bool cancelled_ = false;
};

}  // namespace upward
