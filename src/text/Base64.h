#pragma once
// Base64 with the standard alphabet and padding, as the language data files are stored.
#include <optional>
#include <string>
#include <string_view>

namespace upward {

// The bytes the text stands for, or nullopt when it is not valid base64. ASCII white space is
// skipped (a file may end with a line break); anything else outside the alphabet, a length that
// is not a multiple of four, or padding before the end is refused.
std::optional<std::string> DecodeBase64(std::string_view text);

// The base64 text of bytes, padded, on one line.
std::string EncodeBase64(std::string_view bytes);

}  // namespace upward
