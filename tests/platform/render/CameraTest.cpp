#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/DataFolder.h"
#include "platform/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderTestData.h"
#include "platform/render/SpriteRenderer.h"

namespace upward::test {
namespace {

Uint32 PixelAt(SDL_Surface* s, int x, int y) {
  return static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x] & 0x00FFFFFFu;
}

struct ScreenCase {
  int w, h;
  SafeArea insets;
};

// Any screen shape is filled edge to edge (the camera's colour in every corner, never a black
// bar), and the play area is seen whole, as large as the portrait column allows, between the band
// kept clear under the top of the safe area and the band above its bottom.
TEST(Camera, FramesThePlayAreaBetweenItsBandsOnAnyScreenShape) {
  TempDir dir;
  ASSERT_TRUE(WriteRenderData(dir));
  DataFolder data(dir.str());
  const SafeArea phone = SafeArea::FromPixels(90, 60, 20, 20, 1080, 2340);
  const ScreenCase cases[] = {
      {540, 960, {}},   {1080, 2340, {}},  {1080, 2400, {}},    {1536, 2048, {}},
      {1920, 1080, {}}, {540, 960, phone}, {1080, 2340, phone}, {1920, 1080, phone},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) +
                 (c.insets == SafeArea{} ? "" : " with insets"));
    TestWorld world;
    SafeArea insets = c.insets;
    world.scene->ProvideService<SafeArea>(&insets);
    auto& render = world.scene->AddSystem(RenderSystem::CreateHeadless(data, c.w, c.h));
    GameObject& camObject = world.scene->CreateObject("Camera");
    auto& cam = camObject.AddComponent<Camera>();
    cam.backgroundColor = {1, 0, 0, 1};
    cam.playAreaMin = {-2.8f, 2.0f};
    cam.playAreaMax = {2.8f, 12.0f};
    cam.clearTop = 200.0f;
    cam.clearBottom = 150.0f;
    world.Frames(2);

    const ScreenShape shape = ShapeScreen(c.w, c.h, insets);
    const CameraView& v = render.cameraView();
    EXPECT_EQ(v.viewport, (Viewport{0, 0, c.w, c.h}));
    const Vec2 topLeft = v.WorldToScreen({-2.8f, 12.0f});
    const Vec2 bottomRight = v.WorldToScreen({2.8f, 2.0f});
    const float k = shape.referenceScale;
    // The bottom band is the banner's, which a landscape screen's interface lays out in units of
    // its own height.
    const float kb = shape.wide ? static_cast<float>(shape.safe.h) / WIDE_LAYOUT_HEIGHT : k;
    const Viewport& col = shape.column;
    constexpr float SLACK = 0.6f;
    EXPECT_GE(topLeft.x, static_cast<float>(col.x) - SLACK);
    EXPECT_LE(bottomRight.x, static_cast<float>(col.x + col.w) + SLACK);
    EXPECT_GE(topLeft.y, static_cast<float>(col.y) + 200.0f * k - SLACK);
    EXPECT_LE(bottomRight.y, static_cast<float>(col.y + col.h) - 150.0f * kb + SLACK);
    // As large as it can be: it meets the column's sides or both bands.
    const bool fillsWidth = bottomRight.x - topLeft.x >= static_cast<float>(col.w) - 1.0f;
    const bool fillsHeight =
        bottomRight.y - topLeft.y >= static_cast<float>(col.h) - 200.0f * k - 150.0f * kb - 1.0f;
    EXPECT_TRUE(fillsWidth || fillsHeight);
    // A pointer maps back onto the world point drawn under it.
    const Vec2 back = v.ScreenToWorld({topLeft.x, static_cast<float>(c.h) - topLeft.y}, c.h);
    EXPECT_NEAR(back.x, -2.8f, 1e-3f);
    EXPECT_NEAR(back.y, 12.0f, 1e-3f);

    SDL_Surface* s = render.surface();
    for (const auto& [x, y] : {std::pair{1, 1}, {c.w - 2, 1}, {1, c.h - 2}, {c.w - 2, c.h - 2}})
      EXPECT_EQ(PixelAt(s, x, y), 0xFF0000u) << x << "," << y;
  }
}

