/*
 * Checks the size read from an SVG's text, first by calling the parser on strings and then through
 * the sprite cache of a headless renderer. The string tests cover accepted forms, rejected forms
 * and every truncation of one valid file. The cache test writes its own sprites to a temporary
 * folder and shows that a size query draws nothing, while drawing itself obeys the same 4096
 * limit.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/DataFolder.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/SvgSize.h"
#include "support/TestScene.h"

namespace upward::test {
namespace {

struct SizeCase {
  const char* what;
  std::string svg;
  // nullopt means the text must be refused, not given some default size.
  std::optional<Vec2> size;
};

TEST(SvgSize, ReadsTheRootElementAlone) {
  // A missing side comes from the viewBox aspect: width 100 with a 300 by 150 box gives 100 * 150
  // / 300 = 50. A cap scales both sides alike: 40000 by 10000 becomes 4096 by 1024. In the
  // overflow case 1e38 / 1e-38 is about 1e76, too large for a float.
  const SizeCase cases[] = {
      {"width and height", R"(<svg xmlns="x" width="120" height="80"></svg>)", Vec2{120, 80}},
      {"px units and single quotes", "<svg width='64px' height='32px'/>", Vec2{64, 32}},
      {"attributes on new lines", "<?xml version=\"1.0\"?>\n<svg\n\twidth = \"10\"\nheight=\"20\">",
       Vec2{10, 20}},
      {"viewBox alone", R"(<svg viewBox="0 0 300 150">)", Vec2{300, 150}},
      {"viewBox with commas", R"(<svg viewBox="-5,-5, 40,20">)", Vec2{40, 20}},
      {"width and viewBox keep the aspect", R"(<svg width="100" viewBox="0 0 300 150">)",
       Vec2{100, 50}},
      {"height and viewBox keep the aspect", R"(<svg height="100" viewBox="0 0 300 150">)",
       Vec2{200, 100}},
      {"percentages fall back to the viewBox",
       R"(<svg width="100%" height="100%" viewBox="0 0 30 60">)", Vec2{30, 60}},
      {"a huge viewBox is capped", R"(<svg viewBox="0 0 20000 20000">)", Vec2{4096, 4096}},
      {"a huge width is capped keeping the aspect", R"(<svg width="40000" height="10000">)",
       Vec2{4096, 1024}},
      {"an svg in a child element is not the root", R"(<svgx width="5" height="5"><svg>)",
       std::nullopt},
      {"no size at all", "<svg></svg>", std::nullopt},
      {"no root", "<g width=\"1\" height=\"1\"/>", std::nullopt},
      {"ends right after a number", "<svg width=\"16", std::nullopt},
      {"ends right after a px", "<svg width=\"16px", std::nullopt},
      {"ends inside the tag", "<svg width=\"16\" height=\"16\"", std::nullopt},
      {"ends after the element name", "<svg", std::nullopt},
      {"a zero side", R"(<svg width="0" height="10">)", std::nullopt},
      {"a negative side", R"(<svg width="-4" height="10">)", std::nullopt},
      {"infinity", R"(<svg width="inf" height="10">)", std::nullopt},
      {"not a number", R"(<svg width="nan" height="nan">)", std::nullopt},
      {"a viewBox of three numbers", R"(<svg viewBox="0 0 10">)", std::nullopt},
      {"a viewBox with a zero side", R"(<svg viewBox="0 0 0 10">)", std::nullopt},
      {"a viewBox whose aspect overflows", R"(<svg width="1e38" viewBox="0 0 1e-38 1e38">)",
       std::nullopt},
      {"an attribute without a value", R"(<svg width height="4">)", std::nullopt},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<Vec2> got = ReadSvgSize(c.svg);
    // Fatal, so the first case that disagrees ends the test and the later ones do not run.
    ASSERT_EQ(got.has_value(), c.size.has_value());
    if (!got) continue;
    EXPECT_FLOAT_EQ(got->x, c.size->x);
    EXPECT_FLOAT_EQ(got->y, c.size->y);
  }
}

TEST(SvgSize, NeverReadsPastTheEndOfTheText) {
  // Each prefix of a valid root is given in a buffer of exactly its length, so a read past the
  // end is a sanitizer report rather than a lucky NUL.
  const std::string full = R"(<svg width="16px" height="16" viewBox="0 0 16 16"></svg>)";
  // Starts at 0 and includes the full length, so the empty text and the whole text are both tried.
  // Results are ignored because some prefixes already hold a complete opening tag.
  for (size_t n = 0; n <= full.size(); ++n) {
    auto copy = std::make_unique<char[]>(n);
    std::copy_n(full.data(), n, copy.get());
    (void)ReadSvgSize(std::string_view(copy.get(), n));
  }
  EXPECT_TRUE(ReadSvgSize(full).has_value());
}

TEST(SvgSize, AHugeSpriteIsSizedWithoutRasterisingAndDrawnAtMost4096) {
  TempDir dir;
  dir.Write("Sprites/huge.svg",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20000 20000">)"
            R"(<rect width="20000" height="20000" fill="#f00"/></svg>)");
  // Ends inside an attribute, so both the size query and the draw below must refuse it.
  dir.Write("Sprites/cut.svg", "<svg width=\"16");
  DataFolder data(dir.str());
  auto render = RenderSystem::CreateHeadless(data, 64, 64);
  ASSERT_NE(render, nullptr);
  SpriteCache& sprites = render->sprites();
  Vec2 natural;
  ASSERT_TRUE(sprites.NaturalSize("Sprites/huge", natural));
  EXPECT_FLOAT_EQ(natural.x, 4096);
  EXPECT_FLOAT_EQ(natural.y, 4096);
  // Must stay ahead of the Get calls: only then does a count of zero show that the size came from
  // the text alone.
  EXPECT_EQ(sprites.rasterCount(), 0u);
  EXPECT_FALSE(sprites.NaturalSize("Sprites/cut", natural));
  EXPECT_FALSE(sprites.Get("Sprites/cut", 16, 16, true));
  // An oversized request must still give a texture, only a smaller one, rather than fail.
  const SpriteTexture t = sprites.Get("Sprites/huge", 20000, 20000, true);
  ASSERT_TRUE(t);
  EXPECT_LE(t.w, 4096);
  EXPECT_LE(t.h, 4096);
}

}  // namespace
}  // namespace upward::test
