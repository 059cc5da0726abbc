#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/DataFolder.h"
#include "platform/GameObject.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderTestData.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UISystem.h"

namespace upward::test {
namespace {

struct DrawnScene {
  TempDir dir;
  std::unique_ptr<DataFolder> data;
  TestWorld world;
  RenderSystem* render = nullptr;
  GameObject* canvasObject = nullptr;

  DrawnScene(int w, int h) {
    EXPECT_TRUE(WriteRenderData(dir));
    data = std::make_unique<DataFolder>(dir.str());
    render = &world.scene->AddSystem(RenderSystem::CreateHeadless(*data, w, h));
    // The interface lays its canvases out and hands the renderer their images and labels.
    world.scene->AddSystem(std::make_unique<UISystem>());
    canvasObject = &world.scene->CreateObject("Canvas");
    canvasObject->AddComponent<Canvas>();
  }
  SpriteRenderer& Sprite(const char* name, const char* sprite, Vec2 pos, Vec2 size) {
    GameObject& o = world.scene->CreateObject(name);
    o.transform().SetPosition(pos);
    auto& sr = o.AddComponent<SpriteRenderer>();
    sr.sprite = sprite;
    sr.size = size;
    return sr;
  }
  GameObject& UI(const char* name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pos, Vec2 size,
                 GameObject* parent = nullptr) {
    GameObject& o = world.scene->CreateObject(name, parent != nullptr ? parent : canvasObject);
    auto& rt = o.AddComponent<RectTransform>();
    rt.anchorMin = anchorMin;
    rt.anchorMax = anchorMax;
    rt.anchoredPosition = pos;
    rt.sizeDelta = size;
    return o;
  }
};

TEST(RenderSystem, AnUnchangedLabelIsNotRasterisedAgain) {
  DrawnScene s(270, 480);
  std::vector<Text*> labels;
  for (int i = 0; i < 5; ++i) {
    GameObject& o = s.UI("Label", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, i * 100.0f}, {800, 100});
    labels.push_back(&o.AddComponent<Text>());
    labels.back()->SetText("Score " + std::to_string(i));
  }
  s.world.Frames(1);
  const auto first = s.render->stats().textRasterizations;
  EXPECT_EQ(first, 5u);
  s.world.Frames(10);
  EXPECT_EQ(s.render->stats().textRasterizations, first);
  EXPECT_EQ(s.render->stats().labelsDrawn, 5);
  labels[2]->SetText("Score 2");  // the same text again
  s.world.Frames(1);
  EXPECT_EQ(s.render->stats().textRasterizations, first);
  labels[2]->SetText("Score 20");
  labels[3]->color = {1, 0, 0, 1};
  s.world.Frames(1);
  EXPECT_EQ(s.render->stats().textRasterizations, first + 2);
  // A new screen size rasterises at the new pixel size, once.
  ASSERT_TRUE(s.render->ResizeHeadless(540, 960));
  s.world.Frames(3);
  EXPECT_EQ(s.render->stats().textRasterizations, first + 7);
}

TEST(RenderSystem, SpritesAreRasterisedForTheirPixelSizeAndAgainAfterAResize) {
  DrawnScene s(270, 480);
  s.world.scene->CreateObject("Camera").AddComponent<Camera>();
  SpriteRenderer& sr = s.Sprite("Disc", "Sprites/disc", {0, 0}, {2, 2});
  s.world.Frames(3);
  const auto raster = s.render->sprites().rasterCount();
  EXPECT_EQ(raster, 1u);  // 2 units at 48 px per unit: one 96-pixel texture, kept
  ASSERT_TRUE(s.render->ResizeHeadless(540, 960));
  s.world.Frames(3);
  EXPECT_EQ(s.render->sprites().rasterCount(), raster + 1);
  // While the size keeps changing, the nearest texture is drawn scaled; a settled size is made.
  for (int i = 0; i < 5; ++i) {
    sr.transform().SetLocalScale(
        {1.0f + 0.1f * static_cast<float>(i), 1.0f + 0.1f * static_cast<float>(i)});
    s.world.Frames(1);
  }
  EXPECT_EQ(s.render->sprites().rasterCount(), raster + 1);
  s.world.Frames(2);
  EXPECT_EQ(s.render->sprites().rasterCount(), raster + 2);
}

TEST(RenderSystem, AMissingSpriteDrawsNothingAndTheRestStillDraws) {
  DrawnScene s(90, 160);
  s.world.scene->CreateObject("Camera").AddComponent<Camera>();
  s.Sprite("Missing", "Sprites/none", {0, 0}, {1, 1});
  s.Sprite("Here", "Sprites/square", {0, 0}, {1, 1});
  s.world.Frames(1);
  EXPECT_EQ(s.render->stats().spritesDrawn, 1);
}

// The small reference scene: sky, sprites (tinted, flipped, rotated, a sheet frame), a burst, a
// nine-sliced panel, a label with a coloured run, a button.
void BuildReferenceScene(DrawnScene& s) {
  GameObject& cam = s.world.scene->CreateObject("Camera");
  cam.AddComponent<Camera>().backgroundColor = {0.13f, 0.16f, 0.25f, 1};
  s.Sprite("Ground", "Sprites/square", {0, -4.5f}, {5.625f, 1}).color = {0.3f, 0.6f, 0.3f, 1};
  s.Sprite("Sun", "Sprites/disc", {1.6f, 3.5f}, {1.5f, 1.5f});
  s.Sprite("Arrow", "Sprites/arrow", {-1.2f, 1.0f}, {2, 1}).flipX = true;
  SpriteRenderer& tilted = s.Sprite("Tilted", "Sprites/square", {1.0f, -1.5f}, {1, 1});
  tilted.transform().SetRotation(30);
  tilted.color = {1, 0.5f, 0, 0.8f};
  SpriteRenderer& cell = s.Sprite("Cell", "Sprites/arrow", {-1.5f, -2.5f}, {1, 1});
  cell.sheetColumns = 2;
  cell.frame = 1;  // the blue half
  GameObject& burst = s.world.scene->CreateObject("Burst");
  burst.SetActive(false);
  burst.transform().SetPosition({0, 2});
  auto& ps = burst.AddComponent<ParticleSystem>();
  ps.burstCount = 12;
  ps.speedMin = ps.speedMax = 2.0f;
  ps.lifetimeMin = ps.lifetimeMax = 2.0f;
  ps.startSize = ps.endSize = 0.2f;
  ps.startColor = ps.endColor = {1, 1, 1, 1};
  ps.angleMin = 0;
  ps.angleMax = 330;
  burst.SetActive(true);

  GameObject& panel = s.UI("Panel", {0, 0}, {1, 0}, {0, 300}, {-100, 400});
  auto& img = panel.AddComponent<Image>();
  img.sprite = "Sprites/panel";
  img.border = {10, 10, 10, 10};
  GameObject& label = s.UI("Label", {0, 0}, {1, 1}, {0, 0}, {-40, -40}, &panel);
  auto& text = label.AddComponent<Text>();
  text.fontSize = 90;
  text.alignment = TextAnchor::MiddleCenter;
  text.SetText("Best <color=#FFD700FF>42</color>\n<b>Stage</b> 7");
  GameObject& button = s.UI("Play", {0.5f, 1}, {0.5f, 1}, {0, -300}, {400, 200});
  button.AddComponent<Image>().color = {0.2f, 0.7f, 1, 1};
  // Interactable and not held, so the interface leaves its image's tint as it is.
  button.AddComponent<Button>();
}

double CompareImages(SDL_Surface* a, SDL_Surface* b, double* outlierShare) {
  SDL_Surface* ca = SDL_ConvertSurfaceFormat(a, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_Surface* cb = SDL_ConvertSurfaceFormat(b, SDL_PIXELFORMAT_ARGB8888, 0);
  double sum = 0;
  long outliers = 0;
  const long n = static_cast<long>(ca->w) * ca->h;
  for (int y = 0; y < ca->h; ++y)
    for (int x = 0; x < ca->w; ++x) {
      const Uint32 pa = static_cast<const Uint32*>(ca->pixels)[y * ca->pitch / 4 + x];
      const Uint32 pb = static_cast<const Uint32*>(cb->pixels)[y * cb->pitch / 4 + x];
      int worst = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const int d = std::abs(static_cast<int>((pa >> shift) & 0xFF) -
                               static_cast<int>((pb >> shift) & 0xFF));
        sum += d;
        worst = std::max(worst, d);
      }
      if (worst > 40) ++outliers;
    }
  SDL_FreeSurface(ca);
  SDL_FreeSurface(cb);
  *outlierShare = static_cast<double>(outliers) / static_cast<double>(n);
  return sum / (3.0 * static_cast<double>(n));
}

TEST(RenderSystem, TheReferenceSceneMatchesItsPicture) {
  DrawnScene s(180, 320);
  BuildReferenceScene(s);
  s.world.Frames(4);
  TempDir out;
  const std::string shot = (out.path() / "scene.png").string();
  ASSERT_TRUE(s.render->Screenshot(shot));
  const std::string reference =
      std::string(UPWARD_TEST_SOURCE_DIR) + "/platform/render/reference_scene.png";
  if (const char* update = std::getenv("UPWARD_UPDATE_REFERENCE");
      update != nullptr && *update == '1') {
    std::filesystem::copy_file(shot, reference, std::filesystem::copy_options::overwrite_existing);
  }
  SDL_Surface* want = IMG_Load(reference.c_str());
  ASSERT_NE(want, nullptr)
      << "no reference picture: run once with UPWARD_UPDATE_REFERENCE=1 and review it";
  SDL_Surface* got = IMG_Load(shot.c_str());
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(got->w, want->w);
  ASSERT_EQ(got->h, want->h);
  double outliers = 0;
  const double mean = CompareImages(got, want, &outliers);
  EXPECT_LT(mean, 2.0);
  EXPECT_LT(outliers, 0.01);
  SDL_FreeSurface(want);
  SDL_FreeSurface(got);
}

Uint32 Rgb(SDL_Surface* s, int x, int y) {
  return static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x] & 0x00FFFFFFu;
}

