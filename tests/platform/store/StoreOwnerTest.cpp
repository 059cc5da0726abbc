// Who may write the store, and what is read when nobody can: a second copy of the game on the
// same folder, a folder that takes no new file, and files in the store's place that are not
// regular files (each opened in a child process with a deadline, so a hang fails the test).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "platform/store/SqliteStore.h"
#include "support/TestScene.h"

namespace upward {
namespace {

namespace fs = std::filesystem;

// The uid and gid of a user without rights on the test's folders.
constexpr uid_t NOBODY = 65534;

// How a child ended: its exit code, or -1 when it did not end in time (it is then killed).
// As the superuser, asUser drops the child's rights to nobody's first.
int InChild(const std::function<int()>& body, bool asUser = false, int seconds = 20) {
  const pid_t child = fork();
  if (child < 0) return -2;
  if (child == 0) {
    if (asUser && geteuid() == 0 && (setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) std::_Exit(90);
    std::_Exit(body());
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

std::vector<std::string> DamagedCopies(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().find(".damaged") != std::string::npos)
      out.push_back(entry.path().filename().string());
  return out;
}

// Another copy of the game holding the store: a child that opens it, stores "Coin" = 1000, says
// so through the pipe, stores what it earns when told to go on, and ends.
class FirstCopy {
 public:
  explicit FirstCopy(const std::string& folder) {
    if (pipe(ready_) != 0 || pipe(go_) != 0) return;
    pid_ = fork();
    if (pid_ != 0) {
      close(ready_[1]);
      close(go_[0]);
      return;
    }
    close(ready_[0]);
    close(go_[1]);
    auto store = SqliteStore::Open(folder);
    store->SetInt("Coin", 1000);
    const char ok = store->CanSave() && !store->HeldElsewhere() ? 'y' : 'n';
    if (write(ready_[1], &ok, 1) != 1) std::_Exit(2);
    char go = 0;
    if (read(go_[0], &go, 1) != 1) std::_Exit(3);
    store->SetInt("Coin", store->GetInt("Coin", 0) + 50);
    store->SetInt("Stage", 1);
    std::_Exit(store->CanSave() ? 0 : 4);
  }
  ~FirstCopy() {
    if (pid_ > 0) Finish();
  }
  // True once the copy holds the store and has stored its first value.
  bool Ready() {
    char ok = 0;
    pollfd p{ready_[0], POLLIN, 0};
    return poll(&p, 1, 20000) == 1 && read(ready_[0], &ok, 1) == 1 && ok == 'y';
  }
  // Lets it earn and end; its exit code.
  int Finish() {
    const char go = 'g';
    if (write(go_[1], &go, 1) != 1) return -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    close(ready_[0]);
    close(go_[1]);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  int ready_[2] = {-1, -1};
  int go_[2] = {-1, -1};
  pid_t pid_ = -1;
};

TEST(SqliteStoreOwnerTest, ASecondCopyReadsTheStoreAndNeverWritesOverTheFirst) {
  test::TempDir dir;
  FirstCopy first(dir.str());
  ASSERT_TRUE(first.Ready());
  {
    test::LogCapture log;
    auto second = SqliteStore::Open(dir.str());
    EXPECT_TRUE(second->HeldElsewhere());
    EXPECT_FALSE(second->CanSave());  // what the home screen tells the player
    EXPECT_EQ(second->GetInt("Coin", 0), 1000);
    // The second copy's gains stay its own, for its session.
    second->SetInt("Coin", second->GetInt("Coin", 0) + 50);
    second->SetInt("Stage", 5);
    second->Save();
    EXPECT_EQ(second->GetInt("Coin", 0), 1050);
    EXPECT_EQ(second->GetInt("Stage", 0), 5);
    if (LOG_ENABLED) {
      EXPECT_TRUE(log.Contains("held by another copy"));
    }
  }
  EXPECT_EQ(first.Finish(), 0);
  auto after = SqliteStore::Open(dir.str());
  EXPECT_FALSE(after->HeldElsewhere());
  EXPECT_TRUE(after->CanSave());
  EXPECT_EQ(after->GetInt("Coin", 0), 1050);
  EXPECT_EQ(after->GetInt("Stage", 0), 1);
}

TEST(SqliteStoreOwnerTest, AKilledHolderLeavesTheStoreToTheNextCopy) {
  test::TempDir dir;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    auto store = SqliteStore::Open(dir.str());
    store->SetInt("Coin", 7);
    const char ok = store->CanSave() ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) std::_Exit(2);
    for (;;) pause();
  }
  close(ready[1]);
  char ok = 0;
  pollfd p{ready[0], POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 20000), 1);
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  EXPECT_EQ(ok, 'y');
  EXPECT_TRUE(SqliteStore::Open(dir.str())->HeldElsewhere());
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  auto store = SqliteStore::Open(dir.str());
  EXPECT_FALSE(store->HeldElsewhere());
  EXPECT_TRUE(store->CanSave());
  EXPECT_EQ(store->GetInt("Coin", 0), 7);
}

// The folder takes no new file (the log and shared-memory files cannot be made beside the store),
// whether or not the file itself could be written.
struct FolderCase {
  const char* name;
  bool fileWritable;
  friend void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }
};

class SqliteStoreLockedFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(SqliteStoreLockedFolderTest, IsReadAndToldThatItCannotSave) {
  test::TempDir dir;
  const fs::path folder = dir.path() / "prefs";
  {
    auto store = SqliteStore::Open(folder.string());
    store->SetInt("Coin", 100);
    store->SetInt("AdsConsent", 1);
    store->SetString("cpvideo", "{\"apps\":[]}");
  }
  fs::remove(folder / "prefs.sqlite.lock");
  // As the superuser the child becomes nobody, for whom the folder is someone else's.
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  const fs::path file = folder / "prefs.sqlite";
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  if (GetParam().fileWritable) {
    if (geteuid() == 0) {
      ASSERT_EQ(chown(file.c_str(), NOBODY, NOBODY), 0);
    }
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
  }
  const int code = InChild(
      [&] {
        test::LogCapture log;
        auto store = SqliteStore::Open(folder.string());
        int out = 0;
        if (!store->IsPersistent()) out |= 1;
        if (store->CanSave()) out |= 2;
        if (store->GetInt("Coin", 0) != 100 || store->GetInt("AdsConsent", -1) != 1) out |= 4;
        if (store->GetString("cpvideo", "") != "{\"apps\":[]}") out |= 8;
        // A set is kept for the session.
        store->SetInt("Coin", 150);
        if (store->GetInt("Coin", 0) != 150) out |= 16;
        if (out != 0)
          for (const auto& line : log.lines()) std::cerr << line << "\n";
        return out;
      },
      true);
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(code, 0) << "1 memory, 2 told it saves, 4 values lost, 8 text lost, 16 set lost";
  EXPECT_TRUE(DamagedCopies(folder).empty());
  // The file is as it was.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(file.c_str(), 0, 0), 0);
  }
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(SqliteStore::Open(folder.string())->GetInt("Coin", 0), 100);
}

