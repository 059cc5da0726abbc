// Every screen as the real game shows it, at every screen shape and in each of the six
// languages: no two texts a player can read lie over each other, as the dump's text rectangles
// tell; and the result screen's texts keep off the finish line the world still shows behind it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Advertising.h"
#include "e2e/GameRun.h"
#include "e2e/screens/ScreenShapes.h"
#include "platform/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "screens/uiAdsConsent.h"
#include "screens/uiCharacterSelection.h"
#include "screens/uiHomeScreen.h"
#include "screens/uiIngame.h"
#include "screens/uiResultScreen.h"
#include "screens/uiSettingsPanel.h"
#include "services/CPVideo.h"
#include "services/SDKController.h"
#include "text/Language.h"

namespace upward::test {
namespace {

struct DrawnText {
  std::string path;
  std::string text;
  UIRect rect;  // screen pixels from the bottom-left
};

std::string Parent(const std::string& path) { return path.substr(0, path.rfind('/')); }

// The texts of a dump a player can read: those no full-screen picture covers.
std::vector<DrawnText> ReadableTexts(const nlohmann::json& game, const ScreenSize& s) {
  std::vector<DrawnText> out;
  for (const auto& t : game["texts"]) {
    if (t["covered"].get<bool>()) continue;
    const auto& r = t["rect"];
    const float x0 = r[0].get<float>() * static_cast<float>(s.w);
    const float y0 = r[1].get<float>() * static_cast<float>(s.h);
    out.push_back({t["path"].get<std::string>(),
                   t["text"].get<std::string>(),
                   {x0, y0, r[2].get<float>() * static_cast<float>(s.w) - x0,
                    r[3].get<float>() * static_cast<float>(s.h) - y0}});
  }
  return out;
}

bool Overlap(const UIRect& a, const UIRect& b) {
  // Rectangles that only touch, or share a pixel's rounding, do not overlap.
  constexpr float SLACK = 1.0f;
  return a.xMin() < b.xMax() - SLACK && b.xMin() < a.xMax() - SLACK &&
         a.yMin() < b.yMax() - SLACK && b.yMin() < a.yMax() - SLACK;
}

// Returns how many readable texts there were.
size_t ExpectNoOverlaps(const nlohmann::json& game, const ScreenSize& s, const std::string& what) {
  const std::vector<DrawnText> texts = ReadableTexts(game, s);
  for (size_t i = 0; i < texts.size(); ++i)
    for (size_t j = i + 1; j < texts.size(); ++j) {
      const DrawnText& a = texts[i];
      const DrawnText& b = texts[j];
      // A label drawn under a copy of itself is that copy's shadow.
      if (a.text == b.text && Parent(a.path) == Parent(b.path)) continue;
      EXPECT_FALSE(Overlap(a.rect, b.rect)) << what << ": \"" << a.text << "\" (" << a.path
                                            << ") overlaps \"" << b.text << "\" (" << b.path << ")";
    }
  return texts.size();
}

class ScreenTextsTest : public testing::TestWithParam<ScreenSize> {};

TEST_P(ScreenTextsTest, NoTwoTextsOverlapOnAnyScreenInAnyLanguage) {
  const ScreenSize shape = GetParam();
  for (int lang = 0; lang < LANGUAGE_COUNT; ++lang) {
    SCOPED_TRACE("language " + std::to_string(lang));
    // Coins for every character, and the second one bought, so the carousel shows a buy button,
    // a confirm button and the chosen character's caption.
    GameRun run("", "en_GB",
                {PrefSetting{"SAVEDLANG", std::to_string(lang), true, lang},
                 PrefSetting{"ALREADYSAVEDLANG", "1", true, 1},
                 PrefSetting{"Coin", "2000", true, 2000}, PrefSetting{"c1", "1", true, 1}},
                "", shape.Launch(false));
    auto check = [&](const std::string& what) {
      run.Frames(2);
      return ExpectNoOverlaps(run.Dump()["game"], shape, what);
    };
    // The loading screen, while the start-up runs under it.
    bool loadingSeen = false;
    // (Until the home screen shows under it: the curtain then rolls up off it.)
    while (!run.ui().startUpDone && run.app().clock().Now() < 30.0) {
      GameObject* homeScreen = run.ui().homeScreen.Get();
      if (homeScreen != nullptr && homeScreen->activeSelf()) break;
      loadingSeen = check("loading") > 0 || loadingSeen;
      run.Frames(15);
    }
    ASSERT_TRUE(run.StartUp());
    EXPECT_TRUE(loadingSeen);
    UIManager& ui = run.ui();
    uiHomeScreen& home = *ui.GetUIHomeScreen();
    // The promotion panel, which the home and result screens show when the list has come.
    CPVideo* promo = SDKController::Instance() ? SDKController::Instance()->cpVideo.Get() : nullptr;
    ASSERT_NE(promo, nullptr);
    auto showPromotion = [&] { promo->Play("Skyline Hopper", "", ""); };

    // Home, with everything it shows at times: the coin offer, the muted icon, the notice that
    // progress cannot be saved.
    home.watchAdsForCoin->gameObject().SetActive(true);
    home.saveNotice->SetActive(true);
    showPromotion();
    EXPECT_GT(check("home"), 6u);
    home.ToggleMuteSound();
    check("home, muted");
    home.ToggleMuteSound();
    home.saveNotice->SetActive(false);

    home.adsConsent->ConsentEnabler(true);
    EXPECT_GE(check("home, consent panel"), 4u);
    home.adsConsent->ConsentEnabler(false);

    ASSERT_TRUE(home.settingsPanel);
    home.settingsPanel->SettingsEnabler(true);
    EXPECT_GE(check("home, settings panel"), 6u);
    // The consent question asked again from it, over it.
    home.settingsPanel->OpenPrivacy();
    check("home, settings panel, consent panel");
    home.adsConsent->ConsentEnabler(false);
    home.settingsPanel->SettingsEnabler(false);

    home.GoToLeaveConfirmation();
    EXPECT_GE(check("leave panel"), 3u);
    ui.LeavingConfirmationEnabler(false);
    home.ActivateAllButton();

    ui.ChangeUIState(UIManager::HOME_SCREEN, UIManager::LANGUAGE_SCREEN);
    EXPECT_GE(check("language"), 7u);
    ui.ChangeUIState(UIManager::LANGUAGE_SCREEN, UIManager::HOME_SCREEN);

    ui.ChangeUIState(UIManager::HOME_SCREEN, UIManager::CHARACTER_SELECTION_SCREEN);
    uiCharacterSelection& selection = *ui.GetUICharacterSelection();
    for (int page = 0; page < 5; ++page) {
      check("characters, page " + std::to_string(page));
      selection.NextSelection();
      run.Frames(30);
    }
    ui.ChangeUIState(UIManager::CHARACTER_SELECTION_SCREEN, UIManager::HOME_SCREEN);

    // A run under way: the character has fallen onto the diamond and the stage shows.
    home.GoToGameplay();
    ASSERT_TRUE(run.RunUntil([&] { return run.game().isGameStarted; }, 5.0));
    uiIngame& hud = *ui.GetUIInGame();
    check("in-game");
    hud.tutorial->SetActive(true);
    hud.tutorialText->SetActive(true);
    check("in-game, with the hint");
    hud.tutorial->SetActive(false);
    hud.tutorialText->SetActive(false);

    ui.ChangeUIState(UIManager::INGAME_SCREEN, UIManager::PAUSE_SCREEN);
    EXPECT_GE(check("pause"), 4u);
    ui.ChangeUIState(UIManager::PAUSE_SCREEN, UIManager::INGAME_SCREEN);

    uiResultScreen& result = *ui.GetUIResultScreen();
    result.ForceAdsActivator(true);
    ui.ChangeUIState(UIManager::INGAME_SCREEN, UIManager::END_SCREEN);
    showPromotion();
    EXPECT_GE(check("result, with the offer"), 5u);
    result.NewHighScoreCheck(true);
    check("result, new best");
    // The stage stays behind the result screen: no text of it lies on the finish line.
    const nlohmann::json game = run.Dump()["game"];
    ASSERT_TRUE(game.contains("finish"));
    const auto& f = game["finish"];
    const UIRect finish{f[0].get<float>() * static_cast<float>(shape.w),
                        f[1].get<float>() * static_cast<float>(shape.h),
                        (f[2].get<float>() - f[0].get<float>()) * static_cast<float>(shape.w),
                        (f[3].get<float>() - f[1].get<float>()) * static_cast<float>(shape.h)};
    for (const DrawnText& t : ReadableTexts(game, shape))
      EXPECT_FALSE(Overlap(t.rect, finish)) << "\"" << t.text << "\" lies on the finish line";

    // The house advertisements over the result screen: the rewarded one before and after its
    // reward, and the interstitial.
    Advertising* ads = run.game().adsManager;
    ASSERT_TRUE(run.RunUntil([&] { return IsRewardedLoaded(ads) && IsInterstitialLoaded(ads); }));
    result.WatchAds();
    EXPECT_GE(check("rewarded advertisement"), 3u);
    run.RunFor(10.5);
    check("rewarded advertisement, reward earned");
    ASSERT_TRUE(run.Press("Rewarded/CloseButton"));
    ASSERT_TRUE(run.RunUntil([&] { return IsInterstitialLoaded(ads); }));
    ShowInterstitial(ads);
    EXPECT_GE(check("interstitial"), 3u);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenTextsTest, testing::ValuesIn(SHAPES), SizeName);
// A 10:16 tablet, between the phone and the 3:4 shapes.
INSTANTIATE_TEST_SUITE_P(Tablet, ScreenTextsTest, testing::Values(ScreenSize{1600, 2560}),
                         SizeName);

}  // namespace
}  // namespace upward::test
