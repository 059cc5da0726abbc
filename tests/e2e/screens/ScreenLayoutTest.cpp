// The screen templates as the real game builds them: every button a player can press lies on the
// screen, apart from the others, and large enough to hit, on a 9:16 phone, a tall phone and a
// landscape window; the in-game pause button stays in the band where taps do not climb; and every
// label's text, in each of the six languages, fits the rectangle the template gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "platform/DataFolder.h"
#include "platform/render/FontLibrary.h"
#include "platform/render/TextLayout.h"
#include "platform/render/Viewport.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "screens/ScrollSnapping.h"
#include "screens/uiCharacterSelection.h"
#include "screens/uiHomeScreen.h"
#include "screens/uiResultScreen.h"
#include "services/uiAdsConsent.h"
#include "text/UiTextAutoSetup.h"

namespace upward::test {
namespace {

struct ScreenSize {
  int w;
  int h;
};

std::string SizeName(const testing::TestParamInfo<ScreenSize>& info) {
  return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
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
    const Viewport vp = FitAspect(s.w, s.h);
    // The portrait view in pixels from the bottom-left, like the button rectangles.
    const UIRect view{static_cast<float>(vp.x), static_cast<float>(s.h - vp.y - vp.h),
                      static_cast<float>(vp.w), static_cast<float>(vp.h)};
    constexpr float kSlack = 0.5f;
    for (const PressableButton& b : buttons) {
      SCOPED_TRACE(what + ": " + b.path);
      EXPECT_GE(b.rect.xMin(), view.xMin() - kSlack);
      EXPECT_LE(b.rect.xMax(), view.xMax() + kSlack);
      EXPECT_GE(b.rect.yMin(), view.yMin() - kSlack);
      EXPECT_LE(b.rect.yMax(), view.yMax() + kSlack);
      // A finger-sized target: at least a tenth of the view's width each way.
      EXPECT_GE(std::min(b.rect.width, b.rect.height), 0.1f * view.width - kSlack);
    }
    // The advertising banner, where it shows, covers no button.
    GameObject* banner = app_->scene().FindObject("/AdViews/Banner");
    if (banner != nullptr && banner->activeInHierarchy()) {
      const UIRect band = banner->GetComponent<RectTransform>()->laidOutScreenRect;
      for (const PressableButton& b : buttons)
        EXPECT_FALSE(b.rect.yMin() < band.yMax() - kSlack && b.rect.xMin() < band.xMax() - kSlack &&
                     band.xMin() < b.rect.xMax() - kSlack)
            << what << ": the banner covers " << b.path;
    }
    for (size_t i = 0; i < buttons.size(); ++i)
      for (size_t j = i + 1; j < buttons.size(); ++j) {
        const UIRect& a = buttons[i].rect;
        const UIRect& c = buttons[j].rect;
        const bool overlap = a.xMin() < c.xMax() - kSlack && c.xMin() < a.xMax() - kSlack &&
                             a.yMin() < c.yMax() - kSlack && c.yMin() < a.yMax() - kSlack;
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
  // Presses below 85 % of the screen's height climb: the pause button must lie above them all.
  EXPECT_GE(hud[0].rect.yMin(), 0.85f * static_cast<float>(GetParam().h)) << hud[0].path;

  ui_->ChangeUIState(UIManager::INGAME_SCREEN, UIManager::PAUSE_SCREEN);
  EXPECT_EQ(CheckButtons(ui_->pauseScreen.Get(), "pause").size(), 2u);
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

INSTANTIATE_TEST_SUITE_P(Screens, ScreenButtonsTest,
                         testing::Values(ScreenSize{540, 960}, ScreenSize{1080, 2400},
                                         ScreenSize{1920, 1080}),
                         SizeName);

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
