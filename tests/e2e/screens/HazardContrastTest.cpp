// The warnings stand out: the turret, its laser sight through the whole of its pulse, the shots of
// turrets and cannons, and the "off" look of gates and switching bars, drawn by the real game over
// each of the five characters' backgrounds at places all over the play area, have along their
// whole length a drawn pixel of at least 3:1 contrast (the WCAG ratio of relative luminances)
// against the background pixel it lies over. The turret is the game's turret template, the one
// the stages' turrets are made after; the gate is the first one in the stages of the data folder.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "hazards/Bullet.h"
#include "hazards/GravBullet.h"
#include "hazards/SwitchLook.h"
#include "hazards/TurnCollide.h"
#include "hazards/Turret.h"
#include "platform/Template.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "world/BackgroundController.h"
#include "world/StageController.h"

namespace upward::test {
namespace {

// A drawn frame as 8-bit RGBA, row by row from the top.
struct Frame {
  int w = 0;
  int h = 0;
  std::vector<std::uint8_t> rgba;
  const std::uint8_t* At(int x, int y) const {
    return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
  }
};

Frame Grab(RenderSystem& render) {
  Frame f;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(render.surface(), SDL_PIXELFORMAT_RGBA32, 0);
  if (s == nullptr) return f;
  f.w = s->w;
  f.h = s->h;
  f.rgba.resize(static_cast<size_t>(f.w) * static_cast<size_t>(f.h) * 4);
  for (int y = 0; y < f.h; ++y)
    std::copy_n(static_cast<const std::uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                static_cast<size_t>(f.w) * 4, &f.rgba[static_cast<size_t>(y * f.w) * 4]);
  SDL_FreeSurface(s);
  return f;
}

// Relative luminance of an sRGB colour (WCAG 2).
double Luminance(const std::uint8_t* p) {
  auto channel = [](std::uint8_t v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(p[0]) + 0.7152 * channel(p[1]) + 0.0722 * channel(p[2]);
}

double Contrast(const std::uint8_t* a, const std::uint8_t* b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How well a piece stands out where it was drawn: along the longer side of what it changed in
// the picture, every slice across it (but the two pixels at each end, which anti-aliasing
// leaves faint) holds a pixel of this contrast or more against the background there. The weakest
// slice's best pixel is the answer; 0 when the piece changed nothing.
struct Standing {
  double weakest = 0.0;
  int slices = 0;
};

Standing Measure(const Frame& background, const Frame& drawn, SDL_Rect box) {
  const int x0 = std::max(0, box.x), y0 = std::max(0, box.y);
  const int x1 = std::min(drawn.w, box.x + box.w), y1 = std::min(drawn.h, box.y + box.h);
  int cx0 = x1, cx1 = x0 - 1, cy0 = y1, cy1 = y0 - 1;
  auto changed = [&](int x, int y) {
    const std::uint8_t* a = background.At(x, y);
    const std::uint8_t* b = drawn.At(x, y);
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 3;
  };
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (changed(x, y)) {
        cx0 = std::min(cx0, x), cx1 = std::max(cx1, x);
        cy0 = std::min(cy0, y), cy1 = std::max(cy1, y);
      }
  Standing s;
  if (cx1 < cx0) return s;
  const bool columns = cx1 - cx0 >= cy1 - cy0;
  const int from = (columns ? cx0 : cy0) + 2, to = (columns ? cx1 : cy1) - 2;
  s.weakest = 1e9;
  for (int i = from; i <= to; ++i) {
    double best = 1.0;
    for (int j = columns ? cy0 : cx0; j <= (columns ? cy1 : cx1); ++j) {
      const int x = columns ? i : j, y = columns ? j : i;
      if (changed(x, y)) best = std::max(best, Contrast(drawn.At(x, y), background.At(x, y)));
    }
    s.weakest = std::min(s.weakest, best);
    ++s.slices;
  }
  if (s.slices == 0) s.weakest = 0.0;
  return s;
}

// The screen pixels every live picture under an object covers, a pixel wider each way.
SDL_Rect ScreenBox(GameObject& o, const CameraView& view) {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  std::vector<SpriteRenderer*> sprites;
  o.GetComponentsInChildren<SpriteRenderer>(sprites);
  for (const SpriteRenderer* s : sprites) {
    if (!s->isActiveAndEnabled()) continue;
    for (float u : {0.0f, 1.0f})
      for (float v : {0.0f, 1.0f}) {
        const Vec2 p = view.WorldToScreen(s->transform().TransformPoint(
            {(u - s->pivot.x) * s->size.x, (v - s->pivot.y) * s->size.y}));
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
      }
  }
  if (x1 < x0) return {0, 0, 0, 0};
  const int ix = static_cast<int>(std::floor(x0)) - 1, iy = static_cast<int>(std::floor(y0)) - 1;
  return {ix, iy, static_cast<int>(std::ceil(x1)) + 1 - ix, static_cast<int>(std::ceil(y1)) + 1 - iy};
}

// The first object of the stages in the data folder whose picture shows this sprite as its
// first frame (its "off" look), copied out of its stage.
GameObject* FromStages(GameRun& run, const std::string& offSprite, GameObject* parent) {
  StageController& stages = *run.game().GetStageSystem();
  for (int i = 0; i < StageController::MAX_STAGE; ++i) {
    const Template* t = stages.preStage[static_cast<size_t>(i)];
    if (t == nullptr) continue;
    GameObject* copy = run.app().templates().Instantiate(*t, run.scene(), parent, nullptr);
    if (copy == nullptr) continue;
    GameObject* found = nullptr;
    for (Transform* child : copy->transform().children()) {
      const SpriteRenderer* s = child->gameObject().GetComponent<SpriteRenderer>();
      if (found == nullptr && s != nullptr && !s->frames.empty() && s->frames.front() == offSprite)
        found = &child->gameObject();
      else
        child->gameObject().SetActive(false);
    }
    if (found != nullptr) return found;
    run.scene().Destroy(*copy);
  }
  return nullptr;
}

// Keeps an object's picture at its "off" frame: whatever switches it is stopped.
void HoldOff(GameObject& o) {
  if (auto* a = o.GetComponent<Animator>()) a->SetEnabled(false);
  if (auto* l = o.GetComponent<SwitchLook>()) l->SetEnabled(false);
  if (auto* t = o.GetComponent<TurnCollide>()) t->SetEnabled(false);
  o.GetComponent<SpriteRenderer>()->SetFrame(0);
}

struct Piece {
  std::string name;
  GameObject* object;
  // The picture's own renderers to draw: the rest under object stays hidden.
  std::vector<SpriteRenderer*> shown;
  // Frames to look at it over, one every `step`: an animated look is taken at its weakest.
  int frames = 1;
  int step = 1;
};

constexpr double REQUIRED = 3.0;

class HazardContrastTest : public testing::TestWithParam<int> {};

TEST_P(HazardContrastTest, EveryWarningStandsOutEverywhereOnTheBackground) {
  const int skin = GetParam();
  std::vector<PrefSetting> prefs = {PrefSetting{"CharacterDefault", std::to_string(skin), true, skin}};
  for (const char* key : {"c1", "c2", "c3", "c4"}) prefs.push_back(PrefSetting{key, "1", true, 1});
  GameRun run("", "en_GB", prefs, "", [](GameConfig& c) { c.draw = true; });
  ASSERT_TRUE(run.StartUp());
  ASSERT_TRUE(run.Press("PlayButton"));
  run.Frames(5);
  RenderSystem* render = run.scene().GetSystem<RenderSystem>();
  ASSERT_TRUE(render != nullptr && render->surface() != nullptr);

  // Only the character's background stays in the world.
  BackgroundController& backgrounds = *run.game().backgroundControl;
  GameObject* background = backgrounds.background[static_cast<size_t>(skin)].Get();
  ASSERT_TRUE(background != nullptr && background->activeInHierarchy());
  for (Transform* child : background->parentObject()->transform().children())
    if (&child->gameObject() != background) child->gameObject().SetActive(false);
  for (const char* path : {"/Scene/Game/Obstacles", "/Scene/Game/Characters", "/Scene/Game/Particles"})
    if (GameObject* o = run.scene().FindObject(path)) o->SetActive(false);

  // The hazards, each on its own holder in the world.
  GameObject& holder = run.scene().CreateObject("(Contrast)", run.scene().FindObject("/Scene/Game"));
  std::string error;
  TemplateLibrary& templates = run.app().templates();
  GameObject* turret = templates.Instantiate("Prefabs/Property/Turret", run.scene(), &holder, &error);
  ASSERT_NE(turret, nullptr) << error;
  run.Frames(1);
  turret->GetComponent<Turret>()->SetEnabled(false);  // it aims and never fires
  GameObject* laser = turret->Find("Laser");
  ASSERT_NE(laser, nullptr);
  laser->SetActive(true);
  GameObject* shot = templates.Instantiate("Prefabs/Property/Bullet", run.scene(), &holder, &error);
  ASSERT_NE(shot, nullptr) << error;
  shot->GetComponent<Bullet>()->SetEnabled(false);
  GameObject* lob = templates.Instantiate("Prefabs/Property/GravBullet", run.scene(), &holder, &error);
  ASSERT_NE(lob, nullptr) << error;
  lob->GetComponent<GravBullet>()->SetEnabled(false);
  lob->GetComponent<Rigidbody2D>()->SetEnabled(false);
  GameObject* bar = templates.Instantiate("Prefabs/Property/SwitchCollider", run.scene(), &holder, &error);
  ASSERT_NE(bar, nullptr) << error;
  HoldOff(*bar);
  GameObject* gate = FromStages(run, "Sprites/Stages/GateOff", &holder);
  ASSERT_NE(gate, nullptr) << "a gate in the stages";
  HoldOff(*gate);

  auto renderers = [](GameObject* o, const char* child) {
    std::vector<SpriteRenderer*> out;
    GameObject* at = child != nullptr ? o->Find(child) : o;
    if (at != nullptr) at->GetComponentsInChildren<SpriteRenderer>(out, true);
    return out;
  };
  std::vector<SpriteRenderer*> body = renderers(turret, "Base");
  for (SpriteRenderer* r : renderers(turret, "Barrel")) body.push_back(r);
  // The sight's pulse, looked at every other frame through a whole loop.
  const Piece pieces[] = {
      {"the turret", turret, body},
      {"the laser sight", turret, renderers(turret, "Laser"), 31, 2},
      {"a turret's shot", shot, renderers(shot, nullptr)},
      {"a cannon's shot", lob, renderers(lob, nullptr)},
      {"an off switching bar", bar, renderers(bar, nullptr)},
      {"an off gate", gate, renderers(gate, nullptr)},
  };
  std::vector<SpriteRenderer*> all;
  holder.GetComponentsInChildren<SpriteRenderer>(all, true);
  auto showOnly = [&](const std::vector<SpriteRenderer*>& shown) {
    for (SpriteRenderer* r : all)
      r->SetEnabled(std::find(shown.begin(), shown.end(), r) != shown.end());
  };

  showOnly({});
  run.Frames(2);
  const Frame bare = Grab(*render);
  ASSERT_GT(bare.w, 0);

  // Places all over the play area, from the foot of the climb to the finish line.
  Camera* camera = run.scene().FindComponents<Camera>().front();
  const Vec2 lo = camera->playAreaMin, hi = camera->playAreaMax;
  int measured = 0;
  for (const Piece& piece : pieces) {
    double weakest = 1e9;
    std::string where;
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 4; ++col) {
        const Vec2 at{lo.x + (hi.x - lo.x) * (0.2f + 0.2f * static_cast<float>(col)),
                      lo.y + 0.8f + (hi.y - lo.y - 1.4f) * static_cast<float>(row) / 7.0f};
        piece.object->transform().SetPosition(at);
        showOnly(piece.shown);
        for (int f = 0; f < piece.frames; ++f) {
          run.Frames(f == 0 ? 1 : piece.step);
          const Standing s = Measure(bare, Grab(*render), ScreenBox(*piece.object, render->cameraView()));
          ASSERT_GT(s.slices, 2) << piece.name << " is drawn at (" << at.x << ", " << at.y << ")";
          if (s.weakest < weakest) {
            weakest = s.weakest;
            where = "(" + std::to_string(at.x) + ", " + std::to_string(at.y) + ") frame " +
                    std::to_string(f);
          }
          ++measured;
        }
      }
    EXPECT_GE(weakest, REQUIRED) << piece.name << " over background " << skin + 1
                                 << ": weakest at " << where;
  }
  // The background did not move meanwhile, so every measure compared with what lay behind.
  showOnly({});
  run.Frames(1);
  EXPECT_EQ(Grab(*render).rgba, bare.rgba) << "the background stayed as it was";
  EXPECT_GT(measured, 100);
}

std::string BackgroundName(const testing::TestParamInfo<int>& p) {
  return "Background" + std::to_string(p.param + 1);
}

INSTANTIATE_TEST_SUITE_P(Backgrounds, HazardContrastTest, testing::Range(0, 5), BackgroundName);

}  // namespace
}  // namespace upward::test
