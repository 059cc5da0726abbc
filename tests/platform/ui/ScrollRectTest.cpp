#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/UITestScene.h"

namespace upward::test {
namespace {

// A horizontal scroll view the width of the canvas, 600 units high, with content 3000 wide
// whose left edge starts at the view's left edge.
struct ScrollScene : UIScene {
  GameObject* view;
  GameObject* contentObject;
  ScrollRect* scroll;
  RectTransform* content;
  std::vector<std::string> events;

  ScrollScene() {
    view = &Element("Scroll", {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 600});
    contentObject =
        &Element("Content", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {3000, 600}, view, false);
    content = contentObject->GetComponent<RectTransform>();
    scroll = &view->AddComponent<ScrollRect>();
    scroll->content = content;
    scroll->AddBeginDragListener([this](const PointerEventData&) { events.push_back("begin"); });
    scroll->AddDragListener([this](const PointerEventData&) { events.push_back("drag"); });
    scroll->AddEndDragListener([this](const PointerEventData&) { events.push_back("end"); });
    Frame();
  }

  // Drags from `from` by `step` pixels per frame for n frames, then releases unless asked not to.
  void Drag(Vec2 from, Vec2 step, int n, bool release = true) {
    pointer->Press(from);
    Frame();
    Vec2 p = from;
    for (int i = 0; i < n; ++i) {
      p += step;
      pointer->Move(p);
      Frame();
    }
    if (!release) return;
    pointer->Release(p);
    Frame();
  }
};

TEST(ScrollRect, DragSendsBeginMovesAndEndAndMovesTheContentWithThePointer) {
  ScrollScene s;
  s.Drag({400, 480}, {-20, 0}, 10, false);  // 200 px = 400 canvas units to the left
  // The drag began once the pointer had moved the threshold: the content follows from there.
  EXPECT_NEAR(s.content->anchoredPosition.x, -360.0f, 1.0f);
  EXPECT_TRUE(s.scroll->dragging());
  s.pointer->Release(s.pointer->position);
  s.Frame();
  ASSERT_GE(s.events.size(), 3u);
  EXPECT_EQ(s.events.front(), "begin");
  EXPECT_EQ(s.events[1], "drag");  // the first move comes in the frame the drag begins
  EXPECT_EQ(s.events.back(), "end");
  EXPECT_EQ(std::count(s.events.begin(), s.events.end(), "begin"), 1);
  EXPECT_EQ(std::count(s.events.begin(), s.events.end(), "end"), 1);
  EXPECT_FALSE(s.scroll->dragging());
}

TEST(ScrollRect, VelocityFollowsTheDragAndInertiaCarriesItOnThenDecays) {
  ScrollScene s;
  s.Drag({400, 480}, {-20, 0}, 10);
  const Vec2 v = s.scroll->velocity();
  // 40 canvas units per frame at 30 frames per second: 1200 units/s, approached while dragging.
  EXPECT_LT(v.x, -600.0f);
  EXPECT_EQ(v.y, 0.0f);
  const float atRelease = s.content->anchoredPosition.x;
  s.Frame();
  EXPECT_LT(s.content->anchoredPosition.x, atRelease);  // glides on after release
  const float speedAfterOne = std::fabs(s.scroll->velocity().x);
  s.world.RunFor(1.0);
  EXPECT_LT(std::fabs(s.scroll->velocity().x), speedAfterOne * 0.2f);
  s.world.RunFor(5.0);
  EXPECT_EQ(s.scroll->velocity().x, 0.0f);
}

TEST(ScrollRect, ElasticContentSpringsBackInsideTheView) {
  ScrollScene s;
  s.Drag({100, 480}, {20, 0}, 10);  // pulls the left edge into the view
  EXPECT_GT(s.content->anchoredPosition.x, 0.0f);
  // The rubber band gives less than the pointer moved.
  EXPECT_LT(s.content->anchoredPosition.x, 380.0f);
  s.world.RunFor(2.0);
  EXPECT_NEAR(s.content->rect().xMin(), s.view->GetComponent<RectTransform>()->rect().xMin(), 1.0f);
}

TEST(ScrollRect, NormalizedPositionRunsFromLeftEdgeToRightEdge) {
  ScrollScene s;
  EXPECT_NEAR(s.scroll->horizontalNormalizedPosition(), 0.0f, 1e-4f);
  s.scroll->SetHorizontalNormalizedPosition(1.0f);
  EXPECT_NEAR(s.content->rect().xMax(), s.view->GetComponent<RectTransform>()->rect().xMax(),
              0.01f);
  EXPECT_NEAR(s.scroll->horizontalNormalizedPosition(), 1.0f, 1e-4f);
  s.scroll->SetHorizontalNormalizedPosition(0.5f);
  EXPECT_NEAR(s.content->anchoredPosition.x, -(3000.0f - 1080.0f) / 2.0f, 0.01f);
}

TEST(ScrollRect, ATapOnAButtonInsideClicksButADragDoesNot) {
  ScrollScene s;
  GameObject& card = s.Element("Card", {0, 0}, {0, 1}, {0, 0}, {0, 0}, {800, 0}, s.contentObject);
  int clicks = 0;
  card.AddComponent<Button>().AddListener([&] { ++clicks; });
  s.Frame();
  s.Drag({200, 480}, {-2, 0}, 3);  // 6 px: under the drag threshold
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(s.events.empty());
  s.Drag({200, 480}, {-20, 0}, 3);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(s.events.front(), "begin");
}

// On a landscape screen a card may be drawn at a smaller scale, the scroll view in it too: the
// content still follows the finger pixel for pixel and its edges still meet the view's.
TEST(ScrollRect, InsideAScaledCardTheContentFollowsThePointerAndMeetsTheViewsEdges) {
  UIScene s;
  s.pointer->width = 1920;
  s.pointer->height = 1080;
  GameObject& card =
      s.Element("Card", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1080, 800});
  auto* cardRt = card.GetComponent<RectTransform>();
  cardRt->hasWide = true;
  cardRt->wideSize = {1080, 800};
  cardRt->wideScale = 0.5f;
  GameObject& view =
      s.Element("Scroll", {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 600}, &card);
  GameObject& contentObject =
      s.Element("Content", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {3000, 600}, &view, false);
  auto* content = contentObject.GetComponent<RectTransform>();
  auto& scroll = view.AddComponent<ScrollRect>();
  scroll.content = content;
  s.Frame();
  ASSERT_TRUE(s.canvas->wide());
  ASSERT_NEAR(content->screenRect().width, 3000.0f * 0.5f * 1080.0f / 960.0f, 0.5f);

  const Vec2 start{960, 540};
  s.pointer->Press(start);
  s.Frame();
  Vec2 p = start;
  for (int i = 0; i < 3; ++i) {  // past the drag threshold
    p += Vec2{-20, 0};
    s.pointer->Move(p);
    s.Frame();
  }
  ASSERT_TRUE(scroll.dragging());
  const float before = content->screenRect().xMin();
  for (int i = 0; i < 10; ++i) {
    p += Vec2{-20, 0};
    s.pointer->Move(p);
    s.Frame();
  }
  EXPECT_NEAR(content->screenRect().xMin() - before, -200.0f, 0.5f);
  s.pointer->Release(p);
  s.Frame();

  s.world.RunFor(6.0);  // the glide after the release dies down
  scroll.SetHorizontalNormalizedPosition(1.0f);
  EXPECT_NEAR(content->screenRect().xMax(), view.GetComponent<RectTransform>()->screenRect().xMax(),
              0.5f);
}

}  // namespace
}  // namespace upward::test
