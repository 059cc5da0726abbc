#pragma once
// The install-attribution kind: key, app id, debug flag, and initialisation with the name of the
// scene object that receives its callbacks.
#include <string>

#include "platform/sdk/EventFile.h"

namespace upward {

class Attribution {
 public:
  virtual ~Attribution() = default;
  virtual void SetKey(const std::string& key) = 0;
  virtual void SetDebugLogging(bool on) = 0;
  virtual void SetAppId(const std::string& appId) = 0;
  virtual void Initialize(const std::string& key, const std::string& callbackObject) = 0;
  virtual bool IsInitialized() const = 0;
};

// The local provider: no network, every call appended to an event file. The key is a secret of
// the build, so only whether one was given is written, never its text.
class LocalAttribution final : public Attribution {
 public:
  explicit LocalAttribution(EventFile events) : events_(std::move(events)) {}

  void SetKey(const std::string& key) override;
  void SetDebugLogging(bool on) override;
  void SetAppId(const std::string& appId) override;
  void Initialize(const std::string& key, const std::string& callbackObject) override;
  bool IsInitialized() const override { return initialised_; }

  bool debugLogging() const { return debug_; }
  const std::string& appId() const { return appId_; }
  const std::string& callbackObject() const { return callbackObject_; }
  const EventFile& events() const { return events_; }

 private:
  EventFile events_;
  std::string key_;
  std::string appId_;
  std::string callbackObject_;
  bool debug_ = false;
  bool initialised_ = false;
};

}  // namespace upward
