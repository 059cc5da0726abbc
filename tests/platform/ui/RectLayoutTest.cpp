/*
 * Checks how anchors, pivot, position and size turn into rectangles, and how the canvas is scaled
 * to fit a screen. The element tests build a UIScene, add elements to it, run Layout for a given
 * screen size and then read the rectangles back from each RectTransform. Expected rectangles are
 * in canvas units with y growing upwards; screen rectangles are those times the canvas scale. The
 * canvas tests vary the screen instead, including the landscape case where an element switches to
 * its wide placement.
 */
#include <gtest/gtest.h>

#include "platform/ui/UITestScene.h"

namespace upward::test {
namespace {

// For "right half, offset" the anchors span x 540 to 1080; a sizeDelta of -20 leaves 520 of those
// 540 units, and the pivot at the left edge plus position 10 puts x at 550.
struct LayoutCase {
  const char* name;
  Vec2 anchorMin, anchorMax, pivot, position, sizeDelta;
  UIRect expected;  // canvas units, in a 1080×1920 canvas
};

// One element directly under the canvas.
const LayoutCase CASES[] = {
    {"centred fixed",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0, 0},
     {200, 100},
     {440, 910, 200, 100}},
    {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}},
    {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 100}, {970, 1810, 100, 100}},
    {"stretched with margins",
     {0, 0},
     {1, 1},
     {0.5f, 0.5f},
     {0, 0},
     {-40, -40},
     {20, 20, 1040, 1880}},
    {"top bar, width stretched",
     {0, 1},
     {1, 1},
     {0.5f, 1},
     {0, -50},
     {0, 200},
     {0, 1670, 1080, 200}},
    {"pivot off centre",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0, 1},
     {100, 0},
     {300, 200},
     {640, 760, 300, 200}},
    {"right half, offset", {0.5f, 0}, {1, 1}, {0, 0}, {10, 0}, {-20, 0}, {550, 0, 520, 1920}},
};

class RectLayout : public testing::TestWithParam<LayoutCase> {};

// EXPECT rather than ASSERT, so one run reports every side that is off.
void ExpectRect(const UIRect& r, const UIRect& e) {
  EXPECT_NEAR(r.x, e.x, 0.01f);
  EXPECT_NEAR(r.y, e.y, 0.01f);
  EXPECT_NEAR(r.width, e.width, 0.01f);
  EXPECT_NEAR(r.height, e.height, 0.01f);
}

TEST_P(RectLayout, PlacesTheRectangleInCanvasAndScreenSpace) {
  const LayoutCase& c = GetParam();
  UIScene s;
  GameObject& o = s.Element("E", c.anchorMin, c.anchorMax, c.pivot, c.position, c.sizeDelta);
  auto* rt = o.GetComponent<RectTransform>();
  // 540/1080 and 960/1920 are both 0.5, so the scale is the same however width and height are
  // blended.
  s.ui->Layout(*s.world.scene, 540, 960);  // scale 0.5
  ExpectRect(rt->rect(), c.expected);
  ExpectRect(rt->laidOutRect, c.expected);
  ExpectRect(rt->screenRect(), {c.expected.x * 0.5f, c.expected.y * 0.5f, c.expected.width * 0.5f,
                                c.expected.height * 0.5f});
}

INSTANTIATE_TEST_SUITE_P(Cases, RectLayout, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<LayoutCase>& p) {
                           std::string n = p.param.name;
                           // Test names cannot hold spaces or punctuation, so "top bar, width
                           // stretched" becomes "top_bar__width_stretched". The cast matters
                           // because isalnum is undefined for negative char values.
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(RectLayoutNesting, ChildrenLayInTheirParentAndFollowItsScaleAboutThePivot) {
  UIScene s;
  GameObject& parent = s.Element("P", {0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 400});
  // Stretched over a parent covering 100 to 500, less 20 units: 380 wide, centred, so it starts at
  // 110.
  GameObject& child = s.Element("C", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, &parent);
  s.ui->Layout(*s.world.scene, 540, 960);
  ExpectRect(child.GetComponent<RectTransform>()->rect(), {110, 110, 380, 380});

  GameObject& scaled = s.Element("S", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
  // Unscaled, the element would be at 490, 910 and 100 units wide. Doubling about its central
  // pivot at 540, 960 moves the corner to 440, 860, and the 10-unit child becomes 20.
  scaled.transform().SetLocalScale({2, 2});
  GameObject& inner = s.Element("I", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 10}, &scaled);
  s.ui->Layout(*s.world.scene, 540, 960);
  ExpectRect(scaled.GetComponent<RectTransform>()->rect(), {440, 860, 200, 200});
  ExpectRect(inner.GetComponent<RectTransform>()->rect(), {440, 860, 20, 20});
  ExpectRect(inner.GetComponent<RectTransform>()->laidOutRect, {440, 860, 20, 20});
}

TEST(RectLayoutNesting, SetSizeKeepsTheAnchorsAndGivesTheAskedSize) {
  UIScene s;
  GameObject& o = s.Element("E", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 100});
  auto* rt = o.GetComponent<RectTransform>();
  s.ui->Layout(*s.world.scene, 540, 960);
  // The anchors already span 1080 units across and none upwards, so sizeDelta has to become -580
  // in x for a width of 500. The size is read back without another Layout.
  rt->SetSize({500, 300});
  EXPECT_NEAR(rt->size().x, 500, 0.01f);
  EXPECT_NEAR(rt->size().y, 300, 0.01f);
  EXPECT_NEAR(rt->sizeDelta.x, 500 - 1080, 0.01f);
}

