/*
 * Unwraps a data file in three checks, base64, then UTF-8, then JSON, stopping at the first that
 * fails with its reason; encoding wraps the text without checking it.
 */
#include "text/DataFile.h"

#include <nlohmann/json.hpp>

#include "text/Base64.h"
#include "text/Utf8.h"

namespace upward {

std::optional<std::string> DecodeDataFile(std::string_view fileText, std::string* error) {
  auto fail = [&](const char* why) -> std::optional<std::string> {
    if (error != nullptr) *error = why;
    return std::nullopt;
  };
  std::optional<std::string> bytes = DecodeBase64(fileText);
  if (!bytes) return fail("not valid base64");
  if (!IsValidUtf8(*bytes)) return fail("not UTF-8 text");
  const nlohmann::json j = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("does not hold a JSON object");
  // The parsed value served only as a check; the decoded text itself is returned.
  return bytes;
}

std::string EncodeDataFile(std::string_view jsonText) { return EncodeBase64(jsonText); }

}  // namespace upward
