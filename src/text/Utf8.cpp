/*
 * Checks UTF-8 and converts it to and from UTF-16. DecodeOne is the strict reading step shared by
 * IsValidUtf8 and Utf8ToUtf16, which both stop at the first malformed sequence. Utf16ToUtf8 does
 * not fail: it joins surrogate pairs, replaces unpaired halves and writes through AppendUtf8.
 */
#include "text/Utf8.h"

#include <cstdint>

namespace upward {
namespace {

// Reads one code point at bytes[i]; returns its length, or 0 when the sequence is malformed.
size_t DecodeOne(std::string_view bytes, size_t i, char32_t& cp) {
  // The caller must keep i below bytes.size(); the length check further down relies on it too.
  const auto b0 = static_cast<unsigned char>(bytes[i]);
  size_t len = 0;
  // The smallest code point that needs len bytes. A lower result is an overlong form, such as C0
  // 80 for zero, and is refused at the end.
  char32_t min = 0;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() - i < len) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(bytes[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  char32_t cp = 0;
  for (size_t i = 0; i < bytes.size();) {
    const size_t len = DecodeOne(bytes, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

bool Utf8ToUtf16(std::string_view utf8, std::u16string& out) {
  // Built aside, so out keeps its old content when the input turns out malformed.
  std::u16string units;
  units.reserve(utf8.size());
  char32_t cp = 0;
  for (size_t i = 0; i < utf8.size();) {
    const size_t len = DecodeOne(utf8, i, cp);
    if (len == 0) return false;
    i += len;
    if (cp < 0x10000) {
      units.push_back(static_cast<char16_t>(cp));
    } else {
      // U+1F600 becomes 0xF600 here; its upper bits 0x3D and lower ten bits 0x200 give the pair
      // D83D DE00.
      cp -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
  }
  out = std::move(units);
  return true;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  // Enough for any input: a single unit takes at most three bytes, and a pair takes four for its
  // two units.
  out.reserve(utf16.size() * 3);
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char16_t u = utf16[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      const char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                          (static_cast<char32_t>(utf16[i + 1]) - 0xDC00);
      AppendUtf8(out, cp);
      // The low half was used with the high one; reading it again would add a replacement
      // character.
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // A surrogate without its partner has no UTF-8 form, so U+FFFD is written and the original
      // unit is lost.
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

}  // namespace upward
