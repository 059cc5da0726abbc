/*
 * Settles a fetch once: the first Cancel or Finish fixes the result.
 */
#include "platform/net/FetchOperation.h"

#include "platform/Log.h"

namespace upward {

void FetchOperation::Cancel() {
  if (done_) return;
  // Set before Finish, which reads it to leave cancellations unlogged.
  cancelled_ = true;
  Finish({{}, "cancelled"});
}

void FetchOperation::Finish(FetchResult result) {
  if (done_) return;
  if (!result.error.empty()) {
    result.text.clear();
    if (!cancelled_) Log("fetch ", source_, ": ", result.error);
  }
  result_ = std::move(result);
  done_ = true;
}

}  // namespace upward
