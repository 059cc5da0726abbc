// The screen templates as the real game builds them: every button a player can press lies on the
// screen, apart from the others, and large enough to hit, on a 9:16 phone, a tall phone and a
// landscape window; the in-game pause button stays in the band where taps do not climb; and every
// label's text, in each of the six languages, fits the rectangle the template gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/GameConstants.h"
#include "e2e/GameRun.h"
#include "e2e/screens/ScreenShapes.h"
#include "platform/DataFolder.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Camera.h"
#include "platform/render/FontLibrary.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextLayout.h"
#include "platform/render/Viewport.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UISystem.h"
#include "screens/ScrollSnapping.h"
#include "screens/uiAdsConsent.h"
#include "screens/uiCharacterSelection.h"
#include "screens/uiHomeScreen.h"
#include "screens/uiResultScreen.h"
#include "screens/uiSettingsPanel.h"
#include "text/UiTextAutoSetup.h"
#include "world/PlayerController.h"
#include "world/Rope.h"
#include "world/SkinController.h"
#include "world/StageController.h"

namespace upward::test {
namespace {

// The safe area of a screen in pixels from the bottom-left, like the button rectangles.
UIRect SafeRect(const ScreenSize& s) {
  const Viewport safe = ShapeScreen(s.w, s.h, s.safeArea()).safe;
  return {static_cast<float>(safe.x), static_cast<float>(s.h - safe.y - safe.h),
          static_cast<float>(safe.w), static_cast<float>(safe.h)};
}

struct PressableButton {
  std::string path;
  UIRect rect;  // screen pixels from the bottom-left
};

void CollectButtons(GameObject& o, std::vector<PressableButton>& out) {
  if (!o.activeInHierarchy()) return;
  if (Button* b = o.GetComponent<Button>(); b != nullptr && b->IsInteractable())
    if (RectTransform* rt = o.GetComponent<RectTransform>())
      out.push_back({o.Path(), rt->laidOutScreenRect});
  for (Transform* child : o.transform().children()) CollectButtons(child->gameObject(), out);
}

class ScreenButtonsTest : public testing::TestWithParam<ScreenSize> {
 protected:
  void SetUp() override {
    GameConfig config;
    config.dataDir = data_.str();
    config.prefDir = prefs_.str();
    config.seed = 1;
    config.draw = false;
    // Coins enough for every character, so that each locked page shows a live buy button.
    config.prefs = {PrefSetting{"Coin", "2000", true, 2000},
                    PrefSetting{"AdsConsent", "1", true, 1}};
    config.screenWidth = GetParam().w;
    config.screenHeight = GetParam().h;
    config.safeArea = GetParam().safeArea();
    app_ = std::make_unique<GameApp>(config);
    std::string error;
    ASSERT_TRUE(app_->Build(&error)) << error;
    for (int i = 0; i < 600 && !UIManager::Instance()->startUpDone; ++i) app_->Frame();
    ASSERT_TRUE(UIManager::Instance()->startUpDone) << app_->startUpError();
    ui_ = UIManager::Instance();
  }