// Without a play area the camera shows its portrait box around its object, fitted to the column.
TEST(Camera, WithoutAPlayAreaShowsThePortraitBoxAroundItsObject) {
  TempDir dir;
  ASSERT_TRUE(WriteRenderData(dir));
  DataFolder data(dir.str());
  for (const auto& [w, h] : {std::pair{540, 960}, {1920, 1080}, {1080, 2400}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    TestWorld world;
    auto& render = world.scene->AddSystem(RenderSystem::CreateHeadless(data, w, h));
    GameObject& camObject = world.scene->CreateObject("Camera");
    auto& cam = camObject.AddComponent<Camera>();
    cam.orthographicSize = 8.0f;
    camObject.transform().SetPosition({3, 4});
    world.Frames(2);
    const CameraView& v = render.cameraView();
    const Viewport col = ShapeScreen(w, h).column;
    EXPECT_NEAR(v.pixelsPerUnit, static_cast<float>(col.w) / (16.0f * 9.0f / 16.0f), 0.1f);
    const Vec2 centre = v.WorldToScreen({3, 4});
    EXPECT_NEAR(centre.x, static_cast<float>(w) / 2.0f, 0.6f);
    EXPECT_NEAR(centre.y, static_cast<float>(h) / 2.0f, 0.6f);
  }
}

TEST(Camera, CullsSpritesOutsideTheViewAndSortsByLayerThenOrder) {
  TempDir dir;
  ASSERT_TRUE(WriteRenderData(dir));
  DataFolder data(dir.str());
  TestWorld world;
  auto& render = world.scene->AddSystem(RenderSystem::CreateHeadless(data, 90, 160));
  world.scene->CreateObject("Camera").AddComponent<Camera>();
  auto add = [&](const char* name, Vec2 pos, Color color, int layer, int order) -> SpriteRenderer& {
    GameObject& o = world.scene->CreateObject(name);
    o.transform().SetPosition(pos);
    auto& sr = o.AddComponent<SpriteRenderer>();
    sr.sprite = "Sprites/square";
    sr.size = {2, 2};
    sr.color = color;
    sr.sortingLayer = layer;
    sr.sortingOrder = order;
    return sr;
  };
  // Drawn last wins: blue (layer 1) over green (layer 0, order 5) over red (layer 0, order 0).
  add("Blue", {0, 0}, {0, 0, 1, 1}, 1, -3);
  add("Green", {0, 0}, {0, 1, 0, 1}, 0, 5);
  add("Red", {0, 0}, {1, 0, 0, 1}, 0, 0);
  add("Far", {40, 0}, {1, 1, 1, 1}, 0, 0);
  world.Frames(1);
  EXPECT_EQ(render.stats().spritesDrawn, 3);
  EXPECT_EQ(render.stats().spritesCulled, 1);
  EXPECT_EQ(PixelAt(render.surface(), 45, 80), 0x0000FFu);
}

// Equal layer and order: the later object in the hierarchy is drawn on top, however the sprites
// went live; the world is seen through the first live camera in the hierarchy.
TEST(Camera, TiesDrawInHierarchyOrderThroughTheFirstLiveCamera) {
  TempDir dir;
  ASSERT_TRUE(WriteRenderData(dir));
  DataFolder data(dir.str());
  TestWorld world;
  auto& render = world.scene->AddSystem(RenderSystem::CreateHeadless(data, 90, 160));
  GameObject& near = world.scene->CreateObject("Near");
  GameObject& far = world.scene->CreateObject("Far");
  far.transform().SetPosition({100, 0});
  auto& nearCam = near.AddComponent<Camera>();
  nearCam.SetEnabled(false);
  far.AddComponent<Camera>();
  GameObject& group = world.scene->CreateObject("Group");
  std::vector<SpriteRenderer*> sprites;
  const Color colors[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  for (const Color& c : colors) {
    GameObject& o = world.scene->CreateObject("S", &group);
    auto& sr = o.AddComponent<SpriteRenderer>();
    sr.sprite = "Sprites/square";
    sr.size = {2, 2};
    sr.color = c;
    sr.SetEnabled(false);
    sprites.push_back(&sr);
  }
  for (int i : {2, 0, 1}) sprites[static_cast<size_t>(i)]->SetEnabled(true);
  world.Frames(1);
  EXPECT_EQ(render.stats().spritesDrawn, 0);  // the far camera looks elsewhere
  nearCam.SetEnabled(true);
  world.Frames(1);
  EXPECT_EQ(render.stats().spritesDrawn, 3);
  EXPECT_EQ(PixelAt(render.surface(), 45, 80), 0x0000FFu);
  // The last one moved to the front of its siblings: the green one is now last.
  sprites[2]->transform().SetSiblingIndex(0);
  world.Frames(1);
  EXPECT_EQ(PixelAt(render.surface(), 45, 80), 0x00FF00u);
  sprites[1]->gameObject().SetActive(false);
  world.Frames(1);
  EXPECT_EQ(PixelAt(render.surface(), 45, 80), 0xFF0000u);
  EXPECT_EQ(render.worldDrawableCount(), 2u);
}

}  // namespace
}  // namespace upward::test

