/*
 * Imitates an SDK that answers later: Init and SetGameShown put closures in one queue, and Poll
 * runs them in the order they were queued. ActivateApp is recorded at once and queues nothing.
 */
#include "platform/sdk/Social.h"

namespace upward {

LocalSocial::LocalSocial(EventFile events, SocialOutcome outcome)
    : events_(std::move(events)), outcome_(outcome) {
  initialised_ = outcome_ == SocialOutcome::AlreadyInitialised;
}

void LocalSocial::Init(InitDone onInit, VisibilityChanged onVisibility) {
  ++initRequests_;
  // Stored at once, not when initialisation ends, so a failed initialisation still leaves the
  // visibility callback in place.
  onVisibility_ = std::move(onVisibility);
  events_.Append({{"event", "init"}});
  queued_.push_back([this, onInit = std::move(onInit)] {
    if (outcome_ != SocialOutcome::Fail) initialised_ = true;
    events_.Append({{"event", initialised_ ? "initialised" : "init_failed"}});
    if (onInit) onInit();
  });
}

void LocalSocial::ActivateApp() {
  ++activations_;
  events_.Append({{"event", "activate_app"}, {"count", activations_}});
}

void LocalSocial::SetGameShown(bool isGameShown) {
  queued_.push_back([this, isGameShown] {
    // Checked when the entry runs, so a call made before Init still reaches the callback if Init
    // comes before the poll.
    if (!onVisibility_) return;
    events_.Append({{"event", "visibility"}, {"isGameShown", isGameShown}});
    onVisibility_(isGameShown);
  });
}

void LocalSocial::Poll(Scene& /*scene*/) {
  // Only what was queued before this poll runs now; callbacks queued by these wait a frame.
  for (size_t n = queued_.size(); n > 0 && !queued_.empty(); --n) {
    // Removed from the queue before it runs, so a callback that polls again cannot run the same
    // entry twice.
    auto call = std::move(queued_.front());
    queued_.pop_front();
    call();
  }
}

// The match is exact and case-sensitive; out is left untouched when false is returned.
bool ParseSocialOutcome(const std::string& text, SocialOutcome& out) {
  if (text == "ok") {
    out = SocialOutcome::Ok;
  } else if (text == "fail") {
    out = SocialOutcome::Fail;
  } else if (text == "already") {
    out = SocialOutcome::AlreadyInitialised;
  } else {
    return false;
  }
  return true;
}

}  // namespace upward
