/*
 * Runs tables of literal inputs through the index, Base64 and data file parsers and compares the
 * results with expected values. The three layers are tested apart: Parse flattens a DbsIndex into
 * pairs for comparison, the Base64 cases compare optional byte strings, and the data file cases
 * build their input with EncodeBase64, so they rely on the encoder that the round trip test
 * checks. Expectations inside the loops don't stop at a failure, so one run reports all failing
 * rows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/Base64.h"
#include "text/DataFile.h"
#include "text/DbsIndex.h"

namespace upward::test {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;  // key, file

// Copies the entries in the order the index yields them, so comparing the vectors checks the order
// of keys as well as their values.
Entries Parse(std::string_view text) {
  Entries out;
  const DbsIndex index = ParseDbsIndex(text);
  for (const auto& e : index.entries()) out.emplace_back(e.key, e.file);
  return out;
}

TEST(DbsIndexTest, ReadsLinesByTheIndexRules) {
  struct Case {
    const char* name;
    std::string text;
    Entries expected;
  };
  const Case cases[] = {
      {"one line", "ui.txt|B_UIs", {{"B_UIs", "ui.txt"}}},
      {"spaces and a carriage return are trimmed",
       "  ui.txt \t|  B_UIs \r\n",
       {{"B_UIs", "ui.txt"}}},
      {"no bar is ignored", "ui.txt B_UIs\nx.txt|X", {{"X", "x.txt"}}},
      {"two bars are ignored", "a|b|B_UIs\nx.txt|X", {{"X", "x.txt"}}},
      {"empty lines are ignored", "\n\n\r\nx.txt|X\n\n", {{"X", "x.txt"}}},
      {"a repeated key keeps its first place and its last file",
       "a.txt|B_UIs\nx.txt|X\nb.txt|B_UIs",
       {{"B_UIs", "b.txt"}, {"X", "x.txt"}}},
      {"an empty file name is kept (the load skips it)",
       " |B_UIs\nx.txt|X",
       {{"B_UIs", ""}, {"X", "x.txt"}}},
      {"keys keep first-seen order", "c|C\na|A\nb|B", {{"C", "c"}, {"A", "a"}, {"B", "b"}}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.name;
}

// A name is refused for a whole ".." component, not for two leading dots: "..ui.txt" passes while
// "sub/../../x" fails. The row with a NUL gives its length, 7, because a plain literal would end
// at the NUL and test just "ui".
TEST(DbsIndexTest, FileNamesThatLeaveTheFolderAreUnsafe) {
  struct Case {
    std::string file;
    bool safe;
  };
  const Case cases[] = {
      {"ui.txt", true},       {"sub/ui.txt", true},
      {"..ui.txt", true},     {"", false},
      {"/etc/passwd", false}, {"../DB_france/ui.txt", false},
      {"sub/../../x", false}, {"..", false},
      {"a\\b.txt", false},    {std::string("ui\0.txt", 7), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeDataFileName(c.file), c.safe) << c.file;
}

TEST(Base64Test, DecodesTheStandardAlphabetWithPadding) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  };
  // In "QQ==" each Q stands for 16, or 010000, and the first eight bits of 010000010000 are 0x41,
  // the letter A. A nullopt means refused input, which differs from the empty string that empty
  // input decodes to.
  const Case cases[] = {
      {"", std::string()},
      {"QQ==", std::string("A")},
      {"QUI=", std::string("AB")},
      {"QUJD", std::string("ABC")},
      {"w6k=", std::string("\xC3\xA9")},
      {"+/8=", std::string("\xFB\xFF")},
      {"QUJD\r\nQUJD\n", std::string("ABCABC")},  // line breaks are skipped
      {"QUJ", std::nullopt},                      // not a whole group
      {"QQ=", std::nullopt},
      {"Q===", std::nullopt},
      {"QQ==QQ==", std::nullopt},  // data after padding
      {"QQ=A", std::nullopt},
      {"QU-D", std::nullopt},  // URL alphabet is not the standard one
      {"QUJD\x01", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeBase64(c.text), c.bytes) << c.text;
}

// Pass i checks a string of i bytes, so lengths 0 to 299 cover the three padding cases many times.
// As 37 is odd, i * 37 reduced to a byte goes through all 256 values before it repeats.
TEST(Base64Test, EncodingRoundTripsEveryLength) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(DecodeBase64(EncodeBase64(bytes)), bytes) << i;
    bytes.push_back(static_cast<char>(i * 37));
  }
}

TEST(DataFileTest, AcceptsOnlyBase64OfUtf8HoldingAJsonObject) {
  struct Case {
    const char* name;
    std::string file;
    bool ok;
  };
  // The byte C3 opens a two-byte sequence that 28 can't continue, and C0 AF is a two-byte spelling
  // of "/", which UTF-8 forbids. The empty file is valid Base64 but holds no object.
  const Case cases[] = {
      {"object", EncodeBase64(R"({"c":[]})"), true},
      {"object with accents", EncodeBase64("{\"c\":[{\"n\":\"a\",\"co\":\"\xC3\xA9t\xC3\xA9\"}]}"),
       true},
      {"not base64", "{\"c\":[]}", false},
      {"not UTF-8", EncodeBase64("{\"c\":\"\xC3\x28\"}"), false},
      {"overlong UTF-8", EncodeBase64("{\"c\":\"\xC0\xAF\"}"), false},
      {"an array", EncodeBase64("[1,2]"), false},
      {"a string", EncodeBase64("\"text\""), false},
      {"broken JSON", EncodeBase64("{\"c\":["), false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(DecodeDataFile(c.file, &why).has_value(), c.ok) << c.name;
    // The reason must agree with the result: empty on success, filled on failure.
    EXPECT_EQ(why.empty(), c.ok) << c.name;
  }
}

}  // namespace
}  // namespace upward::test
