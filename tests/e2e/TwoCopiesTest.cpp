// Two copies of the game on one store folder, and a store folder the game may not write: in both orders and in a window and headless: the
// first to start holds the store for its life; the second shows what is stored, tells the player
// it cannot save, and never writes over the first. No gain the player was told is kept is lost.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/Currency.h"
#include "e2e/GameRun.h"
#include "platform/store/SqliteStore.h"
#include "platform/ui/Text.h"
#include "screens/uiAdsConsent.h"
#include "screens/uiHomeScreen.h"

namespace upward::test {
namespace {

void InWindow(GameConfig& c) {
  c.headless = false;
  c.simulatedClock = true;
}

void Headless(GameConfig&) {}

// A stage cleared and a run's five points paid: what a copy earns.
void Earn(GameRun& run) {
  run.game().AdvanceStage();
  run.game().currency->ConvertScore(5);
  run.Frames(2);
}

bool SaveNoticeShown(GameRun& run) {
  uiHomeScreen* home = run.ui().GetUIHomeScreen();
  return home != nullptr && home->saveNotice && home->saveNotice->activeInHierarchy();
}

class TwoCopiesTest : public ::testing::TestWithParam<bool> {};

TEST_P(TwoCopiesTest, TheSecondShowsTheStoreAndNeverWritesOverTheFirst) {
  const bool firstInWindow = GetParam();
  TempDir prefs;
  {
    auto store = SqliteStore::Open(prefs.str());
    store->SetInt("Coin", 1000);
    store->SetInt("Stage", 0);
  }
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    close(ready[0]);
    close(go[1]);
    int out = 0;
    {
      GameRun run(prefs.str(), "en_GB", {}, "", firstInWindow ? InWindow : Headless);
      if (!run.StartUp()) std::_Exit(1);
      if (!run.app().store()->CanSave() || SaveNoticeShown(run)) out |= 2;
      const char ok = 'r';
      if (write(ready[1], &ok, 1) != 1) std::_Exit(3);
      char next = 0;
      if (read(go[0], &next, 1) != 1) std::_Exit(4);
      Earn(run);
      if (run.game().GetCoin() != 1050) out |= 8;
    }
    std::_Exit(out);
  }
  close(ready[1]);
  close(go[0]);
  pollfd p{ready[0], POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 60000), 1);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);

  {
    GameRun second(prefs.str(), "en_GB", {}, "", firstInWindow ? Headless : InWindow);
    ASSERT_TRUE(second.StartUp());
    EXPECT_EQ(second.game().GetCoin(), 1000);
    EXPECT_EQ(second.ui().GetUIHomeScreen()->coinText->text(), "1000");
    EXPECT_FALSE(second.app().store()->CanSave());
    EXPECT_TRUE(SaveNoticeShown(second));
    for (int i = 0; i < 5; ++i) Earn(second);
    EXPECT_EQ(second.game().GetCoin(), 1250);  // the session's own, in memory
  }
  // The second copy has ended: nothing of it is in the store.
  {
    auto store = SqliteStore::Open(prefs.str());
    EXPECT_TRUE(store->HeldElsewhere());
    EXPECT_EQ(store->GetInt("Coin", 0), 1000);
    EXPECT_EQ(store->GetInt("Stage", -1), 0);
  }
  const char next = 'g';
  ASSERT_EQ(write(go[1], &next, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(first, &status, 0), first);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  close(ready[0]);
  close(go[1]);
  // Every gain of the copy that held the store is kept.
  auto store = SqliteStore::Open(prefs.str());
  EXPECT_EQ(store->GetInt("Coin", 0), 1050);
  EXPECT_EQ(store->GetInt("Stage", -1), 1);
}

INSTANTIATE_TEST_SUITE_P(Orders, TwoCopiesTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "WindowFirst" : "HeadlessFirst");
                         });

}  // namespace
}  // namespace upward::test

namespace upward::test {
namespace {

// A store in a folder the game may not write (as the superuser, the game runs as nobody, for
// whom the folder is someone else's): what it holds is shown and used, and the player is told
// the progress cannot be saved; the consent already given is not asked for again.
TEST(StoreFolderTest, AStoreInAFolderThatCannotBeWrittenIsShownAndTold) {
  TempDir dir;
  const std::filesystem::path folder = dir.path() / "prefs";
  {
    auto store = SqliteStore::Open(folder.string());
    store->SetInt("Coin", 730);
    store->SetInt("AdsConsent", 0);
    store->SetInt("ALREADYSAVEDLANG", 1);
  }
  std::filesystem::remove(folder / "prefs.sqlite.lock");
  namespace fs = std::filesystem;
  const auto readable = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(dir.path(), readable | fs::perms::owner_write);
  fs::permissions(folder, readable);
  fs::permissions(folder / "prefs.sqlite",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t NOBODY = 65534;
    if (geteuid() == 0 && (setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) std::_Exit(90);
    AdsSetup firstVisit;
    firstVisit.consentAnswered = false;
    int out = 0;
    {
      GameRun run(folder.string(), "en_GB", {}, "", {}, firstVisit);
      if (!run.StartUp()) std::_Exit(1);
      run.Frames(10);
      if (run.game().GetCoin() != 730) out |= 2;
      if (run.ui().GetUIHomeScreen()->coinText->text() != "730") out |= 4;
      if (!SaveNoticeShown(run)) out |= 8;
      if (run.ui().GetUIHomeScreen()->adsConsent->IsOpen()) out |= 16;
    }
    std::_Exit(out);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "status " << status << ": 2 coins, 4 coin label, 8 no notice, 16 consent asked again";
}

}  // namespace
}  // namespace upward::test
