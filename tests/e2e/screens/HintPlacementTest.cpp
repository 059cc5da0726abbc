// Where the in-game hint ("Tap the screen to climb") shows: on every screen shape, its box covers
// no element of any stage in the data folder at any moment of the stage's motion, nor the
// character waiting at the foot of the climb, nor the HUD's pills and buttons, and it lies on the
// safe area above the banner. The stages are swept through the real game: each one shown with its
// hazards running (turrets too) for the longest period a stage may have, every picture and
// collider of it, and every shot its turrets and cannons fire, taken in every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/StageTest.h"
#include "e2e/GameRun.h"
#include "e2e/screens/ScreenShapes.h"
#include "hazards/GravCannon.h"
#include "hazards/HazardWarmUp.h"
#include "hazards/Turret.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Viewport.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "screens/uiIngame.h"
#include "world/PlayerController.h"
#include "world/SkinController.h"
#include "world/StageController.h"

namespace upward::test {
namespace {

// A world rectangle that grows to take in what it is given.
struct WorldBox {
  Vec2 min{1e9f, 1e9f};
  Vec2 max{-1e9f, -1e9f};
  bool empty() const { return max.x < min.x || max.y < min.y; }
  void Add(Vec2 p) {
    min = {std::min(min.x, p.x), std::min(min.y, p.y)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y)};
  }
  void Add(const WorldBox& b) {
    if (b.empty()) return;
    Add(b.min);
    Add(b.max);
  }
};

// The world box of a rectangle of an object's own space (centre, size), turned and scaled with it.
WorldBox BoxOf(const Transform& t, Vec2 centre, Vec2 size) {
  WorldBox box;
  for (float sx : {-0.5f, 0.5f})
    for (float sy : {-0.5f, 0.5f}) box.Add(t.TransformPoint({centre.x + sx * size.x, centre.y + sy * size.y}));
  return box;
}

// Each picture and collider under an object, as it is this frame, by component.
void Pieces(GameObject& o, std::vector<std::pair<const Component*, WorldBox>>& out) {
  std::vector<SpriteRenderer*> sprites;
  o.GetComponentsInChildren<SpriteRenderer>(sprites);
  for (const SpriteRenderer* s : sprites) {
    if (!s->isActiveAndEnabled() || s->size.x <= 0.0f || s->size.y <= 0.0f || s->color.a <= 0.0f)
      continue;
    out.emplace_back(s, BoxOf(s->transform(),
                              {(0.5f - s->pivot.x) * s->size.x, (0.5f - s->pivot.y) * s->size.y},
                              s->size));
  }
  std::vector<BoxCollider2D*> colliders;
  o.GetComponentsInChildren<BoxCollider2D>(colliders);
  for (const BoxCollider2D* c : colliders)
    if (c->isActiveAndEnabled()) out.emplace_back(c, BoxOf(c->transform(), c->offset, c->size));
}

// All of an object's pictures and colliders together.
WorldBox DrawnBox(GameObject& o) {
  std::vector<std::pair<const Component*, WorldBox>> pieces;
  Pieces(o, pieces);
  WorldBox box;
  for (const auto& [piece, b] : pieces) box.Add(b);
  return box;
}

// One element of a stage (a child of its root, or the shot a turret or cannon fires) and the
// world it took up: for every piece and frame, the box around where the piece was in that frame
// and the one before, so that what it passed between frames is taken in too.
struct Element {
  std::string name;
  std::vector<WorldBox> places;
  std::map<const Component*, WorldBox> last;