// A scale of 0 means the exact factor is not checked for that screen.
struct CanvasCase {
  int w, h;
  Viewport viewport;
  float scale;
};

// The canvas covers the screen's portrait column: all of a tall screen, the middle of one a
// little wider than tall; a landscape screen it covers whole, WIDE_LAYOUT_HEIGHT units high.
TEST(CanvasScale, FillsThePortraitColumnOfAnyScreen) {
  // For 1200x1080 the 9:16 column is 607.5 pixels wide, rounded to 608, and (1200 - 608) / 2
  // leaves 296 on its left.
  const CanvasCase cases[] = {
      {540, 960, {0, 0, 540, 960}, 0.5f},
      {1080, 2400, {0, 0, 1080, 2400}, 0.0f},
      {1200, 1080, {296, 0, 608, 1080}, 0.0f},  // scale between 608/1080 and 1080/1920
      {1920, 1080, {0, 0, 1920, 1080}, 1080.0f / 960.0f},
      {844, 390, {0, 0, 844, 390}, 390.0f / 960.0f},
  };
  for (const CanvasCase& c : cases) {
    UIScene s;
    s.ui->Layout(*s.world.scene, c.w, c.h);
    EXPECT_EQ(s.canvas->viewport(), c.viewport) << c.w << "x" << c.h;
    if (c.scale > 0) {
      EXPECT_NEAR(s.canvas->scaleFactor(), c.scale, 1e-4f);
    }
    // The whole canvas maps onto the viewport.
    const UIRect full = s.canvas->CanvasToScreen(s.canvas->rect());
    EXPECT_NEAR(full.width, static_cast<float>(c.viewport.w), 0.01f);
    EXPECT_NEAR(full.height, static_cast<float>(c.viewport.h), 0.01f);
    EXPECT_NEAR(full.x, static_cast<float>(c.viewport.x), 0.01f);
    // Being wider than tall is not enough: 1200x1080 keeps the portrait column, so it must not
    // count as wide.
    EXPECT_EQ(s.canvas->wide(), c.viewport.w == c.w && c.w > c.h) << c.w << "x" << c.h;
  }
}

// An element with a place of its own on a landscape screen takes it there, and its portrait
// place on any other screen; a scale in that place shrinks its children and their labels' text.
TEST(CanvasScale, AWidePlacementHoldsOnALandscapeScreenAlone) {
  UIScene s;
  GameObject& card = s.Element("Card", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {800, 600});
  auto* rt = card.GetComponent<RectTransform>();
  rt->hasWide = true;
  // Equal anchors make a point, so wideSize is the card's whole size before wideScale.
  rt->wideAnchorMin = rt->wideAnchorMax = {0.25f, 1.0f};
  rt->widePivot = {0.5f, 1.0f};
  rt->widePosition = {0, -100};
  rt->wideSize = {700, 500};
  rt->wideScale = 0.5f;
  GameObject& inner = s.Element("Inner", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, &card);
  auto& innerRt = *inner.GetComponent<RectTransform>();

  const auto& portrait = s.ui->Layout(*s.world.scene, 540, 960);
  EXPECT_NEAR(rt->laidOutRect.width, 800, 0.01f);
  // The portrait canvas is 1920 units high, so its middle is 960.
  EXPECT_NEAR(rt->laidOutRect.center().y, 960 + 40, 0.01f);
  for (const UIElement& e : portrait) EXPECT_EQ(e.textScale, 1.0f);

  const auto& landscape = s.ui->Layout(*s.world.scene, 1920, 1080);
  // The canvas is 1920 / (1080 / 960) = 1706.67 units wide and 960 high.
  const UIRect r = rt->laidOutRect;
  // 700 by 500 units at wideScale 0.5. The pivot is on the top edge, so the card shrinks towards
  // that edge, which stays 100 units below the canvas top; the offset itself is not scaled.
  EXPECT_NEAR(r.width, 350, 0.01f);
  EXPECT_NEAR(r.height, 250, 0.01f);
  EXPECT_NEAR(r.center().x, 1706.667f * 0.25f, 0.01f);
  EXPECT_NEAR(r.yMax(), 960 - 100, 0.01f);
  EXPECT_NEAR(innerRt.laidOutRect.width, 350, 0.01f);
  // Without this flag the loop would pass even if the inner element were absent from the list.
  bool seen = false;
  for (const UIElement& e : landscape)
    if (e.object == &inner) {
      seen = true;
      EXPECT_FLOAT_EQ(e.textScale, 0.5f);
    }
  EXPECT_TRUE(seen);
}

// Width alone gives 540/1080 = 0.5 and height alone 1200/1920 = 0.625. Halfway is their geometric
// mean, about 0.5590; the tolerance is tight enough to reject the arithmetic mean, 0.5625.
TEST(CanvasScale, MatchBlendsWidthAndHeightGeometrically) {
  Canvas c;
  c.matchWidthOrHeight = 0.0f;
  c.SetScreen({0, 0, 540, 1200}, 1200);
  EXPECT_NEAR(c.scaleFactor(), 0.5f, 1e-5f);
  c.matchWidthOrHeight = 1.0f;
  c.SetScreen({0, 0, 540, 1200}, 1200);
  EXPECT_NEAR(c.scaleFactor(), 1200.0f / 1920.0f, 1e-5f);
  c.matchWidthOrHeight = 0.5f;
  c.SetScreen({0, 0, 540, 1200}, 1200);
  EXPECT_NEAR(c.scaleFactor(), std::sqrt(0.5f * 1200.0f / 1920.0f), 1e-5f);
}

}  // namespace
}  // namespace upward::test
