// Start-up and the menus through the real game: languages, the home screen, the carousel, the
// shop, and a whole session across a restart.
#include <gtest/gtest.h>

#include "e2e/GameRun.h"
#include "effects/AudioManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "screens/ScrollSnapping.h"
#include "screens/UILanguageSelection.h"
#include "screens/uiCharacterSelection.h"
#include "screens/uiHomeScreen.h"
#include "text/DatabaseManager.h"
#include "text/UiTextAutoSetup.h"
#include "world/BackgroundController.h"
#include "world/SkinController.h"

namespace upward::test {
namespace {

// Drives the whole game through GameRun and checks what start-up, the language choice, the home
// screen and the shop leave in the interface, the shared managers and the preference store. A test
// builds a run from a device locale and stored values, asserts that start-up has finished, then
// calls screen methods or sends Back, steps some frames and reads the result. Frames are stepped
// between an action and its check wherever the effect needs the game loop; checks without a step
// in between pin effects that must be immediate. Persistence tests put successive runs on one
// TempDir, so the later launch has to read what the earlier one stored.
bool EndsWith(const std::string& s, const std::string& tail) {
  // The length test must come first: the subtraction is unsigned, so a tail longer than s would
  // wrap to a huge position and compare would throw.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(StartUpTest, FreshStoreWithAFrenchDeviceSettlesOnFrench) {
  GameRun run("", "fr_FR");
  run.Frames(1);
  // The first-launch mark is stored before the text database is loaded.
  EXPECT_EQ(run.app().store()->GetInt("ALREADYSAVEDLANG", 0), 1);
  // Checked after a single frame, before start-up is complete: on a first launch the device
  // language already decides which folder is loaded, with no detour through the English one.
  ASSERT_TRUE(EndsWith(DatabaseManager::Instance()->DBPath, "/DB_france/"))
      << DatabaseManager::Instance()->DBPath;
  EXPECT_EQ(run.ui().languageSelected, FRANCE);
  ASSERT_TRUE(run.StartUp());
  EXPECT_EQ(run.app().store()->GetInt("SAVEDLANG", -1), 1);
}

TEST(StartUpTest, AnUnknownDeviceLanguageStaysEnglish) {
  GameRun run("", "ja_JP");
  run.Frames(1);
  // One frame in, the default folder is loaded; after start-up the fallback is also stored as
  // language 0, so it counts as a choice at later launches.
  EXPECT_TRUE(EndsWith(DatabaseManager::Instance()->DBPath, "/DB/"))
      << DatabaseManager::Instance()->DBPath;
  ASSERT_TRUE(run.StartUp());
  EXPECT_EQ(run.ui().languageSelected, ENGLISH);
  EXPECT_EQ(run.app().store()->GetInt("SAVEDLANG", -1), 0);
}

TEST(StartUpTest, ALaterLaunchLoadsTheDefaultFirstThenSwitchesToTheStoredLanguage) {
  // The device is French while the store says 3, German, so a German result can only come from the
  // stored value. ALREADYSAVEDLANG marks this as a later launch; without it the device language
  // would be consulted.
  GameRun run("", "fr_FR", {{"SAVEDLANG", "3", true, 3}, {"ALREADYSAVEDLANG", "1", true, 1}});
  run.Frames(1);
  EXPECT_TRUE(EndsWith(DatabaseManager::Instance()->DBPath, "/DB/"));
  ASSERT_TRUE(run.StartUp());
  run.RunFor(2.0);  // the relabelling task spreads over steps
  EXPECT_EQ(run.ui().languageSelected, GERMAN);
  EXPECT_TRUE(EndsWith(DatabaseManager::Instance()->DBPath, "/DB_germany/"));
}

TEST(StartUpTest, AStoredLanguageOutOfRangeIsReadAsEnglish) {
  // Languages are stored as 0 to 5, so 9 names none. The device is French to show that the
  // fallback is English and not the device language, and the bad 9 is replaced by 0 in the store.
  GameRun run("", "fr_FR", {{"SAVEDLANG", "9", true, 9}, {"ALREADYSAVEDLANG", "1", true, 1}});
  ASSERT_TRUE(run.StartUp());
  EXPECT_EQ(run.ui().languageSelected, ENGLISH);
  EXPECT_EQ(run.app().store()->GetInt("SAVEDLANG", -1), 0);
}

TEST(StartUpTest, TheLoadingScreenStaysUntilTheHomeScreenIsUpAndItsClosingHasRun) {
  GameRun run;
  // Negative means not seen yet. The condition below doubles as a sampler: it notes the first game
  // time at which each state is observed and ends the wait only on startUpDone.
  double homeShownAt = -1;
  double loadingHiddenAt = -1;
  ASSERT_TRUE(run.RunUntil([&] {
    UIManager& ui = run.ui();
    const double t = run.scene().time().gameTime;
    // The reference is tested before use because sampling begins while start-up is still under
    // way.
    if (homeShownAt < 0 && ui.homeScreen && ui.homeScreen->activeSelf()) homeShownAt = t;
    if (loadingHiddenAt < 0 && ui.loadingScreen && !ui.loadingScreen->activeSelf())
      loadingHiddenAt = t;
    return ui.startUpDone;
  }));
  ASSERT_GE(homeShownAt, 0);
  // Also fails if the loading screen was never seen hidden: loadingHiddenAt stays -1 and the
  // difference is negative. The 1e-6 absorbs rounding in the subtracted times.
  EXPECT_GE(loadingHiddenAt - homeShownAt, 0.65 - 1e-6);
  // Spread over many steps, mostly one object per step.
  EXPECT_GT(run.scene().time().physicsStepCount, 250u);
  RecordProperty("startUpPhysicsSteps", static_cast<int>(run.scene().time().physicsStepCount));
}

TEST(HomeTest, MuteIsStoredAndAppliedAtTheNextLaunch) {
  // Declared outside the inner block so that the folder outlives the first run. That run is
  // destroyed at the end of the block, before the second one opens the same store.
  TempDir prefs;
  {
    GameRun run(prefs.str());
    ASSERT_TRUE(run.StartUp());
    uiHomeScreen& home = *run.ui().GetUIHomeScreen();
    EXPECT_FALSE(home.isSoundMuted);
    EXPECT_TRUE(home.soundNotMute->activeSelf());
    home.ToggleMuteSound();
    EXPECT_EQ(run.app().store()->GetInt("Mute", 0), 1);
    EXPECT_TRUE(AudioManager::Instance()->audioSourceBGM->mute);
  }
  GameRun again(prefs.str());
  ASSERT_TRUE(again.StartUp());
  EXPECT_TRUE(again.ui().GetUIHomeScreen()->isSoundMuted);
  // The manager is fetched anew from Instance() and not kept from the first launch, whose objects
  // are gone.
  EXPECT_TRUE(AudioManager::Instance()->audioSourceBGM->mute);
  EXPECT_TRUE(AudioManager::Instance()->audioSourceSFX->mute);
  EXPECT_TRUE(again.ui().GetUIHomeScreen()->soundMute->activeSelf());
}

TEST(HomeTest, BackOpensTheLeavePanelWhoseNoClosesItAndYesQuits) {
  GameRun run;
  ASSERT_TRUE(run.StartUp());
  uiHomeScreen& home = *run.ui().GetUIHomeScreen();
  run.Back();
  run.Frames(2);
  ASSERT_TRUE(run.ui().leaveConfirmationPanel->activeSelf());
  // While the panel is up the home screen's own buttons must not react; closing it has to make
  // them interactable again, which is checked after the second Back.
  EXPECT_FALSE(home.playButton->interactable);
  run.Frames(2);
  run.Back();  // the panel's Back is its no
  run.Frames(2);
  EXPECT_FALSE(run.ui().leaveConfirmationPanel->activeSelf());
  EXPECT_TRUE(home.playButton->interactable);
  home.GoToLeaveConfirmation();
  run.Frames(2);
  run.scene().FindComponents<uiLeaveConfirmation>().front()->Yes();
  run.Frames(1);
  EXPECT_TRUE(run.app().quitRequested());
}

TEST(HomeTest, BackOnEachScreenGoesWhereItsScreenSays) {
  GameRun run;
  ASSERT_TRUE(run.StartUp());
  run.ui().GetUIHomeScreen()->GoToCharacterSelection();
  run.Frames(2);
  run.Back();
  run.Frames(2);
  EXPECT_EQ(run.ui().ScreenOnShow(), UIManager::HOME_SCREEN);
  run.ui().GetUIHomeScreen()->GoToSelectLanguage();
  run.Frames(2);
  run.Back();
  run.Frames(2);
  EXPECT_EQ(run.ui().ScreenOnShow(), UIManager::HOME_SCREEN);
}

TEST(LanguageTest, AChoiceRelabelsEveryRegisteredLabelOnHiddenScreensToo) {
  GameRun run;
  ASSERT_TRUE(run.StartUp());
  // Visit every screen once so that their labels register.
  run.ui().GetUIHomeScreen()->GoToCharacterSelection();
  run.Frames(2);
  run.Back();
  run.Frames(2);
  run.ui().GetUIHomeScreen()->GoToSelectLanguage();
  run.Frames(2);
  run.ui().languageScreenProperties->SetLanguage(SPANISH);
  // Read without stepping a frame: the choice is stored at once, while the relabelling needs the
  // simulated seconds that follow.
  EXPECT_EQ(run.app().store()->GetInt("SAVEDLANG", -1), 4);
  run.RunFor(3.0);
  DatabaseManager& db = *DatabaseManager::Instance();
  EXPECT_TRUE(EndsWith(db.DBPath, "/DB_espanol/"));
  int checked = 0;
  for (const auto& label : db.labels) {
    // The list can hold references that are empty, and these are skipped. The count after the loop
    // keeps the test from passing on a list with hardly any live labels.
    if (!label) continue;
    Text* text = label->gameObject().GetComponent<Text>();
    ASSERT_NE(text, nullptr);
    // A label's object name is its key in the text database, so renaming the object changes the
    // text it gets.
    EXPECT_EQ(text->text(), db.GetLabel(label->gameObject().name())) << label->gameObject().Path();
    ++checked;
  }
  EXPECT_GT(checked, 5);
  UILanguageSelection& screen = *run.ui().languageScreenProperties;
  // Exactly one language may carry the selected image: index 4, the same number that was stored
  // for Spanish.
  for (size_t i = 0; i < screen.languageMainImage.size(); ++i)
    EXPECT_EQ(screen.languageMainImage[i]->sprite,
              i == 4 ? screen.selectedImg : screen.deselectImg);
}

struct ShopTest : ::testing::Test {
  // Needs a finished start-up. The returned screen belongs to the run and must not be used after
  // it.
  uiCharacterSelection& OpenShop(GameRun& run) {
    run.ui().GetUIHomeScreen()->GoToCharacterSelection();
    run.Frames(3);
    return *run.ui().GetUICharacterSelection();
  }
};

TEST_F(ShopTest, TooFewCoinsChangeNothingAndTheExactPriceBuysForGood) {
  TempDir prefs;
  {
    // One coin short of the price, to pin the boundary: 399 must be refused and 400, in the next
    // block, accepted.
    GameRun run(prefs.str(), "en_GB", {{"Coin", "399", true, 399}});
    ASSERT_TRUE(run.StartUp());
    uiCharacterSelection& shop = OpenShop(run);
    ScrollSnapping& carousel = *shop.GetScrollSnapping();
    carousel.NextChoice();
    carousel.NextChoice();  // character 2 costs 400
    run.Frames(2);
    EXPECT_EQ(carousel.GetCurrentPage(), 2);
    EXPECT_TRUE(shop.buyButton->gameObject().activeSelf());
    EXPECT_FALSE(shop.buyButton->enabled());  // greyed and deaf with too few coins
    // Called directly, past the disabled button, so the method itself has to refuse the purchase.
    shop.BuyCharacter();
    EXPECT_EQ(run.app().store()->GetInt("Coin", 0), 399);
    EXPECT_EQ(run.app().store()->GetInt("c2", 0), 0);
    EXPECT_EQ(shop.labelPrice->text(), "400");
  }
  {
    GameRun run(prefs.str(), "en_GB", {{"Coin", "400", true, 400}});
    ASSERT_TRUE(run.StartUp());
    uiCharacterSelection& shop = OpenShop(run);
    ScrollSnapping& carousel = *shop.GetScrollSnapping();
    carousel.NextChoice();
    carousel.NextChoice();
    run.Frames(2);
    EXPECT_TRUE(shop.buyButton->enabled());
    shop.BuyCharacter();
    // 400 - 400 = 0. The default of -1 tells a stored zero from a missing key.
    EXPECT_EQ(run.app().store()->GetInt("Coin", -1), 0);
    EXPECT_TRUE(shop.confirmButton->gameObject().activeSelf());
    EXPECT_FALSE(shop.buyButton->gameObject().activeSelf());
    EXPECT_EQ(shop.coinText->text(), "0");
    EXPECT_EQ(run.game().GetSkin(), 0);  // bought, not chosen
  }
  // No values are seeded here, so the unlocked character and the empty purse must come from the
  // purchase in the run before.
  GameRun after(prefs.str());
  ASSERT_TRUE(after.StartUp());
  EXPECT_TRUE(after.game().IsSkinUnlocked(2));
  EXPECT_EQ(after.game().GetCoin(), 0);
}

TEST_F(ShopTest, ConfirmingSwitchesTheBackgroundAtOnceAndTheCharacterAtTheNextRun) {
  // Character 3 is seeded as owned, so its page offers confirm instead of buy.
  GameRun run("", "en_GB", {{"c3", "1", true, 1}});
  ASSERT_TRUE(run.StartUp());
  uiCharacterSelection& shop = OpenShop(run);
  ScrollSnapping& carousel = *shop.GetScrollSnapping();
  for (int i = 0; i < 3; ++i) carousel.NextChoice();
  run.Frames(2);
  EXPECT_TRUE(shop.confirmButton->gameObject().activeSelf());
  shop.SelectCharacter();
  EXPECT_EQ(run.app().store()->GetInt("CharacterDefault", -1), 3);
  BackgroundController& bgs = *run.game().backgroundControl;
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(bgs.background[static_cast<size_t>(i)]->activeSelf(), i == 3);
  EXPECT_FALSE(shop.confirmButton->gameObject().activeSelf());
  EXPECT_FALSE(shop.buyButton->gameObject().activeSelf());
  EXPECT_TRUE(shop.selectedText->activeSelf());
  SkinController& skins = *run.game().GetSkinSystem();
  // The old character stays until play begins; GoToPlay below is what swaps the skins.
  EXPECT_FALSE(skins.characterSkin[3]->activeSelf());
  carousel.GoToPlay();
  run.Frames(1);
  EXPECT_TRUE(skins.characterSkin[3]->activeSelf());
  EXPECT_FALSE(skins.characterSkin[0]->activeSelf());
}

TEST_F(ShopTest, CarouselSwipesNeedSpeedAndDistanceAndPagesClamp) {
  GameRun run;
  ASSERT_TRUE(run.StartUp());
  uiCharacterSelection& shop = OpenShop(run);
  ScrollSnapping& carousel = *shop.GetScrollSnapping();
  // The waits of a second let the carousel come to rest before its page is read.
  run.RunFor(1.0);
  ASSERT_EQ(carousel.GetCurrentPage(), 0);
  EXPECT_FALSE(shop.prevButton->gameObject().activeSelf());
  EXPECT_TRUE(shop.nextButton->gameObject().activeSelf());
  // A quick swipe to the left turns one page.
  run.Drag(0.7f, 0.45f, 0.5f, 3, 1.0 / 30.0);
  run.RunFor(1.0);
  EXPECT_EQ(carousel.GetCurrentPage(), 1);
  // A slow drag of the same length does not turn a page by itself.
  run.Drag(0.7f, 0.6f, 0.5f, 10, 0.1);
  run.RunFor(1.0);
  EXPECT_EQ(carousel.GetCurrentPage(), 1);
  // From page 1, eight steps would reach 9; the carousel stops at 4, the last of its five pages,
  // and hides the next arrow.
  for (int i = 0; i < 8; ++i) carousel.NextChoice();
  EXPECT_EQ(carousel.GetCurrentPage(), 4);
  EXPECT_FALSE(shop.nextButton->gameObject().activeSelf());
  // Eight steps back from 4 would give -4; the page stops at 0.
  for (int i = 0; i < 8; ++i) carousel.PrevChoice();
  EXPECT_EQ(carousel.GetCurrentPage(), 0);
}

}  // namespace
}  // namespace upward::test
