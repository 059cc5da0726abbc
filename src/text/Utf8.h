#pragma once
// UTF-8 checks and the UTF-16 view that the Devanagari routine counts positions in.
#include <string>
#include <string_view>

namespace upward {

// True when bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// The UTF-16 code units of well-formed UTF-8 text; false (out untouched) for malformed text.
bool Utf8ToUtf16(std::string_view utf8, std::u16string& out);

// UTF-8 of UTF-16 code units; an unpaired surrogate becomes U+FFFD so the result stays valid.
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace upward
