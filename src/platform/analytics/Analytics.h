#pragma once
// The analytics kind: initialisation and progression events with a status and three names.
#include <string>

#include "platform/sdk/EventFile.h"

namespace upward {

enum class ProgressionStatus { Start, Complete, Fail };

class Analytics {
 public:
  virtual ~Analytics() = default;
  virtual void Initialize() = 0;
  virtual bool IsInitialized() const = 0;
  // Reports a step of the player's progression, e.g. (Complete, "1.0", "game", "7").
  virtual void ProgressionEvent(ProgressionStatus status, const std::string& progression01,
                                const std::string& progression02,
                                const std::string& progression03) = 0;
};

// The local provider: appends each event as one JSON line to a capped, rotated file in the
// per-user folder.
class LocalAnalytics final : public Analytics {
 public:
  explicit LocalAnalytics(std::string filePath, size_t maxBytes = EventFile::DEFAULT_MAX_BYTES)
      : events_(std::move(filePath), maxBytes) {}
  void Initialize() override { initialized_ = true; }
  bool IsInitialized() const override { return initialized_; }
  // Events sent before Initialize are dropped, as an outside SDK would drop them.
  void ProgressionEvent(ProgressionStatus status, const std::string& progression01,
                        const std::string& progression02,
                        const std::string& progression03) override;
  const std::string& path() const { return events_.path(); }

 private:
  EventFile events_;
  bool initialized_ = false;
  long long sequence_ = 0;
};

}  // namespace upward
