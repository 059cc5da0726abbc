#pragma once
// Plain records mapped from JSON: member names equal field names, absent members keep their
// defaults, and a malformed text is an error value, never an exception that escapes.
//
//   struct B_App { std::string name; int version = 0; };
//   UPWARD_JSON_RECORD(B_App, name, version)
//   ParsedRecord<B_App> r = ParseRecord<B_App>(text);   // r.ok(), r.value, r.error
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Declares the mapping of a record type; absent members keep the values the type starts with.
#define UPWARD_JSON_RECORD(Type, ...) \
  NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Type, __VA_ARGS__)

namespace upward {

template <class T>
struct ParsedRecord {
  T value{};
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

// Maps a JSON value onto T; a member of the wrong type is an error, not a throw.
template <class T>
ParsedRecord<T> RecordFromJson(const nlohmann::json& j) {
  ParsedRecord<T> out;
  try {
    out.value = j.get<T>();
  } catch (const nlohmann::json::exception& e) {
    out.value = T{};
    out.error = e.what();
  }
  return out;
}

// Parses text and maps it onto T.
template <class T>
ParsedRecord<T> ParseRecord(std::string_view text) {
  nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) {
    ParsedRecord<T> out;
    out.error = "not valid JSON";
    return out;
  }
  return RecordFromJson<T>(j);
}

}  // namespace upward
