/*
 * Copies well-formed text unchanged; otherwise walks it from the front, keeping each valid
 * sequence whole and escaping a single byte wherever none starts.
 */
#include "app/DumpText.h"

#include <cstdint>

#include "text/Utf8.h"

namespace upward {
namespace {

// The length of the well-formed sequence that starts at text[i], or 0 when none does.
size_t SequenceLength(std::string_view text, size_t i) {
  const auto lead = static_cast<std::uint8_t>(text[i]);
  // Provisional, from the lead byte alone: a stray 0x80 gets length 2 here, and the IsValidUtf8
  // call below then turns it into 0.
  const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (i + length > text.size()) return 0;
  return IsValidUtf8(text.substr(i, length)) ? length : 0;
}

}  // namespace

std::string Utf8OrEscaped(std::string_view text) {
  if (IsValidUtf8(text)) return std::string(text);
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 2);
  for (size_t i = 0; i < text.size();) {
    if (const size_t n = SequenceLength(text, i); n > 0) {
      out.append(text.substr(i, n));
      i += n;
      continue;
    }
    const auto b = static_cast<std::uint8_t>(text[i++]);
    out += "\\x";
    out += HEX[b >> 4];
    out += HEX[b & 0xF];
  }
  return out;
}

}  // namespace upward
