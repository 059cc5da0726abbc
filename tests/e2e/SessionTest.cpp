// One whole session as a player has it, across a restart of the program: every stored value as
// expected at the end.
#include <gtest/gtest.h>

#include "core/Currency.h"
#include "e2e/GameRun.h"
#include "platform/store/PreferenceStore.h"
#include "screens/ScrollSnapping.h"
#include "screens/UILanguageSelection.h"
#include "screens/uiCharacterSelection.h"
#include "screens/uiHomeScreen.h"
#include "screens/uiResultScreen.h"
#include "world/StageController.h"

namespace upward::test {
namespace {

// Plays one long session through the real game and checks that its results survive a restart. The
// first run clears three stages, dies, retries, goes home, buys and chooses a character and
// changes the language; the second opens the same folder and reads everything back. The steps
// build on one another: coins won in play pay for the character, so a change to the rewards,
// prices or fixture stages shifts the later numbers.
bool TapUntil(GameRun& run, const std::function<bool()>& done, double maxSeconds = 8.0) {
  // The limit is measured on the app's clock, which the frames below move forward.
  const double end = run.app().clock().Now() + maxSeconds;
  while (run.app().clock().Now() < end) {
    run.Tap(0.5f, 0.4f);
    for (int frame = 0; frame < 6; ++frame) {
      // Tested before every frame, not once per tap, so the caller gets control in the state where
      // the condition first held.
      if (done()) return true;
      run.Frames(1);
    }
  }
  // The last frame may have met the condition just as the time ran out.
  return done();
}

TEST(SessionTest, PlayDieRetryGoHomeBuyChooseSwitchLanguageAndRestart) {
  FixtureData data;
  TempDir prefs;
  {
    // The fixture stages 4 to 6 are cleared by climbing; stage 7 kills.
    GameRun run(prefs.str(), "en_GB", {{"Stage", "3", true, 3}, {"Coin", "150", true, 150}},
                data.str());
    ASSERT_TRUE(run.StartUp());
    ASSERT_TRUE(run.Press("HomeScreen/PlayButton"));
    for (int cleared = 1; cleared <= 3; ++cleared) {
      // Clearing a stage stops play until the character lands on the diamond again, so each round
      // waits for the start before tapping.
      ASSERT_TRUE(run.RunUntil([&] { return run.game().isGameStarted; }, 5.0))
          << "stage " << cleared;
      ASSERT_TRUE(TapUntil(run, [&] { return run.game().GetScore() == cleared; }))
          << "stage " << cleared;
    }
    ASSERT_TRUE(run.RunUntil([&] { return run.game().isGameStarted; }, 5.0));
    ASSERT_TRUE(TapUntil(run, [&] { return run.game().isGameEnded; }));
    ASSERT_TRUE(
        run.RunUntil([&] { return run.ui().ScreenOnShow() == UIManager::END_SCREEN; }, 2.0));
    // 150 seeded coins and 10 for each of three cleared stages: 150 + 3 * 10 = 180.
    EXPECT_EQ(run.app().store()->GetInt("Coin", 0), 180);
    EXPECT_EQ(run.app().store()->GetInt("BestScore", 0), 3);
    // The counter is zero-based: it starts at 3, three clears make it 6, and that is shown as
    // stage 7.
    EXPECT_EQ(run.app().store()->GetInt("Stage", 0), 6);

    run.ui().GetUIResultScreen()->Retry();
    ASSERT_TRUE(
        run.RunUntil([&] { return run.ui().ScreenOnShow() == UIManager::INGAME_SCREEN; }, 3.0));
    run.RunFor(0.6);  // the fade-out overlay clears
    run.Back();       // pause
    run.Frames(2);
    ASSERT_EQ(run.ui().ScreenOnShow(), UIManager::PAUSE_SCREEN);
    // Home through the pause screen's home button, pressed where it is drawn.
    ASSERT_TRUE(run.Press("/HomeButton")) << run.Dump()["game"]["buttons"].dump();
    ASSERT_TRUE(
        run.RunUntil([&] { return run.ui().ScreenOnShow() == UIManager::HOME_SCREEN; }, 3.0));

    // 180 coins do not buy character 1 (200); 20 more do.
    uiHomeScreen& home = *run.ui().GetUIHomeScreen();
    home.GoToCharacterSelection();
    run.Frames(3);
    uiCharacterSelection& shop = *run.ui().GetUICharacterSelection();
    shop.NextSelection();
    run.Frames(2);
    shop.BuyCharacter();  // 180 < 200: refused
    EXPECT_EQ(run.app().store()->GetInt("c1", 0), 0);
    // Ten coins a point: 180 + 2 * 10 = 200, exactly the price, so the purchase leaves 0.
    run.game().currency->ConvertScore(2);  // 20 more coins, as a rewarded offer would give
    shop.Declare();
    shop.BuyCharacter();
    EXPECT_EQ(run.app().store()->GetInt("c1", 0), 1);
    EXPECT_EQ(run.app().store()->GetInt("Coin", -1), 0);
    shop.SelectCharacter();
    EXPECT_EQ(run.app().store()->GetInt("CharacterDefault", -1), 1);
    shop.GoToMainMenu();
    run.Frames(2);

    home.GoToSelectLanguage();
    run.Frames(2);
    run.ui().languageScreenProperties->SetLanguage(ITALIAN);
    run.RunFor(3.0);
    EXPECT_EQ(run.app().store()->GetInt("SAVEDLANG", -1), 2);
  }
  // Nothing is seeded, and the device language differs from the chosen one, so Italian can only
  // come from the store.
  GameRun again(prefs.str(), "fr_FR", {}, data.str());
  ASSERT_TRUE(again.StartUp());
  again.RunFor(3.0);
  PreferenceStore& store = *again.app().store();
  // A default of -1 matches none of the expected values, so a key that was never written fails its
  // check.
  EXPECT_EQ(store.GetInt("Coin", -1), 0);
  EXPECT_EQ(store.GetInt("BestScore", -1), 3);
  EXPECT_EQ(store.GetInt("Stage", -1), 6);
  EXPECT_EQ(store.GetInt("CharacterDefault", -1), 1);
  EXPECT_EQ(store.GetInt("c1", -1), 1);
  EXPECT_EQ(store.GetInt("SAVEDLANG", -1), 2);
  EXPECT_EQ(store.GetInt("ALREADYSAVEDLANG", -1), 1);
  EXPECT_EQ(again.ui().languageSelected, ITALIAN);  // the French device is not asked again
  EXPECT_TRUE(again.game().IsSkinUnlocked(1));
  EXPECT_EQ(again.game().GetSkin(), 1);
  EXPECT_EQ(again.game().GetStageSystem()->GetStage(), 7);
}

}  // namespace
}  // namespace upward::test
