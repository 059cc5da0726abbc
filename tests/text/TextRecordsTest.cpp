/*
 * Checks how a JSON collection is mapped and searched, and how a single entry reorders its Hindi
 * text. Collection turns JSON into a B_UIs through MapCollection, and the tests then call
 * GetContentByName, whose first call also fills a cache that later lookups of one key depend on.
 * The glyph tests skip the mapping and build a B_UI directly, writing their text as UTF-16 units
 * because the expected moves and replacements are per unit.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/B_UIs.h"
#include "text/Utf8.h"

namespace upward::test {
namespace {

// A mapping failure is recorded and an empty collection returned, so the calling test goes on
// without reading an empty optional. ASSERT_TRUE can't be used here, since it returns without a
// value.
B_UIs Collection(std::string_view json) {
  std::string why;
  std::optional<B_UIs> c = MapCollection(json, &why);
  EXPECT_TRUE(c.has_value()) << why;
  return c.value_or(B_UIs{});
}

// Without a mapped list, a lookup falls back to the key and leaves runOnce false, so the cache
// isn't filled from nothing.
TEST(B_UIsTest, AnUnmappedCollectionAnswersEveryKeyWithItself) {
  B_UIs none;
  EXPECT_FALSE(none.Collections().has_value());
  EXPECT_EQ(none.GetContentByName("lbl_play"), "lbl_play");
  EXPECT_EQ(none.GetContentByName("lbl_item_quantity"), "lbl_item_quantity");
  EXPECT_FALSE(none.runOnce);
}

TEST(B_UIsTest, LooksUpTheFirstEntryExactly) {
  B_UIs c = Collection(R"({"c":[{"n":"a","co":"first"},{"n":"a","co":"second"},
                               {"n":"B","co":"upper"},{"n":" b","co":"spaced"}]})");
  EXPECT_EQ(c.GetContentByName("a"), "first");
  EXPECT_EQ(c.GetContentByName("B"), "upper");
  EXPECT_EQ(c.GetContentByName("b"), "b");  // case-sensitive, no trimming
  EXPECT_EQ(c.GetContentByName(" b"), "spaced");
  EXPECT_EQ(c.GetContentByName("missing"), "missing");
}

// Two layers of escaping meet here. In the raw string, \\n is JSON for a backslash and an n, which
// the lookup turns into a line break, while \n is already a line break after parsing. In "both",
// two backslashes and an n remain after parsing; the second backslash pairs with the n and the
// first stays.
TEST(B_UIsTest, BackslashNBecomesALineBreakAndARealLineBreakStays) {
  B_UIs c = Collection(R"({"c":[{"n":"esc","co":"one\\ntwo\\n"},{"n":"real","co":"one\ntwo"},
                               {"n":"both","co":"\\\\n"}]})");
  EXPECT_EQ(c.GetContentByName("esc"), "one\ntwo\n");
  EXPECT_EQ(c.GetContentByName("real"), "one\ntwo");
  EXPECT_EQ(c.GetContentByName("both"), "\\\n");
}

// The first lookup fills lbl_item_quantity even when it asks for another key, and the cached text
// has its line break already converted.
TEST(B_UIsTest, ItemQuantityIsLookedUpOnceAtTheFirstLookup) {
  B_UIs c = Collection(R"({"c":[{"n":"lbl_item_quantity","co":"x\\n3"}]})");
  EXPECT_FALSE(c.runOnce);
  EXPECT_EQ(c.GetContentByName("other"), "other");
  EXPECT_TRUE(c.runOnce);
  EXPECT_EQ(c.lbl_item_quantity, "x\n3");
  // The cache answers from now on, even when the entry changes.
  (*c.c)[0].co = "changed";
  EXPECT_EQ(c.GetContentByName("lbl_item_quantity"), "x\n3");
  // A collection without the entry caches the key itself.
  B_UIs without = Collection(R"({"c":[]})");
  EXPECT_EQ(without.GetContentByName("lbl_item_quantity"), "lbl_item_quantity");
}

// Missing members are accepted: an entry without "co" or "n" reads as empty text, and an object
// without "c" maps to an unset list. A member that is present with the wrong type, null included,
// makes the whole mapping fail.
TEST(B_UIsTest, MappingIgnoresOtherMembersAndRefusesWrongTypes) {
  B_UIs c = Collection(R"({"x":1,"c":[{"n":"a","co":"A","extra":[1]},{"n":"only"},{}]})");
  ASSERT_TRUE(c.c.has_value());
  ASSERT_EQ(c.c->size(), 3u);
  EXPECT_EQ((*c.c)[1].Content(), "");
  EXPECT_EQ((*c.c)[2].Name(), "");
  EXPECT_FALSE(Collection(R"({"other":[]})").c.has_value());

  for (const char* bad : {R"([])", R"({"c":{}})", R"({"c":[1]})", R"({"c":[{"n":5}]})",
                          R"({"c":[{"co":null}]})", R"({"c":null})", "not json"}) {
    std::string why;
    EXPECT_FALSE(MapCollection(bad, &why).has_value()) << bad;
    EXPECT_FALSE(why.empty()) << bad;
  }
}

// Writes UTF-16 code units as UTF-8 (U+0000 included), the way the routine's results are kept.
std::string U(const std::u16string& units) { return Utf16ToUtf8(units); }

TEST(B_UITest, ChangeHindiGlyphMovesTheVowelSignAndComposesNukta) {
  const char16_t KA = u'\u0915', TA = u'\u0924', I = u'\u093F', NUKTA = u'\u093C';
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  // A composed pair keeps its length: the first unit takes the new character and the nukta becomes
  // U+0000. In KA, I, NUKTA the sign moves first, giving I, KA, NUKTA, so sign and nukta no longer
  // touch and nothing composes. In the surrogate row the sign lands between the two halves of one
  // character, and each half left alone is written as U+FFFD.
  const Case cases[] = {
      {"consonant, sign, consonant", U({KA, I, TA}), U({I, KA, TA})},
      {"a word that starts with the sign keeps it first", U({I, KA, TA}), U({I, KA, TA})},
      {"letter I with nukta composes in a word with the sign", U({KA, I, TA, u'\u0907', NUKTA}),
       U({I, KA, TA, u'\u090C', u'\0'})},
      {"letter I with nukta stays in a word without the sign", U({u'\u0907', NUKTA}),
       U({u'\u0907', NUKTA})},
      {"sign with nukta becomes vocalic L", U({I, NUKTA}), U({u'\u0962', u'\0'})},
      {"the reordering runs before the nukta", U({KA, I, NUKTA}), U({I, KA, NUKTA})},
      {"a word-final sign moves too", U({KA, I}), U({I, KA})},
      {"every other nukta form", U({I, u'\u0943', NUKTA, u'\u0901', NUKTA, u'\u090B', NUKTA}),
       U({I, u'\u0944', u'\0', u'\u0950', u'\0', u'\u0960', u'\0'})},
      {"II, sign II and danda", U({I, u'\u0908', NUKTA, u'\u0940', NUKTA, u'\u0964', NUKTA}),
       U({I, u'\u0961', u'\0', u'\u0963', u'\0', u'\u093D', u'\0'})},
      {"words without the sign are untouched", "plain text", "plain text"},
      {"runs of spaces stay", "  a  " + U({KA, I}) + "   b ", "  a  " + U({I, KA}) + "   b "},
      {"each word on its own", U({KA, I}) + " " + U({TA, I}), U({I, KA}) + " " + U({I, TA})},
      {"a surrogate pair split by the move stays valid text", "\xF0\x9F\x98\x80" + U({I, KA}),
       U({u'\uFFFD', I, u'\uFFFD', KA})},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    B_UI entry{"k", c.in};
    entry.ChangeHindiGlyph();
    EXPECT_EQ(entry.co, c.out) << c.name;
    EXPECT_TRUE(IsValidUtf8(entry.co)) << c.name;
  }
}

}  // namespace
}  // namespace upward::test
