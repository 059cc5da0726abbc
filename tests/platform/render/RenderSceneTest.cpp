#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>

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

TEST(RenderSystem, ScreenshotToAnUnwritablePathFailsCleanly) {
  DrawnScene s(36, 64);
  s.world.Frames(1);
  EXPECT_FALSE(s.render->Screenshot("/nonexistent-folder/x/y.png"));
}

}  // namespace
}  // namespace upward::test
