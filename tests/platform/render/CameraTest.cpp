#include <gtest/gtest.h>

#include <SDL.h>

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
  Viewport expected;
};

// A sprite exactly the size of the view: the view shows it whole, bars stay black, never stretched.
TEST(Camera, KeepsTheWholePortraitViewInAnyScreenShape) {
  TempDir dir;
  ASSERT_TRUE(WriteRenderData(dir));
  DataFolder data(dir.str());
  const ScreenCase cases[] = {
      {540, 960, {0, 0, 540, 960}},
      {1920, 1080, {656, 0, 608, 1080}},
      {1080, 2400, {0, 240, 1080, 1920}},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    TestWorld world;
    auto& render = world.scene->AddSystem(RenderSystem::CreateHeadless(data, c.w, c.h));
    GameObject& camObject = world.scene->CreateObject("Camera");
    auto& cam = camObject.AddComponent<Camera>();
    cam.orthographicSize = 8.0f;
    cam.backgroundColor = {1, 0, 0, 1};
    camObject.transform().SetPosition({3, 4});
    GameObject& full = world.scene->CreateObject("Full");
    full.transform().SetPosition({3, 4});
    auto& sr = full.AddComponent<SpriteRenderer>();
    sr.sprite = "Sprites/square";
    sr.size = {16.0f * 9.0f / 16.0f, 16.0f};
    world.Frames(2);

    const CameraView& v = render.cameraView();
    EXPECT_EQ(v.viewport, c.expected);
    EXPECT_NEAR(v.pixelsPerUnit, c.expected.h / 16.0f, 1e-3f);
    EXPECT_NEAR(static_cast<float>(v.viewport.w) / static_cast<float>(v.viewport.h), 9.0f / 16.0f,
                0.002f);
    // The view's corners land on the viewport's corners.
    const Vec2 topLeft = v.WorldToScreen({3 - v.halfWidth, 4 + v.halfHeight});
    EXPECT_NEAR(topLeft.x, static_cast<float>(c.expected.x), 0.6f);
    EXPECT_NEAR(topLeft.y, static_cast<float>(c.expected.y), 0.01f);

    SDL_Surface* s = render.surface();
    const Viewport& e = c.expected;
    EXPECT_EQ(PixelAt(s, e.x + e.w / 2, e.y + e.h / 2), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(s, e.x + 2, e.y + 2), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(s, e.x + e.w - 3, e.y + e.h - 3), 0xFFFFFFu);
    if (e.x > 0) {
      EXPECT_EQ(PixelAt(s, e.x - 2, c.h / 2), 0u);
      EXPECT_EQ(PixelAt(s, e.x + e.w + 1, c.h / 2), 0u);
    }
    if (e.y > 0) {
      EXPECT_EQ(PixelAt(s, c.w / 2, e.y - 2), 0u);
      EXPECT_EQ(PixelAt(s, c.w / 2, e.y + e.h + 1), 0u);
    }
    // A pointer at the viewport's centre points at the camera's position.
    const Vec2 w = v.ScreenToWorld(
        {static_cast<float>(e.x + e.w / 2.0), static_cast<float>(c.h - e.y - e.h / 2.0)}, c.h);
    EXPECT_NEAR(w.x, 3.0f, 1e-3f);
    EXPECT_NEAR(w.y, 4.0f, 1e-3f);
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
