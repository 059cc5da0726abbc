/*
 * Tests how label text becomes lines, runs and finally pixels. A fixture builds a font library
 * over a temporary data folder, and most tests pass settings to LayoutText and inspect the lines
 * and runs it returns. Where run data cannot show the answer, as with Devanagari shaping, the
 * layout is rasterised and its alpha values are compared. The last tests cover the length limit on
 * labels and the bounds on the surfaces made from them.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <vector>

#include "platform/DataFolder.h"
#include "platform/render/FontLibrary.h"
#include "platform/render/RenderTestData.h"
#include "platform/render/RichText.h"
#include "platform/render/TextLayout.h"

namespace upward::test {
namespace {

class TextLayoutTest : public testing::Test {
 protected:
  // A fatal failure here makes googletest skip the test body, so no test runs with fonts_ still
  // null.
  void SetUp() override {
    ASSERT_TRUE(WriteRenderData(dir_));
    data_ = std::make_unique<DataFolder>(dir_.str());
    fonts_ = std::make_unique<FontLibrary>(*data_);
  }
  // A maxWidth of 0 is expected to mean no limit: the rich text test gets its whole sentence back
  // on one line.
  TextSettings Settings(std::string text, int maxWidth = 0) const {
    TextSettings s;
    s.text = std::move(text);
    s.fontSize = 32;
    s.maxWidth = maxWidth;
    return s;
  }
  // Measures at 32 pixels, the size Settings() asks for, so the result can serve as a wrap width.
  // Change the two together.
  int Width(const std::string& text, bool deva = false) {
    int w = 0, h = 0;
    TTF_SizeUTF8(fonts_->Get(deva ? "Fonts/NotoSansDevanagari-Regular" : "Fonts/NotoSans-Regular",
                             32, false, deva),
                 text.c_str(), &w, &h);
    return w;
  }
  static std::string LineText(const TextLine& line) {
    std::string s;
    for (const TextRun& r : line.runs) s += r.text;
    return s;
  }

  // Declaration order matters: members are destroyed in reverse, so the font library goes before
  // the data folder it was built from, and that before the directory.
  TempDir dir_;
  std::unique_ptr<DataFolder> data_;
  std::unique_ptr<FontLibrary> fonts_;
};

TEST_F(TextLayoutTest, WrapsAtSpacesToTheWidth) {
  // Four spare pixels let "one two" fit without leaving room for another word.
  const int w = Width("one two") + 4;
  const TextLayoutResult r = LayoutText(Settings("one two three four", w), *fonts_);
  // The space at each break belongs to neither line, which is why the expected texts have no
  // trailing or leading spaces.
  ASSERT_EQ(r.lines.size(), 3u);
  EXPECT_EQ(LineText(r.lines[0]), "one two");
  EXPECT_EQ(LineText(r.lines[1]), "three");
  EXPECT_EQ(LineText(r.lines[2]), "four");
  for (const TextLine& l : r.lines) EXPECT_LE(l.width, w);
  EXPECT_GT(r.lines[1].y, r.lines[0].y);

  // Same width, but with wrapping off the width must not split the text.
  TextSettings off = Settings("one two three four", w);
  off.wrap = false;
  EXPECT_EQ(LayoutText(off, *fonts_).lines.size(), 1u);
}

TEST_F(TextLayoutTest, AWordWiderThanTheLineIsBrokenBetweenCharacters) {
  const int w = Width("abcd") + 2;
  const TextLayoutResult r = LayoutText(Settings("abcdefghij", w), *fonts_);
  // Ten letters at about four a line need three lines; more are allowed because letter widths
  // differ.
  ASSERT_GE(r.lines.size(), 3u);
  std::string all;
  for (const TextLine& l : r.lines) {
    EXPECT_LE(l.width, w);
    all += LineText(l);
  }
  // Joining the lines must give the word back, so no letter is lost or repeated and no hyphen is
  // added.
  EXPECT_EQ(all, "abcdefghij");
}

TEST_F(TextLayoutTest, LineBreaksStartNewLinesAndEmptyLinesKeepTheirHeight) {
  // A carriage return with its newline makes one break, and a trailing newline still opens an
  // empty last line.
  const struct {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\nb", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\n", {"a", ""}},
  };
  for (const auto& c : cases) {
    const TextLayoutResult r = LayoutText(Settings(c.text), *fonts_);
    ASSERT_EQ(r.lines.size(), c.lines.size()) << c.text;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(LineText(r.lines[i]), c.lines[i]);
      // Also checked for lines without any text, whose height therefore has to come from the font.
      // The bound of 20 sits well under the 32-pixel size.
      EXPECT_GT(r.lines[i].height, 20);
    }
  }
  // A NUL inside the text (left by text rewriting) is dropped, not an end of the text.
  const TextLayoutResult nul = LayoutText(Settings(std::string("a\0b", 3)), *fonts_);
  EXPECT_EQ(LineText(nul.lines[0]), "ab");
}

TEST_F(TextLayoutTest, RichTextTagsGiveColouredBoldAndSizedRuns) {
  const TextLayoutResult r = LayoutText(
      Settings(
          "x <color=#FF0000FF>red</color> <b>bold</b> <size=64>big</size> <i>it</i> <u>raw</u>"),
      *fonts_);
  ASSERT_EQ(r.lines.size(), 1u);
  const auto& runs = r.lines[0].runs;
  ASSERT_GE(runs.size(), 5u);
  EXPECT_EQ(runs[0].text, "x ");
  EXPECT_EQ(runs[1].text, "red");
  EXPECT_EQ(runs[1].color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(runs[0].color, (Color{1, 1, 1, 1}));
  EXPECT_EQ(runs[2].text, " ");
  EXPECT_EQ(runs[3].text, "bold");
  EXPECT_NE(runs[3].font, runs[0].font);
  EXPECT_EQ(runs[4].text, " ");
  EXPECT_EQ(runs[5].text, "big");
  EXPECT_EQ(runs[5].pixelSize, 64);
  // Recognised tags vanish from the text, while the unknown u tag stays visible with its closing
  // tag.
  EXPECT_EQ(LineText(r.lines[0]), "x red bold big it <u>raw</u>");
  // Runs sit side by side.
  for (size_t i = 1; i < runs.size(); ++i) EXPECT_EQ(runs[i].x, runs[i - 1].x + runs[i - 1].width);

  TextSettings plain = Settings("<b>x</b>");
  plain.richText = false;
  EXPECT_EQ(LineText(LayoutText(plain, *fonts_).lines[0]), "<b>x</b>");
}

TEST_F(TextLayoutTest, MalformedTagsAreShownAsText) {
  // "#12" is too short for a colour and "x" is no number, so those tags stay as text. The rejected
  // color tag also leaves its closing tag unmatched, and that is shown too. Only the valid b tag
  // disappears.
  const auto spans = ParseRichText("<color=#12>a</color> <size=x>b <b>c", {1, 1, 1, 1}, false, 10);
  std::string all;
  for (const auto& s : spans) all += s.text;
  EXPECT_EQ(all, "<color=#12>a</color> <size=x>b c");
  EXPECT_TRUE(spans.back().bold);  // an unclosed tag lasts to the end
}

TEST_F(TextLayoutTest, DevanagariGoesToItsOwnFaceShapedAsDeva) {
  const TextLayoutResult r = LayoutText(Settings("Hi किताब 12"), *fonts_);
  ASSERT_EQ(r.lines.size(), 1u);
  const auto& runs = r.lines[0].runs;
  // Only the first two runs are fixed; the test leaves open how the digits at the end are divided.
  ASSERT_GE(runs.size(), 2u);
  EXPECT_FALSE(runs[0].devanagari);
  EXPECT_TRUE(runs[1].devanagari);
  EXPECT_NE(runs[0].font, runs[1].font);
  // Runs keep the stored order: the consonant comes first in memory even though its vowel sign is
  // drawn to its left.
  EXPECT_EQ(runs[1].text.substr(0, 3), "\xE0\xA4\x95");  // क
}

// The alpha of a rasterised label, row by row.
struct AlphaImage {
  int w = 0, h = 0;
  std::vector<int> a;
  // Pixels outside the image count as transparent, so Difference can shift one image past the
  // other's edge without bounds checks.
  int at(int x, int y) const {
    return (x < 0 || x >= w || y < 0 || y >= h) ? 0 : a[static_cast<size_t>(y * w + x)];
  }
};

AlphaImage Rasterize(const TextSettings& s, FontLibrary& fonts) {
  SDL_Surface* surface = RasterizeText(LayoutText(s, fonts));
  AlphaImage img;
  img.w = surface->w;
  img.h = surface->h;
  // Takes the top byte of each 32-bit pixel, which is alpha only in formats such as ARGB8888. The
  // pitch is in bytes, hence the division by 4.
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x)
      img.a.push_back(static_cast<int>(
          static_cast<const Uint32*>(surface->pixels)[y * surface->pitch / 4 + x] >> 24));
  SDL_FreeSurface(surface);
  return img;
}

// Compares the consonant alone against the lower part of the syllable at a horizontal offset.
long Difference(const AlphaImage& syllable, const AlphaImage& consonant, int offset) {
  long d = 0;
  // The upper half is left out because the headline and the sign's curve above the consonant would
  // blur the comparison.
  for (int y = consonant.h / 2; y < consonant.h; ++y)
    for (int x = 0; x < consonant.w; ++x)
      d += std::abs(syllable.at(x + offset, y) - consonant.at(x, y));
  return d;
}

TEST_F(TextLayoutTest, TheVowelSignIIsDrawnLeftOfItsConsonant) {
  TextSettings s = Settings("\xE0\xA4\x95\xE0\xA4\xBF");  // क + ि
  const AlphaImage ki = Rasterize(s, *fonts_);
  s.text = "\xE0\xA4\x95";
  const AlphaImage ka = Rasterize(s, *fonts_);
  s.text = "\xE0\xA4\xBF";
  const AlphaImage sign = Rasterize(s, *fonts_);
  // Difference compares equal row numbers, so the two images must have the same height for their
  // baselines to line up.
  ASSERT_EQ(ki.h, ka.h);
  // Shaped, the sign joins its consonant: narrower than the two drawn side by side.
  EXPECT_LT(ki.w, ka.w + sign.w - 4);
  // The consonant's body sits at the right end of the syllable, the sign's stem on its left.
  const long right = Difference(ki, ka, ki.w - ka.w);
  // Offset 0 puts the consonant at the left edge, where it would be if the sign were drawn after
  // it. That position must match more than three times worse than the right one.
  const long left = Difference(ki, ka, 0);
  EXPECT_LT(right * 3, left) << "right " << right << " left " << left;
  // The leftmost ink of the syllable reaches down to the baseline region (the sign's stem).
  bool stemLow = false;
  // Looks in the left quarter, in a band between two thirds and three quarters of the height: for
  // 48 rows, rows 32 to 35. One pixel more than half opaque is enough.
  for (int x = 0; x < ki.w / 4; ++x)
    for (int y = ki.h * 2 / 3; y < ki.h * 3 / 4; ++y) stemLow = stemLow || ki.at(x, y) > 128;
  EXPECT_TRUE(stemLow);
}

TEST_F(TextLayoutTest, AlignmentPlacesShorterLines) {
  TextSettings s = Settings("wide line here\nx");
  s.align = HorizontalAlign::Right;
  TextLayoutResult r = LayoutText(s, *fonts_);
  // With no maximum width, the longest line sets the width that the short one is aligned within.
  EXPECT_EQ(r.lines[1].x + r.lines[1].width, r.width);
  s.align = HorizontalAlign::Center;
  r = LayoutText(s, *fonts_);
  // One pixel of tolerance covers rounding when the spare width is odd.
  EXPECT_NEAR(r.lines[1].x, (r.width - r.lines[1].width) / 2, 1);
}

TEST_F(TextLayoutTest, AMissingFontDrawsNothingAndDoesNotCrash) {
  TextSettings s = Settings("hello");
  s.font = "Fonts/Nowhere";
  const TextLayoutResult r = LayoutText(s, *fonts_);
  SDL_Surface* surface = RasterizeText(r);
  // Even with no font to draw with, a surface must come back, not null.
  ASSERT_NE(surface, nullptr);
  SDL_FreeSurface(surface);
}

}  // namespace
}  // namespace upward::test

namespace upward::test {
namespace {

TEST(LabelLimit, CountsCodePointsAndNeverCutsOneInTwo) {
  struct Case {
    std::string text;
    size_t bytes;
  };
  const std::string e = "\xC3\xA9";              // é, two bytes
  const std::string ka = "\xE0\xA4\x95";         // क, three bytes
  const std::string emoji = "\xF0\x9F\x98\x80";  // four bytes
  auto times = [](const std::string& s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
  };
  // The limit is 4096 code points, but the result is in bytes. In the last case "x" uses one of
  // them, leaving 4095 four-byte characters: 1 + 16380 = 16381 bytes.
  const Case cases[] = {
      {"", 0},
      {times("a", 4096), 4096},
      {times("a", 100000), 4096},
      {times(e, 4096), 2 * 4096},
      {times(e, 5000), 2 * 4096},
      {times(ka, 5000), 3 * 4096},
      {"x" + times(emoji, 5000), 1 + 4 * 4095},
  };
  // A failure prints the length instead of the text, which can run to 100000 bytes.
  for (const Case& c : cases) EXPECT_EQ(LabelTextBytes(c.text), c.bytes) << c.text.size();
}

// The fixture can be used here because unnamed namespaces reopened in the same translation unit
// are one namespace.
TEST_F(TextLayoutTest, AHundredThousandCharacterLabelIsCutAndItsSurfaceBounded) {
  std::string text;
  // Ten ASCII characters a round make 100000, and one byte per character lets the byte counts
  // below be compared with a character limit.
  for (int i = 0; i < 10000; ++i) text += "word word ";
  TextSettings s = Settings(text, 400);
  TextLayoutResult wrapped = LayoutText(s, *fonts_);
  size_t laidOut = 0;
  for (const TextLine& line : wrapped.lines) laidOut += LineText(line).size();
  EXPECT_LE(laidOut, MAX_LABEL_CHARS);
  // The lower bound catches a cut that throws away far too much; the total may fall short of the
  // limit because spaces at line breaks are dropped.
  EXPECT_GT(laidOut, MAX_LABEL_CHARS / 2);
  SDL_Surface* surface = RasterizeText(wrapped);
  ASSERT_NE(surface, nullptr);
  EXPECT_LE(surface->w, MAX_LABEL_SIDE);
  EXPECT_LE(surface->h, MAX_LABEL_SIDE);
  SDL_FreeSurface(surface);

  // Without wrapping, the width grows with the text instead of the height, so the other side of
  // the bound is tested.
  s.wrap = false;
  TextLayoutResult oneLine = LayoutText(s, *fonts_);
  surface = RasterizeText(oneLine);
  ASSERT_NE(surface, nullptr);
  EXPECT_LE(surface->w, MAX_LABEL_SIDE);
  SDL_FreeSurface(surface);
}

}  // namespace
}  // namespace upward::test
