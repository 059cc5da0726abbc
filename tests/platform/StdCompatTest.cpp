#include "platform/StdCompat.h"

#include <gtest/gtest.h>

#include <charconv>
#include <string>

namespace upward {
namespace {

// The portable parser stands in for std::from_chars where a library lacks it, so it must agree
// with the standard one wherever both exist: same value, same stopping point, same error.
TEST(StdCompatTest, PortableFloatParsingAgreesWithTheStandardOne) {
  const char* cases[] = {"0",     "-0",    "1.5",    "-2.25", "3e2",  "1E-3",   ".5",      "5.",
                         "12abc", "1e",    "1e+",    "1e+5x", "-",    "",       "abc",     " 1",
                         "+1",    "1e400", "-1e400", "1..2",  "0x10", "7.0e+1", "00012.5", "1.0.0"};
  for (const std::string text : cases) {
    SCOPED_TRACE("\"" + text + "\"");
    double expected = 42, actual = 42;
    const auto want = std::from_chars(text.data(), text.data() + text.size(), expected);
    const auto got = PortableFromChars(text.data(), text.data() + text.size(), actual);
    EXPECT_EQ(got.ec, want.ec);
    EXPECT_EQ(got.ptr - text.data(), want.ptr - text.data());
    if (want.ec == std::errc{}) {
      EXPECT_DOUBLE_EQ(actual, expected);
    } else {
      EXPECT_EQ(actual, 42);
    }
  }
}

TEST(StdCompatTest, PortableFloatOutOfRangeForFloatLeavesTheValue) {
  const std::string text = "1e39";
  float value = 7;
  const auto got = PortableFromChars(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(got.ec, std::errc::result_out_of_range);
  EXPECT_EQ(got.ptr, text.data() + text.size());
  EXPECT_EQ(value, 7);
}

TEST(StdCompatTest, BitCastKeepsTheBits) {
  EXPECT_EQ(BitCast<std::uint32_t>(1.0f), 0x3f800000u);
  EXPECT_EQ(BitCast<float>(0x3f800000u), 1.0f);
}

}  // namespace
}  // namespace upward
