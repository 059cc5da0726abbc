// Documents built to cost without bound are refused before they are drawn, in one pass over
// their text; the game's own sprites and ordinary documents pass.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "../store/LogCapture.h"
#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/render/SpriteCache.h"
#include "platform/render/SvgGuard.h"
#include "platform/render/SvgRasterizer.h"
#include "support/TestScene.h"

namespace upward {
namespace {

// Declares both the SVG and the XLink namespaces, so a body may use either href or xlink:href. The
// body is inserted as it stands, malformed or not.
std::string Svg(const std::string& body) {
  return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
         "width='100' height='100'>" +
         body + "</svg>";
}

// Reserving the full length first avoids repeated regrowth: 300,000 copies of a 32-character
// rectangle come to 9.6 MB. n must not be negative, because the cast would turn it into a huge
// size.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Ten levels of ten <use> of the level below: 10^10 rectangles drawn from 100 elements.
std::string UseTree(const char* href) {
  // Each group refers only to the level below, so l1 draws 10 rectangles, l2 draws 100 and l10
  // draws 10^10. Content of defs is not drawn by itself; the use after it sets the tree off.
  std::string defs = "<defs><rect id='l0' width='1' height='1'/>";
  for (int level = 1; level <= 10; ++level) {
    defs += "<g id='l" + std::to_string(level) + "'>";
    for (int i = 0; i < 10; ++i)
      defs += std::string("<use ") + href + "='#l" + std::to_string(level - 1) + "'/>";
    defs += "</g>";
  }
  return Svg(defs + "</defs><use href='#l10'/>");
}

// The reason is matched as a substring of the guard's message, so rewording that message means
// changing the cases here too.
struct Bomb {
  const char* name;
  std::string svg;
  const char* why;  // part of the reason given
};

TEST(SvgGuardTest, RefusesDocumentsThatWouldCostWithoutBound) {
  // The style sheet case has only about 2,100 elements, but its 100 rectangles are each filled by
  // a pattern of 2,000 circles, 200,000 in all, and no rectangle names the pattern itself.
  const Bomb bombs[] = {
      {"300,000 rectangles", Svg(Repeat("<rect width='100' height='100'/>", 300000)),
       "elements"},
      {"a use tree of 10^10", UseTree("href"), "copies"},
      {"the same with xlink:href", UseTree("xlink:href"), "copies"},
      {"patterns filling patterns",
       [] {
         std::string defs = "<defs><pattern id='p0' width='1' height='1'><rect width='1' "
                            "height='1'/></pattern>";
         // The use tree again, built from fills: ten rectangles per level, each painted with the
         // pattern below, multiply by ten every time without a single use element.
         for (int level = 1; level <= 10; ++level) {
           defs += "<pattern id='p" + std::to_string(level) + "' width='1' height='1'>";
           defs += Repeat("<rect width='1' height='1' fill='url(#p" +
                              std::to_string(level - 1) + ")'/>",
                          10);
           defs += "</pattern>";
         }
         return Svg(defs + "</defs><rect width='100' height='100' fill='url(#p10)'/>");
       }(),
       "copies"},
      {"a style sheet applying a big pattern to every element",
       Svg("<style>rect{fill:url(#p)}</style><defs><pattern id='p' width='1' height='1'>" +
           Repeat("<circle r='1'/>", 2000) + "</pattern></defs>" +
           Repeat("<rect width='1' height='1'/>", 100)),
       "copies"},
      {"nesting 10,000 deep", Svg(Repeat("<g>", 10000) + Repeat("</g>", 10000)), "nested"},
      {"a use of itself", Svg("<g id='a'><use href='#a'/></g>"), "reaches itself"},
      {"two uses of each other", Svg("<g id='a'><use href='#b'/></g><g id='b'><use href='#a'/></g>"),
       "reaches itself"},
  };
  for (const Bomb& bomb : bombs) {
    const auto why = SvgTooCostly(bomb.svg);
    // Stops the test here, since the next line dereferences the optional.
    ASSERT_TRUE(why.has_value()) << bomb.name;
    EXPECT_NE(why->find(bomb.why), std::string::npos) << bomb.name << ": " << *why;
    // The rasteriser refuses it too, whoever calls it.
    SDL_Surface* drawn = RasterizeSvg(bomb.svg, 64, 64);
    EXPECT_EQ(drawn, nullptr) << bomb.name;
    // SDL_FreeSurface ignores null, so this holds whether or not the drawing was refused.
    SDL_FreeSurface(drawn);
  }
}

TEST(SvgGuardTest, OrdinaryDocumentsPass) {
  // These resemble the bombs at a modest scale: 5,000 elements, 100 uses of a ten-rectangle group,
  // 60 levels of nesting. The tags inside the comment and the CDATA section are not markup, so
  // their unclosed groups and unresolved reference must not count.
  const std::string documents[] = {
      Svg("<rect width='10' height='10'/>"),
      Svg(Repeat("<rect width='1' height='1'/>", 5000)),
      Svg("<defs><linearGradient id='g'><stop offset='0'/><stop offset='1'/></linearGradient>"
          "</defs><rect width='10' height='10' fill='url(#g)'/>"),
      Svg("<style>.a{fill:url(#g)}</style><defs><linearGradient id='g'><stop offset='0'/>"
          "</linearGradient></defs><rect class='a' width='1' height='1'/>"),
      Svg("<defs><g id='tree'>" + Repeat("<rect width='1' height='1'/>", 10) +
          "</g></defs>" + Repeat("<use href='#tree'/>", 100)),
      Svg("<!-- <g> <g> <use href='#x'/> --><![CDATA[ <rect/> ]]><text>a &lt; b</text>"),
      Svg(Repeat("<g>", 60) + Repeat("</g>", 60)),
  };
  for (const std::string& svg : documents) {
    const auto why = SvgTooCostly(svg);
    EXPECT_FALSE(why.has_value()) << svg.substr(0, 300) << ": " << why.value_or("");
  }
}

TEST(SvgGuardTest, ASpriteOverTheBoundIsLoggedByNameAndDrawnAsNothing) {
  test::TempDir dir;
  dir.Write("Sprites/bomb.svg", UseTree("href"));
  dir.Write("Sprites/fine.svg", Svg("<rect width='100' height='100'/>"));
  DataFolder data(dir.str());
  SpriteCache sprites(nullptr, data);
  // Created before the sizes are asked for, so that it is listening when the refusal is logged.
  test::LogCapture log;
  Vec2 size;
  // The root element states a plain 100 by 100 size, yet asking for it fails, so the refusal
  // already applies to the size query.
  EXPECT_FALSE(sprites.NaturalSize("Sprites/bomb", size));
  EXPECT_TRUE(sprites.NaturalSize("Sprites/fine", size));
  if (LOG_ENABLED) {
    EXPECT_TRUE(log.Contains("Sprites/bomb")) << "the refusal names the file";
    EXPECT_TRUE(log.Contains("refused"));
  }
}

// Within the element bounds, but each element fills the whole picture: drawn at 4096 x 4096 it
// would take tens of seconds, which two small timed drawings tell before it is tried.
TEST(SvgGuardTest, ADocumentOverTheTimeBudgetIsRefusedFromASmallDrawing) {
  const std::string svg =
      Svg(Repeat("<rect width='100' height='100' fill='#336699' fill-opacity='0.5'/>", 5000));
  // Shows that the refusal below does not come from the element and copy bounds.
  EXPECT_FALSE(SvgTooCostly(svg).has_value());
  SDL_Surface* drawn = RasterizeSvg(svg, 4096, 4096);
  EXPECT_EQ(drawn, nullptr);
  SDL_FreeSurface(drawn);
  // SDL keeps only the latest error, so it is read before the next drawing can replace it.
  EXPECT_NE(std::string(SDL_GetError()).find("would take"), std::string::npos) << SDL_GetError();
  // Small, the same document is drawn.
  drawn = RasterizeSvg(svg, 32, 32);
  EXPECT_NE(drawn, nullptr);
  SDL_FreeSurface(drawn);
}

TEST(SvgGuardTest, APictureOverThePixelBudgetIsNotAllocated) {
  // With a single rectangle, only the output size can be the cause: 8192 x 8192 is about 67
  // million pixels, 256 MiB at four bytes each.
  const std::string svg = Svg("<rect width='100' height='100'/>");
  EXPECT_EQ(RasterizeSvg(svg, 8192, 8192), nullptr);
  SDL_Surface* fine = RasterizeSvg(svg, 64, 64);
  EXPECT_NE(fine, nullptr);
  SDL_FreeSurface(fine);
}

}  // namespace
}  // namespace upward