  void Take(GameObject* o) {
    std::vector<std::pair<const Component*, WorldBox>> pieces;
    if (o != nullptr && o->activeInHierarchy()) Pieces(*o, pieces);
    std::map<const Component*, WorldBox> now;
    for (const auto& [piece, box] : pieces) {
      WorldBox place = box;
      if (auto before = last.find(piece); before != last.end()) place.Add(before->second);
      places.push_back(place);
      now[piece] = box;
    }
    // A piece that was hidden starts again where it shows next (a shot is fired anew).
    last = std::move(now);
  }
};

// Shows every stage of the data folder in turn, with its hazards running (turrets as in a run)
// for the longest period a stage may have, and returns where each of its elements went, by
// stage number.
std::map<int, std::vector<Element>> SweepStages() {
  std::map<int, std::vector<Element>> out;
  GameRun run;
  if (!run.StartUp() || !run.Press("PlayButton")) {
    ADD_FAILURE() << "no run";
    return out;
  }
  PlayerController* character = run.game().GetSkinSystem()->Current();
  if (character == nullptr) {
    ADD_FAILURE() << "no character";
    return out;
  }
  // The character is kept out of the sweep: without its collider nothing meets it.
  if (BoxCollider2D* box = character->gameObject().GetComponent<BoxCollider2D>())
    box->SetEnabled(false);
  StageController& stages = *run.game().GetStageSystem();
  const int frames = static_cast<int>(std::ceil(MAX_STAGE_PERIOD * 30.0)) + 1;
  for (int i = 0; i < StageController::MAX_STAGE; ++i) {
    if (stages.preStage[static_cast<size_t>(i)] == nullptr) continue;
    stages.DisableStage();
    stages.SetStageCount(i);
    stages.SpawnStage(false, false);
    GameObject* stage = stages.stage[static_cast<size_t>(i)].Get();
    if (stage == nullptr || !stage->activeInHierarchy()) {
      ADD_FAILURE() << "stage " << i + 1 << " does not show";
      continue;
    }
    SetStageWarmUp(*stage, true);
    std::vector<Element>& elements = out[i + 1];
    std::vector<GameObject*> parts;
    for (Transform* child : stage->transform().children()) {
      parts.push_back(&child->gameObject());
      elements.push_back({child->gameObject().name(), {}, {}});
    }
    std::vector<Turret*> turrets;
    stage->GetComponentsInChildren<Turret>(turrets, true);
    std::vector<GravCannon*> cannons;
    stage->GetComponentsInChildren<GravCannon>(cannons, true);
    const size_t shots = elements.size();
    for (const Turret* t : turrets) elements.push_back({"shot of " + t->gameObject().name(), {}, {}});
    for (const GravCannon* c : cannons)
      elements.push_back({"shot of " + c->gameObject().name(), {}, {}});
    for (int f = 0; f < frames; ++f) {
      run.Frames(1);
      for (size_t p = 0; p < parts.size(); ++p) elements[p].Take(parts[p]);
      size_t at = shots;
      for (const Turret* t : turrets) elements[at++].Take(t->GetBullet());
      for (const GravCannon* c : cannons) elements[at++].Take(c->GetGravBullet());
    }
    SetStageWarmUp(*stage, false);
    if (run.game().isGameEnded) {
      ADD_FAILURE() << "the run ended during the sweep of stage " << i + 1;
      break;
    }
  }
  return out;
}

bool Overlap(const UIRect& a, const UIRect& b) {
  const UIRect both = a.Intersect(b);
  return both.width > 0.0f && both.height > 0.0f;
}

std::string Describe(const UIRect& r) {
  return "[" + std::to_string(r.xMin()) + ", " + std::to_string(r.yMin()) + " .. " +
         std::to_string(r.xMax()) + ", " + std::to_string(r.yMax()) + "]";
}

// The screen rectangle of an interface object, pixels from the bottom-left.
UIRect ScreenRectOf(GameObject* o) {
  const RectTransform* rt = o != nullptr ? o->GetComponent<RectTransform>() : nullptr;
  return rt != nullptr ? rt->laidOutScreenRect : UIRect{};
}

TEST(HintPlacementTest, TheHintCoversNoStageElementOnAnyShape) {
  const std::map<int, std::vector<Element>> stages = SweepStages();
  ASSERT_EQ(stages.size(), static_cast<size_t>(StageController::MAX_STAGE))
      << "every stage of the data folder";

  for (const ScreenSize& shape : SHAPES) {
    const SafeArea safeArea = shape.safeArea();
    const std::string name = std::to_string(shape.w) + "x" + std::to_string(shape.h) +
                             (shape.insets[0] + shape.insets[1] + shape.insets[2] + shape.insets[3] > 0
                                  ? " with insets"
                                  : "");
    SCOPED_TRACE(name);
    GameRun run([&](GameConfig& c) {
      c.screenWidth = shape.w;
      c.screenHeight = shape.h;
      c.safeArea = safeArea;
    });
    ASSERT_TRUE(run.StartUp());
    ASSERT_TRUE(run.Press("PlayButton"));
    ASSERT_TRUE(run.RunUntil([&] { return run.game().isGameStarted; }, 5.0));
    uiIngame& hud = *run.ui().GetUIInGame();
    ASSERT_TRUE(hud.tutorial && hud.tutorialText);
    // Untouched, the hint shows when its first window ends, 1.5 s into the run.
    ASSERT_TRUE(run.RunUntil([&] { return hud.tutorial->activeInHierarchy(); }, 1.6));
    EXPECT_TRUE(hud.tutorialText->activeInHierarchy());
    run.Frames(1);
    UIRect hint = ScreenRectOf(hud.tutorial.Get());
    const UIRect text = ScreenRectOf(hud.tutorialText.Get());
    {
      const float x0 = std::min(hint.xMin(), text.xMin()), y0 = std::min(hint.yMin(), text.yMin());
      hint = {x0, y0, std::max(hint.xMax(), text.xMax()) - x0, std::max(hint.yMax(), text.yMax()) - y0};
    }
    ASSERT_GT(hint.width, 0.0f);
    ASSERT_GT(hint.height, 0.0f);
    // A slim line over the play column: the camera keeps the play area clear of it, so a tall
    // hint would shrink the whole world. On a landscape screen it stands beside the column, over
    // scenery, and takes none of the world's height.
    const ScreenShape screen = ShapeScreen(shape.w, shape.h, safeArea);
    const bool overColumn = hint.xMax() > static_cast<float>(screen.column.x) &&
                            hint.xMin() < static_cast<float>(screen.column.x + screen.column.w);
    if (overColumn)
      EXPECT_LE(hint.height, 0.04f * static_cast<float>(screen.safe.h)) << Describe(hint);
    else
      EXPECT_TRUE(screen.wide) << "beside the column of a portrait screen " << Describe(hint);

    // On the safe area, above the banner.
    const UIRect safe{static_cast<float>(screen.safe.x),
                      static_cast<float>(shape.h - screen.safe.y - screen.safe.h),
                      static_cast<float>(screen.safe.w), static_cast<float>(screen.safe.h)};
    constexpr float SLACK = 0.5f;
    EXPECT_GE(hint.xMin(), safe.xMin() - SLACK) << Describe(hint);
    EXPECT_LE(hint.xMax(), safe.xMax() + SLACK) << Describe(hint);
    EXPECT_LE(hint.yMax(), safe.yMax() + SLACK) << Describe(hint);
    GameObject* banner = run.scene().FindObject("/AdViews/Banner");
    ASSERT_TRUE(banner != nullptr && banner->activeInHierarchy());
    EXPECT_GE(hint.yMin(), ScreenRectOf(banner).yMax() - SLACK) << Describe(hint);

    // Clear of the HUD's pills, labels and pause button.
    std::vector<GameObject*> hudParts;
    for (Text* t : {hud.bestScore.Get(), hud.score.Get(), hud.coin.Get(), hud.stageText.Get()})
      if (t != nullptr) {
        hudParts.push_back(&t->gameObject());
        hudParts.push_back(t->gameObject().parentObject());
      }
    if (hud.pauseButton) hudParts.push_back(&hud.pauseButton->gameObject());
    for (GameObject* part : hudParts) {
      if (part == nullptr ||
          (part->GetComponent<Image>() == nullptr && part->GetComponent<Text>() == nullptr))
        continue;
      EXPECT_FALSE(Overlap(hint, ScreenRectOf(part))) << part->Path() << " " << Describe(hint);
    }

    Camera* camera = run.scene().FindComponents<Camera>().front();
    const CameraView view = camera->ViewFor(screen);
    auto onScreen = [&](const WorldBox& b) {
      const Vec2 topLeft = view.WorldToScreen({b.min.x, b.max.y});
      const Vec2 bottomRight = view.WorldToScreen({b.max.x, b.min.y});
      const float fh = static_cast<float>(shape.h);
      return UIRect{topLeft.x, fh - bottomRight.y, bottomRight.x - topLeft.x,
                    bottomRight.y - topLeft.y};
    };
    // Nor the character waiting at the foot of the climb, as it stands when the hint shows.
    PlayerController* character = run.game().GetSkinSystem()->Current();
    ASSERT_NE(character, nullptr);
    EXPECT_FALSE(Overlap(hint, onScreen(DrawnBox(character->gameObject()))))
        << "the character " << Describe(onScreen(DrawnBox(character->gameObject())));

    int covered = 0;
    for (const auto& [number, elements] : stages)
      for (const Element& e : elements)
        for (const WorldBox& place : e.places) {
          const UIRect r = onScreen(place);
          if (!Overlap(hint, r)) continue;
          if (++covered <= 10)
            ADD_FAILURE() << "the hint " << Describe(hint) << " covers stage " << number << " "
                          << e.name << " at " << Describe(r);
          break;
        }
    EXPECT_EQ(covered, 0);
  }
}

}  // namespace
}  // namespace upward::test
