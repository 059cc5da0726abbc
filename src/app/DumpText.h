#pragma once
// Text from outside (stored keys and values) made safe for the JSON dump, which only takes UTF-8.
#include <string>
#include <string_view>

namespace upward {

// text itself when it is well-formed UTF-8; otherwise a copy in which every byte that is not
// part of a well-formed sequence is written as the four characters \xNN (hexadecimal, upper
// case), so the dump shows what is stored instead of failing on it.
std::string Utf8OrEscaped(std::string_view text);

}  // namespace upward
