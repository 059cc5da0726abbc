/*
 * Turns a server reply into the app list by wrapping the array as an object and mapping that onto
 * B_Apps. Failures come back in the error field, since parsing is told not to throw.
 */
#include "services/B_Apps.h"

namespace upward {

std::string WrapApps(std::string_view replyBody) {
  std::string out = "{\"apps\":";
  out += replyBody;
  out += '}';
  return out;
}

ParsedRecord<B_Apps> ParseApps(std::string_view wrapped) {
  ParsedRecord<B_Apps> out;
  nlohmann::json j = nlohmann::json::parse(wrapped.begin(), wrapped.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    out.error = "not a JSON object";
    return out;
  }
  auto apps = j.find("apps");
  if (apps == j.end() || !apps->is_array()) {
    out.error = "the reply is not a JSON array";
    return out;
  }
  for (const auto& app : *apps) {
    if (!app.is_object()) {
      out.error = "an entry of the list is not an object";
      return out;
    }
  }
  return RecordFromJson<B_Apps>(j);
}

ParsedRecord<B_Apps> ParseReply(std::string_view body, std::string* wrapped) {
  // The bare body is checked first because wrapping can hide stray text: [],"x":1 is not valid
  // alone, yet wrapped it becomes a valid object.
  nlohmann::json j = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
  if (j.is_discarded() || !j.is_array()) {
    ParsedRecord<B_Apps> out;
    out.error = "the reply is not a JSON array";
    return out;
  }
  std::string text = WrapApps(body);
  ParsedRecord<B_Apps> out = ParseApps(text);
  if (out.ok() && wrapped != nullptr) *wrapped = std::move(text);
  return out;
}

}  // namespace upward
