// A set survives the process being killed the moment the set has returned.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/store/SqliteStore.h"
#include "support/TestScene.h"

namespace upward {
namespace {

namespace fs = std::filesystem;

constexpr int KEY_COUNT = 200;

// The child: sets values, tells the parent, then waits to be killed with the store still open.
[[noreturn]] void SetThenWait(const std::string& folder, int signalFd) {
  auto store = SqliteStore::Open(folder);
  if (!store->IsPersistent()) std::_Exit(2);
  for (int i = 0; i < KEY_COUNT; ++i) store->SetInt("k" + std::to_string(i), i * 7);
  store->Transaction([&] {
    store->SetInt("Coin", 300);
    store->SetInt("c3", 1);
  });
  store->SetString("cpvideo", "[\"last\"]");
  const char done = 'x';
  if (write(signalFd, &done, 1) != 1) std::_Exit(3);
  for (;;) pause();
}

TEST(SqliteStoreCrashTest, ValuesSurviveSigkillRightAfterTheSet) {
  test::TempDir dir;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    SetThenWait(dir.str(), fds[1]);
  }
  close(fds[1]);

  pollfd ready{fds[0], POLLIN, 0};
  const int polled = poll(&ready, 1, 30000);
  char byte = 0;
  const bool signalled = polled == 1 && read(fds[0], &byte, 1) == 1;
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(fds[0]);
  ASSERT_TRUE(signalled) << "the child did not finish its sets";
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // The child never closed or saved: its last values are only in the log it left behind.
  EXPECT_TRUE(fs::exists(dir.path() / "prefs.sqlite-wal"));

  auto store = SqliteStore::Open(dir.str());
  ASSERT_TRUE(store->IsPersistent());
  EXPECT_FALSE(fs::exists(dir.path() / "prefs.sqlite.damaged-1"));
  for (int i = 0; i < KEY_COUNT; ++i) {
    ASSERT_EQ(store->GetInt("k" + std::to_string(i), -1), i * 7) << i;
  }
  EXPECT_EQ(store->GetInt("Coin", 0), 300);
  EXPECT_EQ(store->GetInt("c3", 0), 1);
  EXPECT_EQ(store->GetString("cpvideo", ""), "[\"last\"]");
}

}  // namespace
}  // namespace upward
