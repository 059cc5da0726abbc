// What the game reads back from its store and when it writes it: out-of-range stored integers,
// the stage counter at the finish line, and the store made durable when a run ends.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "effects/AudioManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/store/SqliteStore.h"
#include "platform/ui/Text.h"
#include "screens/uiHomeScreen.h"
#include "screens/uiIngame.h"
#include "screens/uiPauseScreen.h"
#include "world/StageController.h"

namespace upward::test {
namespace {

namespace fs = std::filesystem;

std::string TextOf(const Ref<Text>& t) { return t ? t->text() : std::string("(none)"); }

PrefSetting Int(const char* key, int value) {
  return PrefSetting{key, std::to_string(value), true, value};
}

// The store's main file alone, opened as a store of its own: what survives if the log beside it
// is lost.
std::unique_ptr<SqliteStore> MainFileOnly(const std::string& prefDir, const TempDir& into) {
  fs::copy_file(fs::path(prefDir) / SqliteStore::FILE_NAME, into.path() / SqliteStore::FILE_NAME);
  return SqliteStore::Open(into.str());
}

TEST(StoredProgressTest, OutOfRangeStoredIntegersReadAsSafeValues) {
  struct Case {
    std::vector<PrefSetting> stored;
    std::string stageLabel, coinLabel, bestLabel;
    int character;  // the validated current character; its music plays
  };
  const Case cases[] = {
      {{Int("Stage", INT_MAX), Int("Coin", INT_MIN), Int("BestScore", INT_MAX),
        Int("CharacterDefault", INT_MAX)},
       "Stage 2147483647",
       "0",
       "2147483647",
       0},
      {{Int("Stage", INT_MAX - 1), Int("Coin", INT_MAX), Int("BestScore", -1),
        Int("CharacterDefault", 5)},
       "Stage 2147483647",
       "2147483647",
       "0",
       0},
      {{Int("Stage", INT_MIN), Int("Coin", -1), Int("BestScore", INT_MIN),
        Int("CharacterDefault", INT_MIN)},
       "Stage 1",
       "0",
       "0",
       0},
      {{Int("Stage", 250), Int("CharacterDefault", -1)}, "Stage 251", "0", "0", 0},
      {{Int("Stage", 199), Int("CharacterDefault", 4), Int("c4", 1)}, "Stage 200", "0", "0", 4},
  };
  for (const Case& c : cases) {
    const std::string name = c.stored.front().key + "=" + c.stored.front().value;
    GameRun run("", "en_GB", c.stored);
    ASSERT_TRUE(run.StartUp()) << name;
    uiHomeScreen& home = *run.ui().GetUIHomeScreen();
    EXPECT_EQ(TextOf(home.stageText), c.stageLabel) << name;
    EXPECT_EQ(TextOf(home.coinText), c.coinLabel) << name;
    EXPECT_EQ(TextOf(home.bestScoreText), c.bestLabel) << name;
    EXPECT_EQ(run.game().GetSkin(), c.character) << name;
    EXPECT_EQ(run.Dump()["game"]["carouselPage"], c.character) << name;

    // Play starts the current character's music, whatever the store holds.
    home.GoToGameplay();
    AudioManager& audio = *AudioManager::Instance();
    EXPECT_EQ(audio.audioSourceBGM->clip, audio.bgm[static_cast<size_t>(c.character + 1)]) << name;
    EXPECT_TRUE(run.RunUntil([&] { return run.game().isGameStarted; }, 5.0)) << name;
    EXPECT_EQ(TextOf(run.ui().GetUIInGame()->stageText), c.stageLabel) << name;
  }
}

struct StageCounterTest : ::testing::Test {
  // Taps below the HUD every 0.2 s until done holds or the time runs out.
  static bool TapUntil(GameRun& run, const std::function<bool()>& done) {
    const double end = run.app().clock().Now() + 6.0;
    while (run.app().clock().Now() < end) {
      run.Tap(0.5f, 0.4f);
      for (int frame = 0; frame < 6; ++frame) {
        if (done()) return true;
        run.Frames(1);
      }
    }
    return done();
  }
  static bool Started(GameRun& run) { return run.game().isGameStarted && !run.game().isGameEnded; }
  FixtureData data;
};

TEST_F(StageCounterTest, AQuitAfterAClearKeepsTheStageAndAnEndedRunIsDurable) {
  TempDir prefs;
  // Fixture stages 4 to 6 have only a finish line; stage 7 kills a climber.
  auto clearOne = [&](GameRun& run) {
    const int score = run.game().GetScore();
    EXPECT_TRUE(run.RunUntil([&] { return Started(run); }, 5.0));
    EXPECT_TRUE(TapUntil(run, [&] { return run.game().GetScore() == score + 1; }));
  };
  {
    GameRun run(prefs.str(), "en_GB", {Int("Stage", 3)}, data.str());
    ASSERT_TRUE(run.StartUp());
    run.ui().GetUIHomeScreen()->GoToGameplay();
    clearOne(run);
    // Stored where the point is scored, before any next diamond touch.
    EXPECT_EQ(run.app().store()->GetInt("Stage", 0), 4);
    EXPECT_EQ(run.game().GetStageSystem()->stageCount(), 4);

    // Pause, then home: the cleared stage stays cleared, and the store's main file has it.
    run.ui().GetUIInGame()->GoToPause();
    run.Frames(2);
    run.scene().FindComponents<uiPauseScreen>().front()->BackToMenu();
    ASSERT_TRUE(
        run.RunUntil([&] { return run.ui().ScreenOnShow() == UIManager::HOME_SCREEN; }, 3.0));
    EXPECT_EQ(TextOf(run.ui().GetUIHomeScreen()->stageText), "Stage 5");
    {
      TempDir copy;
      EXPECT_EQ(MainFileOnly(prefs.str(), copy)->GetInt("Stage", 0), 4);
    }

    // The next run clears stages 5 and 6 and dies on 7: its coins are in the main file as soon
    // as the run has ended.
    run.ui().GetUIHomeScreen()->GoToGameplay();
    clearOne(run);
    clearOne(run);
    ASSERT_EQ(run.game().GetScore(), 2);
    ASSERT_TRUE(run.RunUntil([&] { return Started(run); }, 5.0));
    ASSERT_TRUE(TapUntil(run, [&] { return run.game().isGameEnded; }));
    ASSERT_TRUE(
        run.RunUntil([&] { return run.ui().ScreenOnShow() == UIManager::END_SCREEN; }, 2.0));
    TempDir copy;
    auto mainFile = MainFileOnly(prefs.str(), copy);
    EXPECT_EQ(mainFile->GetInt("Coin", 0), 20);
    EXPECT_EQ(mainFile->GetInt("Stage", 0), 6);
  }
  // A new launch: the cleared stages are kept.
  GameRun again(prefs.str(), "en_GB", {}, data.str());
  ASSERT_TRUE(again.StartUp());
  EXPECT_EQ(TextOf(again.ui().GetUIHomeScreen()->stageText), "Stage 7");
}

TEST(StoredProgressTest, TheHomeScreenSaysWhileProgressCannotBeSaved) {
  struct Case {
    const char* locale;
    const char* notice;
  };
  const Case cases[] = {{"en_GB", "Progress cannot be saved"},
                        {"fr_FR", "La progression ne peut pas être enregistrée"},
                        {"pt_BR", "Não é possível salvar o progresso"}};
  for (const Case& c : cases) {
    TempDir prefs;
    SqliteStore::Open(prefs.str())->SetInt("Coin", 40);
    // A shared-memory file that is a folder makes the store readable but not writable.
    fs::create_directory(prefs.path() / "prefs.sqlite-shm");
    GameRun run(prefs.str(), c.locale);
    ASSERT_TRUE(run.StartUp()) << c.locale;
    uiHomeScreen& home = *run.ui().GetUIHomeScreen();
    ASSERT_TRUE(home.saveNotice);
    EXPECT_TRUE(home.saveNotice->activeInHierarchy()) << c.locale;
    EXPECT_EQ(run.Label("/SaveNotice/lbl_cannot_save"), c.notice);
    EXPECT_EQ(TextOf(home.coinText), "40");

    // Once the folder is gone, the next set writes, and the notice goes.
    fs::remove(prefs.path() / "prefs.sqlite-shm");
    home.ToggleMuteSound();
    run.Frames(2);
    EXPECT_FALSE(home.saveNotice->activeInHierarchy()) << c.locale;
  }
  GameRun normal;
  ASSERT_TRUE(normal.StartUp());
  EXPECT_FALSE(normal.ui().GetUIHomeScreen()->saveNotice->activeInHierarchy());
}

TEST(DumpTest, ButtonsUnderAModalPanelAreNotListed) {
  GameRun run;
  ASSERT_TRUE(run.StartUp());
  const auto homeButtons = run.Dump()["game"]["buttons"];
  EXPECT_GE(homeButtons.size(), 3u);
  run.Back();
  run.Frames(2);
  ASSERT_TRUE(run.ui().leaveConfirmationPanel->activeSelf());
  const auto buttons = run.Dump()["game"]["buttons"];
  std::vector<std::string> listed;
  for (auto it = buttons.begin(); it != buttons.end(); ++it) listed.push_back(it.key());
  const std::vector<std::string> panel = {"/Scene/Canvas/LeaveConfirmationPanel/Card/NoButton",
                                          "/Scene/Canvas/LeaveConfirmationPanel/Card/YesButton"};
  EXPECT_EQ(listed, panel);
  // What is listed can be pressed: the panel's no closes it.
  ASSERT_TRUE(run.Press("/NoButton"));
  EXPECT_FALSE(run.ui().leaveConfirmationPanel->activeSelf());
  EXPECT_EQ(run.Dump()["game"]["buttons"].size(), homeButtons.size());
}

}  // namespace
}  // namespace upward::test