// A nine-sliced picture is one piece at whole pixels: at canvas scales that put its borders
// between pixels, no line of the sky shows through it where its pieces meet.
TEST(Image, ANineSlicedPictureHasNoSeamAtAnyScale) {
  struct Case {
    int w, h;
    Vec2 pos, size;
  };
  const Case cases[] = {
      {405, 720, {13.3f, 7.7f}, {611.4f, 333.3f}},    // scale 0.375
      {607, 1080, {-21.6f, 3.1f}, {587.9f, 201.7f}},  // about 0.562
      {720, 1280, {5.5f, -9.25f}, {421.3f, 157.9f}},  // 0.667
      {540, 960, {0, 0}, {600, 200}},                 // 0.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    DrawnScene s(c.w, c.h);
    GameObject& panel = s.UI("Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, c.pos, c.size);
    auto& img = panel.AddComponent<Image>();
    img.sprite = "Sprites/panel";
    img.border = {10, 10, 10, 10};
    s.world.Frames(2);
    SDL_Surface* shot = s.render->surface();
    const UIRect r = panel.GetComponent<RectTransform>()->laidOutScreenRect;
    // Inside the rectangle, a pixel in from its edges: nothing as dark as the black sky, which
    // a seam between pieces would show (the panel's darkest colour is #203040).
    const int x0 = static_cast<int>(std::ceil(r.x)) + 1;
    const int x1 = static_cast<int>(std::floor(r.x + r.width)) - 1;
    const int y0 = c.h - static_cast<int>(std::floor(r.y + r.height)) + 1;
    const int y1 = c.h - static_cast<int>(std::ceil(r.y)) - 1;
    ASSERT_LT(x0, x1);
    ASSERT_LT(y0, y1);
    int seams = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (((Rgb(shot, x, y) >> 16) & 0xFF) < 0x18 && seams++ < 3)
          ADD_FAILURE() << "sky at " << x << "," << y;
    EXPECT_EQ(seams, 0);
  }
}

// A mirrored sprite sheet shows the same cell, mirrored: the sheet's texture is mirrored as a
// whole, so its cells are found from the mirrored edge.
TEST(RenderSystem, AMirroredSheetShowsItsOwnCell) {
  struct Case {
    bool flipX;
    int frame;
    Uint32 colour;  // the cell's colour, red on the left of the sheet and blue on the right
  };
  const Case cases[] = {
      {false, 0, 0xFF0000u}, {false, 1, 0x0000FFu}, {true, 0, 0xFF0000u}, {true, 1, 0x0000FFu}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.flipX ? "mirrored" : "as drawn") + ", cell " +
                 std::to_string(c.frame));
    DrawnScene s(90, 160);
    s.world.scene->CreateObject("Camera").AddComponent<Camera>();
    SpriteRenderer& cell = s.Sprite("Cell", "Sprites/arrow", {0, 0}, {2, 2});
    cell.sheetColumns = 2;
    cell.frame = c.frame;
    cell.flipX = c.flipX;
    s.world.Frames(2);
    EXPECT_EQ(Rgb(s.render->surface(), 45, 80), c.colour);
  }
}

