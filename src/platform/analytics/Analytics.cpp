#include "platform/analytics/Analytics.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/Log.h"

namespace upward {

void LocalAnalytics::ProgressionEvent(ProgressionStatus status, const std::string& progression01,
                                      const std::string& progression02,
                                      const std::string& progression03) {
  if (!initialized_) {
    Log("analytics: event before initialisation dropped");
    return;
  }
  static const char* STATUS[] = {"start", "complete", "fail"};
  nlohmann::json line = {{"event", "progression"},
                         {"seq", ++sequence_},
                         {"status", STATUS[static_cast<int>(status)]},
                         {"progression01", progression01},
                         {"progression02", progression02},
                         {"progression03", progression03}};
  // Names come from the game, but dump() escapes them, so one event is always one line.
  const std::string text =
      line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::FILE* f = std::fopen(path_.c_str(), "ab");
  if (f == nullptr) {
    Log("analytics: cannot open ", path_);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

}  // namespace upward
