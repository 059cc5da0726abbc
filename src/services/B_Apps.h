#pragma once
// The cross-promotion list: the server's array of apps under the one member "apps".
#include <string>
#include <string_view>
#include <vector>

#include "platform/JsonRecord.h"
#include "services/B_App.h"

namespace upward {

struct B_Apps {
  std::vector<B_App> apps;

  const std::vector<B_App>& Apps() const { return apps; }
};
UPWARD_JSON_RECORD(B_Apps, apps)

// The server's reply body wrapped as the object B_Apps maps from: {"apps":<body>}.
std::string WrapApps(std::string_view replyBody);

// Maps wrapped text onto B_Apps. Fails (error set) unless "apps" is an array of objects whose
// members have the types B_App gives them, so a reply that is not a list changes nothing.
ParsedRecord<B_Apps> ParseApps(std::string_view wrapped);

// Checks a server reply on its own (one JSON array of objects, nothing around it) and maps its
// wrapped form; the wrapped text goes to wrapped on success.
ParsedRecord<B_Apps> ParseReply(std::string_view body, std::string* wrapped);

}  // namespace upward