// Mirrored, stretched and nine-sliced pictures draw pixel for pixel, so the changed part of a
// frame can cut them and still be drawn alone: a sprite moving across each of them, each frame
// partly drawn and the same picture as a whole redraw.
TEST(RenderSystem, APartlyDrawnFrameMayCutMirroredStretchedAndSlicedPictures) {
  DrawnScene s(405, 720);
  s.world.scene->CreateObject("Camera").AddComponent<Camera>().backgroundColor = {0.1f, 0.1f, 0.2f,
                                                                                  1};
  // Large enough that taking either whole into the changed part would make it most of the screen.
  s.Sprite("Mirrored", "Sprites/arrow", {0, 1.5f}, {5.6f, 2.8f}).flipX = true;
  s.Sprite("Stretched", "Sprites/disc", {0, -1}, {5, 1}).color = {0.5f, 1, 0.5f, 1};
  GameObject& panel = s.UI("Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {7.3f, -300.6f}, {900.2f, 400.7f});
  auto& img = panel.AddComponent<Image>();
  img.sprite = "Sprites/panel";
  img.border = {10, 10, 10, 10};
  SpriteRenderer& mover = s.Sprite("Mover", "Sprites/disc", {-2, 1.5f}, {0.4f, 0.4f});
  s.world.Frames(2);
  SDL_Surface* shot = s.render->surface();
  const size_t bytes = static_cast<size_t>(shot->pitch) * static_cast<size_t>(shot->h);
  std::vector<unsigned char> partly(bytes);
  for (int i = 1; i <= 8; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    // Over the mirrored sprite first, then down over the panel.
    const Vec2 at = i <= 4 ? Vec2{-2.0f + 0.9f * static_cast<float>(i), 1.5f}
                           : Vec2{1.6f, 1.5f - 0.9f * static_cast<float>(i - 3)};
    mover.transform().SetPosition(at);
    const std::uint64_t before = s.render->framesPartlyDrawn();
    s.world.Frames(1);
    EXPECT_EQ(s.render->framesPartlyDrawn(), before + 1);
    std::memcpy(partly.data(), shot->pixels, bytes);
    s.render->SubmitFrame();
    EXPECT_EQ(std::memcmp(partly.data(), shot->pixels, bytes), 0) << "the same picture";
  }
}

TEST(RenderSystem, ScreenshotToAnUnwritablePathFailsCleanly) {
  DrawnScene s(36, 64);
  s.world.Frames(1);
  EXPECT_FALSE(s.render->Screenshot("/nonexistent-folder/x/y.png"));
}

}  // namespace
}  // namespace upward::test
