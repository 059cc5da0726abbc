// Stored bytes as the dump writes them: UTF-8 as it is, every stray byte as \xNN.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/DumpText.h"

namespace upward {
namespace {

TEST(DumpTextTest, OnlyBytesOutsideWellFormedSequencesAreEscaped) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {"Coin", "Coin"},
      {"d\xC3\xA9j\xC3\xA0 \xE0\xA4\xBF \xF0\x9F\x98\x80",
       "d\xC3\xA9j\xC3\xA0 \xE0\xA4\xBF \xF0\x9F\x98\x80"},
      {"caf\xE9", "caf\\xE9"},                       // Latin-1
      {"\xC3", "\\xC3"},                             // cut short at the end
      {"\xE0\xA4", "\\xE0\\xA4"},                    // cut short, two bytes of three
      {"\xC0\xAF", "\\xC0\\xAF"},                    // overlong slash
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
      {"\x80x\xBF", "\\x80x\\xBF"},                  // lone continuation bytes
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"\xFF\xC3\xA9", "\\xFF\xC3\xA9"},  // a good sequence after a bad byte survives
  };
  for (const Case& c : cases) {
    const std::string out = Utf8OrEscaped(c.in);
    EXPECT_EQ(out, c.out);
    // Whatever came in, the result is text a JSON dump accepts.
    EXPECT_NO_THROW(nlohmann::json(out).dump()) << c.out;
  }
}

}  // namespace
}  // namespace upward
