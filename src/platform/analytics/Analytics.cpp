/*
 * Turns a progression event into one numbered JSON object and hands it to the event file, but only
 * once Initialize has been called.
 */
#include "platform/analytics/Analytics.h"

#include <nlohmann/json.hpp>

#include "platform/Log.h"

namespace upward {

void LocalAnalytics::ProgressionEvent(ProgressionStatus status, const std::string& progression01,
                                      const std::string& progression02,
                                      const std::string& progression03) {
  // Returning before ++sequence_ means a dropped event uses up no number, so the first one
  // appended has seq 1.
  if (!initialized_) {
    Log("analytics: event before initialisation dropped");
    return;
  }
  // Indexed by the enum's value, so the order must match ProgressionStatus.
  static const char* STATUS[] = {"start", "complete", "fail"};
  nlohmann::json line = {{"event", "progression"},
                         {"seq", ++sequence_},
                         {"status", STATUS[static_cast<int>(status)]},
                         {"progression01", progression01},
                         {"progression02", progression02},
                         {"progression03", progression03}};
  events_.Append(line);
}

}  // namespace upward
