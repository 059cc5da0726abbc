#pragma once
// A language data file: base64 text whose bytes are UTF-8 holding one JSON object.
#include <optional>
#include <string>
#include <string_view>

namespace upward {

// The JSON text a data file holds, or nullopt with error set when the file is not valid base64,
// its bytes are not UTF-8, or they do not hold a JSON object.
std::optional<std::string> DecodeDataFile(std::string_view fileText, std::string* error = nullptr);

// A data file's text for a JSON text: the base64 of its UTF-8 bytes.
std::string EncodeDataFile(std::string_view jsonText);

}  // namespace upward