INSTANTIATE_TEST_SUITE_P(Cases, SqliteStoreLockedFolderTest,
                         ::testing::Values(FolderCase{"FileReadOnlyToo", false},
                                           FolderCase{"FileWritable", true}),
                         [](const ::testing::TestParamInfo<FolderCase>& param) {
                           return std::string(param.param.name);
                         });

// A FIFO in the place of one of the store's files: SQLite would wait on it for a writer.
class SqliteStoreFifoTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SqliteStoreFifoTest, IsRefusedWithoutAHangAndTheStoreRead) {
  test::TempDir dir;
  SqliteStore::Open(dir.str())->SetInt("Coin", 100);
  const std::string name = GetParam();
  const fs::path fifo = dir.path() / name;
  fs::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const bool isStore = name == SqliteStore::FILE_NAME;
  const int code = InChild([&] {
    auto store = SqliteStore::Open(dir.str());
    store->SetInt("Stage", 2);
    int out = 0;
    // In the store's own place it is moved aside as any unusable file is; beside it, the store
    // is read.
    if (store->GetInt("Coin", 0) != (isStore ? 0 : 100)) out |= 1;
    if (store->GetInt("Stage", 0) != 2) out |= 2;
    store->Save();
    return out;
  });
  EXPECT_EQ(code, 0) << "-1: hung; 1 value lost, 2 set lost";
  if (isStore) {
    EXPECT_EQ(DamagedCopies(dir.path()).size(), 1u);
    EXPECT_EQ(SqliteStore::Open(dir.str())->GetInt("Stage", 0), 2);
  } else {
    EXPECT_TRUE(DamagedCopies(dir.path()).empty());
    EXPECT_TRUE(fs::is_fifo(fifo));  // left where it is
  }
}

INSTANTIATE_TEST_SUITE_P(Places, SqliteStoreFifoTest,
                         ::testing::Values("prefs.sqlite", "prefs.sqlite-journal",
                                           "prefs.sqlite-wal", "prefs.sqlite-shm",
                                           "prefs.sqlite.lock"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           std::string name = param.param;
                           for (char& ch : name)
                             if (ch == '.' || ch == '-') ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace upward