namespace upward::test {
namespace {

// A frame whose picture would not change is not drawn again; any change to what is drawn, and a
// window uncovered, draws the next frame.
TEST(RenderSystem, DrawsAgainOnlyWhatWouldLookDifferent) {
  TempDir dir;
  ASSERT_TRUE(WriteRenderData(dir));
  DataFolder data(dir.str());
  TestWorld world;
  auto& render = world.scene->AddSystem(RenderSystem::CreateHeadless(data, 90, 160));
  world.scene->CreateObject("Camera").AddComponent<Camera>();
  GameObject& o = world.scene->CreateObject("Square");
  auto& sr = o.AddComponent<SpriteRenderer>();
  sr.sprite = "Sprites/square";
  sr.size = {2, 2};
  world.Frames(3);
  const std::uint64_t before = render.framesKept();
  world.Frames(5);
  EXPECT_EQ(render.framesKept(), before + 5) << "a still picture";

  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"moved",
       [&] {
         o.transform().SetPosition({0.5f, 0});
       }},
      {"tinted",
       [&] {
         sr.color = {1, 0, 0, 1};
       }},
      {"hidden", [&] { o.SetActive(false); }},
      {"shown again", [&] { o.SetActive(true); }},
      {"uncovered",
       [&] {
         SDL_Event e{};
         e.type = SDL_WINDOWEVENT;
         e.window.event = SDL_WINDOWEVENT_EXPOSED;
         SDL_PushEvent(&e);
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.apply();
    const std::uint64_t kept = render.framesKept();
    world.Frames(1);
    EXPECT_EQ(render.framesKept(), kept) << "drawn";
    world.Frames(2);
    EXPECT_EQ(render.framesKept(), kept + 2) << "then still again";
  }
  // What a kept frame leaves on the surface is the picture it would have drawn: the red square.
  SDL_Surface* s = render.surface();
  EXPECT_EQ(PixelAt(s, 45 + 5, 80), 0xFF0000u);
}

// Where only part of a frame changed, only that part is drawn again, and the picture is the one a
// whole redraw gives: a sprite that moves, one that turns, one tinted, over a large background.
TEST(RenderSystem, APartlyDrawnFrameIsThePictureAWholeDrawGives) {
  TempDir dir;
  ASSERT_TRUE(WriteRenderData(dir));
  DataFolder data(dir.str());
  TestWorld world;
  auto& render = world.scene->AddSystem(RenderSystem::CreateHeadless(data, 180, 320));
  world.scene->CreateObject("Camera").AddComponent<Camera>();
  auto add = [&](Vec2 at, Vec2 size, Color color) -> GameObject& {
    GameObject& o = world.scene->CreateObject("Sprite");
    o.transform().SetPosition(at);
    auto& sr = o.AddComponent<SpriteRenderer>();
    sr.sprite = "Sprites/square";
    sr.size = size;
    sr.color = color;
    return o;
  };
  add({0, 0}, {3, 4}, {0.2f, 0.3f, 0.6f, 1});
  GameObject& mover = add({-1, -1.5f}, {0.6f, 0.6f}, {1, 1, 0, 1});
  GameObject& rope = add({0.5f, 1}, {0.1f, 4}, {1, 1, 1, 0.8f});
  GameObject& tinted = add({1, 1.5f}, {0.8f, 0.8f}, {1, 0, 0, 1});
  world.Frames(2);
  SDL_Surface* s = render.surface();
  const size_t bytes = static_cast<size_t>(s->pitch) * static_cast<size_t>(s->h);
  std::vector<unsigned char> partly(bytes);
  for (int i = 1; i <= 6; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    mover.transform().SetPosition({-1.0f + 0.13f * static_cast<float>(i), -1.5f});
    rope.transform().SetRotation(3.0f * static_cast<float>(i));
    tinted.GetComponent<SpriteRenderer>()->color = {1, 0.1f * static_cast<float>(i), 0, 1};
    const std::uint64_t before = render.framesPartlyDrawn();
    world.Frames(1);
    EXPECT_EQ(render.framesPartlyDrawn(), before + 1);
    std::memcpy(partly.data(), s->pixels, bytes);
    render.SubmitFrame();
    EXPECT_EQ(std::memcmp(partly.data(), s->pixels, bytes), 0) << "the same picture";
  }
}

}  // namespace
}  // namespace upward::test