  // Lays the screens out as the next frame shows them, then checks the buttons under root.
  std::vector<PressableButton> CheckButtons(GameObject* root, const std::string& what) {
    for (int i = 0; i < 2; ++i) app_->Frame();
    std::vector<PressableButton> buttons;
    if (root == nullptr) {
      ADD_FAILURE() << what << ": no screen";
      return buttons;
    }
    CollectButtons(*root, buttons);
    const ScreenSize s = GetParam();
    // No button in an inset: every one lies inside the safe area.
    const UIRect view = SafeRect(s);
    const float columnWidth = static_cast<float>(ShapeScreen(s.w, s.h, s.safeArea()).column.w);
    const bool wide = ShapeScreen(s.w, s.h, s.safeArea()).wide;
    constexpr float SLACK = 0.5f;
    UISystem* ui = app_->scene().GetSystem<UISystem>();
    for (const PressableButton& b : buttons) {
      SCOPED_TRACE(what + ": " + b.path);
      // A tap on its middle reaches it: nothing that takes the pointer lies over it.
      Button* pressed = UISystem::ClickHandler(ui->Raycast(b.rect.center()));
      EXPECT_TRUE(pressed != nullptr && pressed->gameObject().Path() == b.path);
      EXPECT_GE(b.rect.xMin(), view.xMin() - SLACK);
      EXPECT_LE(b.rect.xMax(), view.xMax() + SLACK);
      EXPECT_GE(b.rect.yMin(), view.yMin() - SLACK);
      EXPECT_LE(b.rect.yMax(), view.yMax() + SLACK);
      // A finger-sized target: at least a tenth of the column's width each way, and on a
      // landscape screen, whose column is narrow, 40 points of a phone 390 points high.
      EXPECT_GE(std::min(b.rect.width, b.rect.height), 0.1f * columnWidth - SLACK);
      if (wide) {
        EXPECT_GE(std::min(b.rect.width, b.rect.height), 40.0f * static_cast<float>(s.h) / 390.0f - SLACK);
      }
    }
    // The advertising banner, where it shows, covers no button.
    GameObject* banner = app_->scene().FindObject("/AdViews/Banner");
    if (banner != nullptr && banner->activeInHierarchy()) {
      const UIRect band = banner->GetComponent<RectTransform>()->laidOutScreenRect;
      for (const PressableButton& b : buttons)
        EXPECT_FALSE(b.rect.yMin() < band.yMax() - SLACK && b.rect.xMin() < band.xMax() - SLACK &&
                     band.xMin() < b.rect.xMax() - SLACK)
            << what << ": the banner covers " << b.path;
    }
    for (size_t i = 0; i < buttons.size(); ++i)
      for (size_t j = i + 1; j < buttons.size(); ++j) {
        const UIRect& a = buttons[i].rect;
        const UIRect& c = buttons[j].rect;
        const bool overlap = a.xMin() < c.xMax() - SLACK && c.xMin() < a.xMax() - SLACK &&
                             a.yMin() < c.yMax() - SLACK && c.yMin() < a.yMax() - SLACK;
        EXPECT_FALSE(overlap) << what << ": " << buttons[i].path << " overlaps " << buttons[j].path;
      }
    return buttons;
  }

