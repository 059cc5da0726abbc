#pragma once
// The social kind: initialisation with a completion and a visibility callback, the
// is-initialised query and the app-activation report. Callbacks run on the main thread, in the
// poll phase of a later frame, as an outside SDK's would be queued there.
#include <deque>
#include <functional>
#include <string>

#include "platform/EngineSystem.h"
#include "platform/sdk/EventFile.h"

namespace upward {

class Social : public EngineSystem {
 public:
  using InitDone = std::function<void()>;
  // true: the game is shown again; false: the SDK's own screen covers it.
  using VisibilityChanged = std::function<void(bool isGameShown)>;

  virtual bool IsInitialized() const = 0;
  // Starts the initialisation; onInit runs once it has ended, well or not.
  virtual void Init(InitDone onInit, VisibilityChanged onVisibility) = 0;
  // Reports that the app was activated (opened or brought back).
  virtual void ActivateApp() = 0;
};

// How the local provider's initialisation ends (tests choose it; the game uses Ok).
enum class SocialOutcome { Ok, Fail, AlreadyInitialised };

// The local provider: no network, every call appended to an event file.
class LocalSocial final : public Social {
 public:
  LocalSocial(EventFile events, SocialOutcome outcome);

  bool IsInitialized() const override { return initialised_; }
  void Init(InitDone onInit, VisibilityChanged onVisibility) override;
  void ActivateApp() override;
  void Poll(Scene& scene) override;

  // The SDK covers (false) or uncovers (true) the game: the visibility callback runs at the next
  // poll. Nothing happens before Init gave a callback.
  void SetGameShown(bool isGameShown);

  int initRequests() const { return initRequests_; }
  int activations() const { return activations_; }
  const EventFile& events() const { return events_; }

 private:
  EventFile events_;
  SocialOutcome outcome_;
  bool initialised_ = false;
  int initRequests_ = 0;
  int activations_ = 0;
  VisibilityChanged onVisibility_;
  std::deque<std::function<void()>> queued_;
};

// Parses "ok", "fail" or "already"; false for anything else.
bool ParseSocialOutcome(const std::string& text, SocialOutcome& out);

}  // namespace upward
