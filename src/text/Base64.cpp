/*
 * Converts between bytes and base64 text, three bytes to four characters. Decoding looks each
 * character up in a table built at compile time, gathers six bits at a time in group and writes
 * bytes once four places are filled. Encoding walks the bytes in threes and pads what remains.
 */
#include "text/Base64.h"

#include <array>
#include <cstdint>

namespace upward {
namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::int8_t SKIP = -2;
constexpr std::int8_t BAD = -1;

constexpr std::array<std::int8_t, 256> MakeTable() {
  std::array<std::int8_t, 256> t{};
  // Zero cannot mean unknown here, because it is the value of 'A'.
  for (auto& v : t) v = BAD;
  for (int i = 0; i < 64; ++i)
    t[static_cast<unsigned char>(ALPHABET[i])] = static_cast<std::int8_t>(i);
  for (char c : {' ', '\t', '\r', '\n', '\v', '\f'}) t[static_cast<unsigned char>(c)] = SKIP;
  return t;
}
constexpr std::array<std::int8_t, 256> TABLE = MakeTable();

}  // namespace

std::optional<std::string> DecodeBase64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t group = 0;
  int inGroup = 0;
  int padding = 0;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '=') {
      // Padding fills the last one or two places of the final group only.
      if (inGroup < 2 || ++padding > 2) return std::nullopt;
      // A pad shifts in six zero bits, so the bytes sit where a full group has them. "TQ==" ends
      // with group at 0x4D0000, which gives the single byte 'M'.
      group <<= 6;
      if (++inGroup == 4) {
        out.push_back(static_cast<char>((group >> 16) & 0xFF));
        // One pad leaves two bytes in the group, two pads leave one.
        if (padding == 1) out.push_back(static_cast<char>((group >> 8) & 0xFF));
        inGroup = 0;
      }
      continue;
    }
    const std::int8_t v = TABLE[c];
    if (v == SKIP) continue;
    // padding is not reset, so a data character after any '=' is refused, even in a new group.
    if (v == BAD || padding > 0) return std::nullopt;
    group = (group << 6) | static_cast<std::uint32_t>(v);
    if (++inGroup == 4) {
      out.push_back(static_cast<char>((group >> 16) & 0xFF));
      out.push_back(static_cast<char>((group >> 8) & 0xFF));
      out.push_back(static_cast<char>(group & 0xFF));
      group = 0;
      inGroup = 0;
    }
  }
  // The text stopped inside a group. Empty text passes and decodes to an empty string.
  if (inGroup != 0) return std::nullopt;
  return out;
}

std::string EncodeBase64(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes reserve (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t g =
        (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16) |
        (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8) |
        static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 2]));
    out.push_back(ALPHABET[(g >> 18) & 63]);
    out.push_back(ALPHABET[(g >> 12) & 63]);
    out.push_back(ALPHABET[(g >> 6) & 63]);
    out.push_back(ALPHABET[g & 63]);
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One or two bytes remain, placed at the top of the group as in a full one; the missing low
    // bits stay zero.
    std::uint32_t g = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (rest == 2) g |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out.push_back(ALPHABET[(g >> 18) & 63]);
    out.push_back(ALPHABET[(g >> 12) & 63]);
    out.push_back(rest == 2 ? ALPHABET[(g >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

}  // namespace upward