  FixtureData data_;
  TempDir prefs_;
  std::unique_ptr<GameApp> app_;
  UIManager* ui_ = nullptr;
};

TEST_P(ScreenButtonsTest, EveryButtonOfEveryScreenLiesOnTheScreenApartAndLargeEnough) {
  uiHomeScreen& home = *ui_->GetUIHomeScreen();
  // A rewarded advertisement is ready by now: the offer is checked below with the muted icon.
  // Taken, it stays hidden.
  GameManager::Instance()->alreadyOffered = true;
  home.watchAdsForCoin->gameObject().SetActive(false);
  EXPECT_EQ(CheckButtons(ui_->homeScreen.Get(), "home").size(), 6u);
  // The coin offer and the muted icon, which the home screen shows only at times.
  home.watchAdsForCoin->gameObject().SetActive(true);
  home.ToggleMuteSound();
  EXPECT_EQ(CheckButtons(ui_->homeScreen.Get(), "home, muted, with the offer").size(), 7u);
  home.ToggleMuteSound();
  home.watchAdsForCoin->gameObject().SetActive(false);

  // The consent panel takes the home screen's place; only its two answers can be pressed.
  home.adsConsent->ConsentEnabler(true);
  EXPECT_EQ(CheckButtons(ui_->homeScreen.Get(), "home, consent panel").size(), 2u);
  home.adsConsent->ConsentEnabler(false);

  // The settings panel: its switches (vibration's cannot be pressed where nothing vibrates),
  // privacy, language and close.
  home.settingsPanel->SettingsEnabler(true);
  EXPECT_EQ(CheckButtons(ui_->homeScreen.Get(), "home, settings panel").size(), 5u);
  home.settingsPanel->OpenPrivacy();
  EXPECT_EQ(CheckButtons(ui_->homeScreen.Get(), "home, settings panel, consent panel").size(), 2u);
  home.adsConsent->ConsentEnabler(false);
  home.settingsPanel->SettingsEnabler(false);
  EXPECT_EQ(CheckButtons(ui_->homeScreen.Get(), "home, after the settings panel").size(), 6u);

  home.GoToLeaveConfirmation();
  EXPECT_EQ(CheckButtons(ui_->leaveConfirmationPanel.Get(), "leave panel").size(), 2u);
  ui_->LeavingConfirmationEnabler(false);
  home.ActivateAllButton();

  ui_->ChangeUIState(UIManager::HOME_SCREEN, UIManager::LANGUAGE_SCREEN);
  EXPECT_EQ(CheckButtons(ui_->languageScreen.Get(), "language").size(), 7u);
  ui_->ChangeUIState(UIManager::LANGUAGE_SCREEN, UIManager::HOME_SCREEN);

  // Every page of the carousel, with its arrows and its buy or confirm button.
  ui_->ChangeUIState(UIManager::HOME_SCREEN, UIManager::CHARACTER_SELECTION_SCREEN);
  uiCharacterSelection& selection = *ui_->GetUICharacterSelection();
  for (int page = 0; page < 5; ++page) {
    const auto buttons = CheckButtons(ui_->characterSelectionScreen.Get(),
                                      "characters, page " + std::to_string(page));
    // The exit button, one or two arrows, and the chosen card (page 0) or a buy button.
    EXPECT_EQ(buttons.size(), page == 0 || page == 4 ? 3u : 4u);
    selection.NextSelection();
    for (int i = 0; i < 30; ++i) app_->Frame();
  }
  ui_->ChangeUIState(UIManager::CHARACTER_SELECTION_SCREEN, UIManager::HOME_SCREEN);

  ui_->ChangeUIState(UIManager::HOME_SCREEN, UIManager::INGAME_SCREEN);
  const auto hud = CheckButtons(ui_->ingameScreen.Get(), "in-game");
  ASSERT_EQ(hud.size(), 1u);
  // Presses below JUMP_AREA_TOP of the screen's height climb: the pause button must lie above them.
  EXPECT_GE(hud[0].rect.yMin(), JUMP_AREA_TOP * static_cast<float>(GetParam().h)) << hud[0].path;

  ui_->ChangeUIState(UIManager::INGAME_SCREEN, UIManager::PAUSE_SCREEN);
  EXPECT_EQ(CheckButtons(ui_->pauseScreen.Get(), "pause").size(), 3u);
  ui_->ChangeUIState(UIManager::PAUSE_SCREEN, UIManager::INGAME_SCREEN);

  ui_->GetUIResultScreen()->ForceAdsActivator(true);
  ui_->ChangeUIState(UIManager::INGAME_SCREEN, UIManager::END_SCREEN);
  EXPECT_EQ(CheckButtons(ui_->resultScreen.Get(), "result, with the offer").size(), 3u);

  // The rewarded advertisement's view, with its close button.
  GameObject* rewarded = app_->scene().FindObject("/AdViews/Rewarded");
  ASSERT_NE(rewarded, nullptr);
  rewarded->SetActive(true);
  EXPECT_EQ(CheckButtons(rewarded, "rewarded advertisement").size(), 1u);
  rewarded->SetActive(false);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenButtonsTest, testing::ValuesIn(SHAPES), SizeName);

// key -> the six texts, from the text table the language folders are packed from.
std::map<std::string, std::vector<std::string>> ReadTextTable() {
  std::map<std::string, std::vector<std::string>> table;
  std::ifstream in(std::string(UPWARD_TEST_SOURCE_DIR) + "/../content/text/texts.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream row(line);
    for (std::string cell; std::getline(row, cell, '\t');) {
      for (size_t at = cell.find("\\n"); at != std::string::npos; at = cell.find("\\n", at))
        cell.replace(at, 2, "\n");
      cells.push_back(cell);
    }
    if (cells.size() == 7 && cells[0] != "key") table[cells[0]] = {cells.begin() + 1, cells.end()};
  }
  return table;
}

// The widest text code writes into a label that is not localised, by the label's name; a label
// code never writes keeps its template text.
std::string WidestText(const std::string& name, const std::string& templateText) {
  if (name == "Stage") return "Stage 200";
  if (name == "Coins") return "999999";
  if (name == "Price") return "800";
  if (name == "Score" || name == "Best" || name == "BestScore") return "99999";
  return templateText;
}

TEST(ScreenLabelsTest, EveryLabelFitsItsRectangleInEveryLanguage) {
  const auto table = ReadTextTable();
  ASSERT_GT(table.size(), 30u);
  FixtureData data;
  GameRun run("", "en_GB", {}, data.str());
  ASSERT_TRUE(run.StartUp());
  DataFolder folder(DataDir());
  FontLibrary fonts(folder);
  std::vector<Text*> labels;
  run.ui().canvas->GetComponentsInChildren<Text>(labels, true);
  // The house advertisements lie on a canvas of their own.
  if (GameObject* views = run.scene().FindObject("/AdViews"))
    views->GetComponentsInChildren<Text>(labels, true);
  ASSERT_GT(labels.size(), 40u);
  int checked = 0;
  for (Text* label : labels) {
    RectTransform* rt = label->gameObject().GetComponent<RectTransform>();
    ASSERT_NE(rt, nullptr) << label->gameObject().Path();
    const Vec2 size = rt->size();  // canvas units, before any animated scale
    const std::string& name = label->gameObject().name();
    std::vector<std::string> texts;
    if (label->gameObject().GetComponent<UiTextAutoSetup>() != nullptr) {
      auto row = table.find(name);
      ASSERT_NE(row, table.end()) << label->gameObject().Path();
      texts = row->second;
    } else {
      texts = {WidestText(name, label->text())};
    }
    for (size_t lang = 0; lang < texts.size(); ++lang) {
      TextSettings settings = label->Settings(1.0f, std::max(1, static_cast<int>(size.x)));
      settings.text = texts[lang];
      const TextLayoutResult layout = LayoutText(settings, fonts);
      SCOPED_TRACE(label->gameObject().Path() + " in language " + std::to_string(lang) + ": \"" +
                   texts[lang] + "\"");
      EXPECT_LE(layout.width, static_cast<int>(size.x) + 1);
      EXPECT_LE(layout.height, static_cast<int>(size.y) + 2);
      ++checked;
    }
  }
  EXPECT_GT(checked, 150);
}

}  // namespace
}  // namespace upward::test

namespace upward::test {
namespace {

// A rectangle of the dump, [x0, y0, x1, y1] in screen fractions with y from the bottom.
struct Band {
  float x0, y0, x1, y1;
};
Band BandOf(const nlohmann::json& j) {
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
}

// The world framing on every shape, for every stage in the data folder: the finish line and the
// highest a character rises after crossing it lie below the HUD band, and the banner's band at
// the bottom of the safe area covers no hazard and no character.
class StageFramingTest : public testing::TestWithParam<ScreenSize> {};

TEST_P(StageFramingTest, EveryStageFinishesBelowTheHudAndKeepsClearOfTheBanner) {
  const ScreenSize shape = GetParam();
  GameRun run(shape.Launch(false));
  ASSERT_TRUE(run.StartUp());
  ASSERT_TRUE(run.Press("PlayButton"));
  ASSERT_TRUE(run.RunUntil([&] { return run.Dump()["game"].contains("hud"); }, 5.0));
  run.Frames(3);
  GameObject* banner = run.scene().FindObject("/AdViews/Banner");
  ASSERT_TRUE(banner != nullptr && banner->activeInHierarchy()) << "the banner shows in play";
  const UIRect bannerRect = banner->GetComponent<RectTransform>()->laidOutScreenRect;
  const float bannerTop = bannerRect.yMax() / static_cast<float>(shape.h);
  // The banner is the band at the bottom of the safe area, 150 reference units high (of a
  // landscape screen's interface, WIDE_LAYOUT_HEIGHT units high, there).
  const ScreenShape screen = ShapeScreen(shape.w, shape.h, shape.safeArea());
  EXPECT_NEAR(bannerRect.yMin(), static_cast<float>(shape.h - screen.safe.y - screen.safe.h), 1.0f);
  const float unit = screen.wide ? static_cast<float>(screen.safe.h) / WIDE_LAYOUT_HEIGHT
                                 : screen.referenceScale;
  EXPECT_NEAR(bannerRect.height, 150.0f * unit, 1.0f);

  Camera* camera = run.scene().FindComponents<Camera>().front();
  const CameraView view = camera->ViewFor(screen);
  auto screenY = [&](float worldY) {
    return 1.0f - view.WorldToScreen({0.0f, worldY}).y / static_cast<float>(shape.h);
  };
  StageController& stages = *run.game().GetStageSystem();
  PlayerController* character = run.game().GetSkinSystem()->Current();
  ASSERT_NE(character, nullptr);
  Rigidbody2D* body = character->gameObject().GetComponent<Rigidbody2D>();
  const float halfHeight = character->gameObject().GetComponent<BoxCollider2D>()->size.y * 0.5f;
  std::vector<SpriteRenderer*> pictures;
  character->gameObject().GetComponentsInChildren<SpriteRenderer>(pictures);
  auto pictureTop = [&] {
    float top = -1e9f;
    for (const SpriteRenderer* p : pictures)
      top = std::max(top, p->transform().position().y + p->size.y * (1.0f - p->pivot.y));
    return top;
  };
  // The character at the foot of the climb, where it stands on the display box.
  EXPECT_GT(screenY(pictureTop() - 0.6f), bannerTop) << "the character stands above the banner";

  int stagesSeen = 0;
  for (int i = 0; i < StageController::MAX_STAGE; ++i) {
    if (stages.preStage[static_cast<size_t>(i)] == nullptr) continue;
    SCOPED_TRACE("stage " + std::to_string(i + 1));
    stages.DisableStage();
    stages.SetStageCount(i);
    stages.SpawnStage(false, false);
    run.Frames(1);
    const nlohmann::json game = run.Dump()["game"];
    ASSERT_TRUE(game.contains("finish") && game.contains("hud")) << "screen " << game["screen"];
    const Band hud = BandOf(game["hud"]);
    const Band finish = BandOf(game["finish"]);
    EXPECT_LE(finish.y1, hud.y0);
    EXPECT_GT(finish.y0, bannerTop);

    // Every collider of the stage (hazards, floors, the finish) lies above the banner.
    GameObject* stage = stages.stage[static_cast<size_t>(i)].Get();
    ASSERT_TRUE(stage != nullptr && stage->activeInHierarchy());
    std::vector<BoxCollider2D*> boxes;
    stage->GetComponentsInChildren<BoxCollider2D>(boxes);
    for (const BoxCollider2D* b : boxes) {
      const float bottom = b->transform().position().y + b->offset.y -
                           b->size.y * 0.5f * std::abs(b->transform().lossyScale().y);
      EXPECT_GT(screenY(bottom), bannerTop) << b->gameObject().Path();
    }

    // A climb through the finish line: the character touches it from below at its jump speed and
    // rises on until gravity stops it; the rest of the stage is set aside so that only the line
    // is met. Its picture stays below the HUD the whole way.
    std::vector<GameObject*> setAside;
    GameObject* line = stage->Find("Finish");
    ASSERT_NE(line, nullptr);
    for (Transform* child : stage->transform().children())
      if (&child->gameObject() != line && child->gameObject().activeSelf()) {
        child->gameObject().SetActive(false);
        setAside.push_back(&child->gameObject());
      }
    const float lineBottom =
        line->transform().position().y - line->GetComponent<BoxCollider2D>()->size.y * 0.5f;
    const Vec2 start{character->transform().position().x, lineBottom - halfHeight - 0.02f};
    character->transform().SetPosition(start);
    body->SetVelocity({0.0f, character->jumpVelocity});
    run.Frames(1);
    float highest = pictureTop();
    for (int f = 0; f < 60 && body->velocity().y > 0.0f; ++f) {
      run.Frames(1);
      highest = std::max(highest, pictureTop());
    }
    EXPECT_LE(body->velocity().y, 0.0f) << "the climb has reached its top";
    EXPECT_LE(screenY(highest), hud.y0) << "the top of the climb";
    for (GameObject* o : setAside) o->SetActive(true);
    // Back on the display box, away from the next stage's line.
    body->SetVelocity({});
    run.game().GetSkinSystem()->SpawnCharacter();
    ++stagesSeen;
  }
  EXPECT_EQ(stagesSeen, StageController::MAX_STAGE) << "every stage of the data folder";
}

INSTANTIATE_TEST_SUITE_P(Shapes, StageFramingTest, testing::ValuesIn(SHAPES), SizeName);

// The result screen's new-best burst, a world particle system drawn under the interface, starts
// at the trophy on the card on every shape, however the world is framed there.
class NewBestBurstTest : public testing::TestWithParam<ScreenSize> {};

TEST_P(NewBestBurstTest, StartsAtTheTrophy) {
  const ScreenSize shape = GetParam();
  // Drawn: the burst is placed through the view the renderer frames the world with.
  GameRun run(shape.Launch(true));
  ASSERT_TRUE(run.StartUp());
  ASSERT_TRUE(run.Press("PlayButton"));
  run.Frames(10);
  GameObject* result = run.ui().resultScreen.Get();
  ASSERT_NE(result, nullptr);
  run.ui().ChangeUIState(UIManager::INGAME_SCREEN, UIManager::END_SCREEN);
  ASSERT_TRUE(run.RunUntil([&] { return result->activeInHierarchy(); }, 5.0));
  run.ui().GetUIResultScreen()->NewHighScoreCheck(true);
  run.Frames(1);
  GameObject* confetti = result->Find("Confetti");
  GameObject* trophy = result->Find("Card/HighScorePanel/Trophy");
  ASSERT_TRUE(confetti != nullptr && confetti->activeInHierarchy());
  ASSERT_TRUE(trophy != nullptr && trophy->activeInHierarchy());
  RenderSystem* render = run.scene().GetSystem<RenderSystem>();
  ASSERT_TRUE(render != nullptr && render->hadCamera());
  const Vec2 at = render->cameraView().WorldToScreen(confetti->transform().position());
  const UIRect r = trophy->GetComponent<RectTransform>()->laidOutScreenRect;
  const float fromBottom = static_cast<float>(shape.h) - at.y;
  EXPECT_GE(at.x, r.xMin());
  EXPECT_LE(at.x, r.xMax());
  EXPECT_GE(fromBottom, r.yMin());
  EXPECT_LE(fromBottom, r.yMax());
  EXPECT_GT(render->stats().particlesDrawn, 0) << "the burst shows";
}

INSTANTIATE_TEST_SUITE_P(Shapes, NewBestBurstTest, testing::ValuesIn(SHAPES), SizeName);

// The rope hangs from above the screen: its top end never shows, on any shape, however much of
// the world a tall screen shows above the climb, at either end of its sway.
class RopeTest : public testing::TestWithParam<ScreenSize> {};

TEST_P(RopeTest, ItsTopEndLiesAboveTheScreen) {
  const ScreenSize shape = GetParam();
  GameRun run(shape.Launch(true));
  ASSERT_TRUE(run.StartUp());
  const std::vector<Rope*> ropes = run.scene().FindComponents<Rope>();
  ASSERT_EQ(ropes.size(), 1u);
  const SpriteRenderer* picture = ropes[0]->gameObject().GetComponent<SpriteRenderer>();
  ASSERT_NE(picture, nullptr);
  RenderSystem* render = run.scene().GetSystem<RenderSystem>();
  ASSERT_TRUE(render != nullptr && render->hadCamera());
  Transform& t = ropes[0]->transform();
  const float hangs = t.rotation();
  // The widest the rope swings either way (a run's swing) and at rest.
  for (float angle : {-2.2f, 0.0f, 2.2f}) {
    SCOPED_TRACE("turned " + std::to_string(angle));
    t.SetRotation(angle);
    for (float side : {-0.5f, 0.5f}) {
      const Vec2 corner = t.TransformPoint({(side + 0.5f - picture->pivot.x) * picture->size.x,
                                            (1.0f - picture->pivot.y) * picture->size.y});
      EXPECT_LT(render->cameraView().WorldToScreen(corner).y, 0.0f);
    }
  }
  t.SetRotation(hangs);
}

const ScreenSize TALL_SHAPES[] = {{540, 1440}, {540, 1620}};
INSTANTIATE_TEST_SUITE_P(Shapes, RopeTest, testing::ValuesIn(SHAPES), SizeName);
INSTANTIATE_TEST_SUITE_P(VeryTall, RopeTest, testing::ValuesIn(TALL_SHAPES), SizeName);

}  // namespace
}  // namespace upward::test
