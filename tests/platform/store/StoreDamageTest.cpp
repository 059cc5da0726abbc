// Files the store cannot use, folders it cannot write, and writes that fail: the store starts
// with defaults or keeps values in memory, loses nothing it was given and never crashes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

#include "LogCapture.h"
#include "platform/store/SqliteStore.h"
#include "support/TestScene.h"

namespace upward {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a caller that must tell a missing file
// from an empty one checks existence first. Binary mode keeps the bytes exact for comparison.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The folder must already exist, because ofstream does not create
// it and a failed open goes unreported here.
void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// The same size and seed give the same bytes on every run, so a failing case can be repeated.
// Different seeds keep two files of one case from sharing content.
std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xff);
  return bytes;
}

// Runs SQL on a database of the test's own, outside the store.
void RawSql(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  // A failed ASSERT returns from this helper alone; the test that called it carries on.
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  // The message belongs to SQLite and has to be read before it is freed on the next line. On
  // success it stays null, which sqlite3_free accepts.
  EXPECT_EQ(rc, SQLITE_OK) << (error != nullptr ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// A real store with enough values to span many pages, closed.
void MakeLargeStore(const fs::path& folder) {
  // The store is local, so it is closed on return and the caller can alter the file directly. One
  // transaction groups all 400 sets, about 120,000 bytes of text.
  auto store = SqliteStore::Open(folder.string());
  store->Transaction([&] {
    for (int i = 0; i < 400; ++i) {
      // The letters repeat after 26 keys: key0 and key26 both hold 'a'. key1 holds 300 times 'b',
      // and the damage test later expects to find that key gone.
      const char letter = static_cast<char>('a' + i % 26);
      store->SetString("key" + std::to_string(i), std::string(300, letter));
    }
  });
}

// One way to make prefs.sqlite unusable. The name becomes part of the test's name, so it must be
// unique and hold just letters, digits or underscores. damage receives an existing folder and
// leaves its result there.
struct DamageCase {
  const char* name;
  std::function<void(const fs::path& folder)> damage;
};

// Holds no state; it exists to carry the parameter. The parameterised tests run under the prefix
// "Cases/", so the plain tests below can use the same suite name.
class SqliteStoreDamageTest : public ::testing::TestWithParam<DamageCase> {};

// Takes the damaged bytes before the store opens, then checks three things: the store starts empty
// and persistent, the old bytes stand unchanged under the new name, and the new file holds what is
// set afterwards.
TEST_P(SqliteStoreDamageTest, MovesTheFileAsideAndStartsWithDefaults) {
  test::TempDir dir;
  const fs::path file = dir.path() / "prefs.sqlite";
  GetParam().damage(dir.path());
  const bool isFile = fs::is_regular_file(file);
  // Must be read before Open, which puts a fresh file at this path. For the directory case there
  // are no bytes to compare, so the test just checks that something was moved aside.
  const std::string original = isFile ? ReadFile(file) : "";
  const bool hadWal = fs::exists(dir.path() / "prefs.sqlite-wal");
  const std::string originalWal = hadWal ? ReadFile(dir.path() / "prefs.sqlite-wal") : "";

  // Starts after the damage is done, so messages from stores opened to prepare the case are not
  // counted.
  test::LogCapture log;
  {
    // The inner block closes this store before the files are compared and before the second open
    // below.
    auto store = SqliteStore::Open(dir.str());
    EXPECT_TRUE(store->IsPersistent());
    EXPECT_EQ(store->GetInt("Coin", 0), 0);
    EXPECT_EQ(store->GetString("key1", "none"), "none");
    EXPECT_TRUE(store->All().empty());
    store->SetInt("Coin", 60);
  }

  const fs::path aside = dir.path() / "prefs.sqlite.damaged-1";
  ASSERT_TRUE(fs::exists(aside));
  if (isFile) {
    // Comparing inside EXPECT_TRUE keeps thousands of binary bytes out of the failure message,
    // which EXPECT_EQ would print.
    EXPECT_TRUE(ReadFile(aside) == original) << "the damaged file changed";
  }
  if (hadWal) {
    // SQLite finds a log by adding "-wal" to the database's name, so the pair must be renamed
    // alike to stay together.
    EXPECT_TRUE(ReadFile(dir.path() / "prefs.sqlite.damaged-1-wal") == originalWal);
  }
  if (LOG_ENABLED) {
    EXPECT_TRUE(log.Contains("prefs.sqlite.damaged-1")) << log.lines().size();
  }

  // The fresh file is a working store.
  auto reopened = SqliteStore::Open(dir.str());
  // Reading 60 shows that the set reached the new file. The absence of a second damaged copy shows
  // that the store accepts a file it made itself.
  EXPECT_EQ(reopened->GetInt("Coin", 0), 60);
  EXPECT_FALSE(fs::exists(dir.path() / "prefs.sqlite.damaged-2"));
}

// The cases run from bytes that are no database, through a real store with broken pages, to sound
// databases whose tables are not the store's. The last puts a directory where the file belongs.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqliteStoreDamageTest,
    ::testing::Values(
        DamageCase{"RandomBytes",
                   [](const fs::path& folder) {
                     WriteFile(folder / "prefs.sqlite", RandomBytes(8192, 1));
                     WriteFile(folder / "prefs.sqlite-wal", RandomBytes(4096, 2));
                   }},
        DamageCase{"PlainText",
                   [](const fs::path& folder) {
                     WriteFile(folder / "prefs.sqlite", "Coin=100\nBestScore=7\n");
                   }},
        DamageCase{"TruncatedDatabase",
                   [](const fs::path& folder) {
                     MakeLargeStore(folder);
                     const fs::path file = folder / "prefs.sqlite";
                     // Keeps the first two fifths: 100,000 bytes would become 40,000. The header
                     // survives but describes pages that are no longer there.
                     fs::resize_file(file, fs::file_size(file) * 2 / 5);
                   }},
        DamageCase{"OverwrittenPages",
                   [](const fs::path& folder) {
                     MakeLargeStore(folder);
                     const fs::path file = folder / "prefs.sqlite";
                     std::string content = ReadFile(file);
                     const std::string noise = RandomBytes(content.size() / 3, 3);
                     // Overwrites the middle third without changing the length: in 90,000 bytes,
                     // offsets 30,000 to 59,999 become noise. The header at the start stays
                     // intact, so looking at it alone would not reveal the damage.
                     content.replace(content.size() / 3, noise.size(), noise);
                     WriteFile(file, content);
                   }},
        DamageCase{"HeaderFreelistCountWrong",
                   [](const fs::path& folder) {
                     MakeLargeStore(folder);
                     const fs::path file = folder / "prefs.sqlite";
                     std::string content = ReadFile(file);
                     // Bytes 36-39 of the header count the free pages; there are none.
                     content[39] = 5;
                     // The count is big-endian, so setting its last byte makes it read 5 while the
                     // stored rows stay untouched.
                     WriteFile(file, content);
                   }},
        DamageCase{"ForeignTables",
                   [](const fs::path& folder) {
                     // SQLite creates the file here. It is a valid database, yet without the
                     // store's own table it must be set aside like a broken one.
                     RawSql(folder / "prefs.sqlite",
                            "CREATE TABLE scores (name TEXT, points INTEGER);"
                            "INSERT INTO scores VALUES ('a', 1);");
                   }},
        DamageCase{"PrefsTableOfAnotherLayout",
                   [](const fs::path& folder) {
                     // The table has the expected name but other columns, so finding a table
                     // called prefs is not enough to accept the file.
                     RawSql(folder / "prefs.sqlite",
                            "CREATE TABLE prefs (id INTEGER PRIMARY KEY, key, value, kind);");
                   }},
        DamageCase{"OurFileWithAlteredTable",
                   [](const fs::path& folder) {
                     // The temporary store is destroyed at the end of this statement, so the file
                     // is closed before the next line alters its table.
                     SqliteStore::Open(folder.string())->SetInt("Coin", 5);
                     RawSql(folder / "prefs.sqlite", "ALTER TABLE prefs ADD COLUMN extra;");
                   }},
        DamageCase{"DirectoryInItsPlace",
                   [](const fs::path& folder) {
                     fs::create_directory(folder / "prefs.sqlite");
                     // With a file inside, the directory is not empty, so it cannot simply be
                     // removed as an empty one.
                     WriteFile(folder / "prefs.sqlite" / "inside", "kept");
                   }}),
    [](const ::testing::TestParamInfo<DamageCase>& param) {
      return std::string(param.param.name);
    });

// The number 1 is taken, so the new damage must go to 2. Reusing the first name would destroy the
// older copy.
TEST(SqliteStoreDamageTest, EarlierDamagedCopiesAreKept) {
  test::TempDir dir;
  WriteFile(dir.path() / "prefs.sqlite.damaged-1", "older damage");
  WriteFile(dir.path() / "prefs.sqlite", "new damage");
  auto store = SqliteStore::Open(dir.str());
  EXPECT_TRUE(store->IsPersistent());
  EXPECT_EQ(ReadFile(dir.path() / "prefs.sqlite.damaged-1"), "older damage");
  EXPECT_EQ(ReadFile(dir.path() / "prefs.sqlite.damaged-2"), "new damage");
}

TEST(SqliteStoreDamageTest, EmptyFileIsAFreshStore) {
  test::TempDir dir;
  // SQLite treats a file of zero bytes as a new, empty database, so there is nothing to move
  // aside.
  WriteFile(dir.path() / "prefs.sqlite", "");
  auto store = SqliteStore::Open(dir.str());
  store->SetInt("Coin", 1);
  EXPECT_TRUE(store->IsPersistent());
  EXPECT_FALSE(fs::exists(dir.path() / "prefs.sqlite.damaged-1"));
}

TEST(SqliteStoreDamageTest, UnwritableFolderKeepsValuesInMemory) {
  test::TempDir dir;
  // A folder below a plain file can be made by nobody, whatever the user's rights.
  WriteFile(dir.path() / "plain", "x");
  test::LogCapture log;
  auto store = SqliteStore::Open((dir.path() / "plain" / "prefs").string());
  EXPECT_FALSE(store->IsPersistent());
  if (LOG_ENABLED) {
    EXPECT_TRUE(log.Contains("in memory"));
  }

  EXPECT_EQ(store->GetInt("Coin", 3), 3);
  store->SetInt("Coin", 40);
  store->SetString("cpvideo", "[]");
  EXPECT_EQ(store->GetInt("Coin", 0), 40);
  // Kinds are kept apart in memory as they are in the file: Coin holds an int, so reading it as a
  // string gives the default.
  EXPECT_EQ(store->GetString("Coin", "kind"), "kind");
  // Undo must work without a database too. Coin goes from 40 to 0 and back to 40, c1 disappears,
  // and the exception still reaches the caller.
  EXPECT_THROW(store->Transaction([&] {
    store->SetInt("Coin", 0);
    store->SetInt("c1", 1);
    throw std::runtime_error("undo");
  }),
               std::runtime_error);
  EXPECT_EQ(store->GetInt("Coin", 0), 40);
  EXPECT_FALSE(store->HasKey("c1"));
  // With no file behind the store, Save must leave the values alone; Coin and cpvideo are still
  // the two entries.
  store->Save();
  EXPECT_EQ(store->All().size(), 2u);
}

// A second connection of the test's own that holds the write lock until released.
class WriteLock {
 public:
  // BEGIN IMMEDIATE takes the write lock at once instead of at the first write. In WAL mode other
  // connections can still read, so the store under test fails on writes alone.
  explicit WriteLock(const fs::path& file, const char* begin = "BEGIN IMMEDIATE") {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, begin, nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db_);
  }
  ~WriteLock() { Release(); }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;
  void Release() {
    // Makes a second call harmless, so a test may release early and the destructor can still run.
    if (db_ == nullptr) return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
};

TEST(SqliteStoreDamageTest, FailedWritesStayReadableAndAreWrittenLater) {
  test::TempDir dir;
  auto store = SqliteStore::Open(dir.str());
  store->SetInt("Coin", 10);
  test::LogCapture log;
  {
    WriteLock lock(dir.path() / "prefs.sqlite");
    store->SetInt("Coin", 20);
    store->Transaction([&] {
      store->SetInt("c2", 1);
      store->SetString("cpvideo", "[1]");
    });
    // The three waiting keys are Coin, c2 and cpvideo; Coin's earlier value of 10 is already in
    // the file.
    EXPECT_EQ(store->UnsavedCount(), 3u);
    EXPECT_EQ(store->GetInt("Coin", 0), 20);
    EXPECT_EQ(store->GetInt("c2", 0), 1);
    EXPECT_EQ(store->GetString("cpvideo", ""), "[1]");
    // Coin is both in the file with 10 and waiting with 20. It must be listed once, giving three
    // entries and not four.
    EXPECT_EQ(store->All().size(), 3u);
  }
  if (LOG_ENABLED) {
    EXPECT_TRUE(log.Contains("cannot write"));
    EXPECT_EQ(log.lines().size(), 1u) << "a lasting failure is logged once";
  }

  // The next set, once the lock is gone, writes everything that waited.
  store->SetInt("Stage", 5);
  EXPECT_EQ(store->UnsavedCount(), 0u);
  if (LOG_ENABLED) {
    EXPECT_TRUE(log.Contains("work again"));
  }
  // Closes the old store first. Assigning directly would open the new one while the old one was
  // still alive, and closing is part of what is tested.
  store.reset();
  store = SqliteStore::Open(dir.str());
  EXPECT_EQ(store->GetInt("Coin", 0), 20);
  EXPECT_EQ(store->GetInt("c2", 0), 1);
  EXPECT_EQ(store->GetString("cpvideo", ""), "[1]");
  EXPECT_EQ(store->GetInt("Stage", 0), 5);
}

TEST(SqliteStoreDamageTest, SaveWritesValuesAFailedSetLeftInMemory) {
  test::TempDir dir;
  auto store = SqliteStore::Open(dir.str());
  {
    WriteLock lock(dir.path() / "prefs.sqlite");
    store->SetInt("BestScore", 33);
  }
  // The end of the lock does not write the value by itself; it waits for the next set or for Save.
  EXPECT_EQ(store->UnsavedCount(), 1u);
  store->Save();
  EXPECT_EQ(store->UnsavedCount(), 0u);
  test::TempDir copy;
  // The store is still open and its log is not copied, so finding 33 in the copy shows that Save
  // brought the value into the main file.
  fs::copy_file(dir.path() / "prefs.sqlite", copy.path() / "prefs.sqlite");
  EXPECT_EQ(SqliteStore::Open(copy.str())->GetInt("BestScore", 0), 33);
}

// Neither half of the group may be lost or written alone: Coin goes from 800 to 300 together with
// c3, first in memory and then, after Save, in the file.
TEST(SqliteStoreDamageTest, GroupThatCannotCommitIsKeptWholeInMemory) {
  test::TempDir dir;
  auto store = SqliteStore::Open(dir.str());
  store->SetInt("Coin", 800);
  {
    WriteLock lock(dir.path() / "prefs.sqlite");
    store->Transaction([&] {
      store->SetInt("Coin", 300);
      store->SetInt("c3", 1);
    });
    EXPECT_EQ(store->GetInt("Coin", 0), 300);
    EXPECT_EQ(store->GetInt("c3", 0), 1);
  }
  store->Save();
  store.reset();
  store = SqliteStore::Open(dir.str());
  EXPECT_EQ(store->GetInt("Coin", 0), 300);
  EXPECT_EQ(store->GetInt("c3", 0), 1);
}

TEST(SqliteStoreDamageTest, FileHeldByAnotherProgramIsNotMovedAside) {
  test::TempDir dir;
  SqliteStore::Open(dir.str())->SetInt("Coin", 70);
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / "prefs.sqlite").c_str(), &db), SQLITE_OK);
    // In WAL mode BEGIN EXCLUSIVE alone would still let others read. The exclusive locking mode
    // shuts them out entirely and lasts until the connection closes, so the rollback below is
    // followed by a close.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    auto store = SqliteStore::Open(dir.str());
    // A busy file must not be mistaken for a damaged one. The store falls back to memory and
    // leaves the file in place, where 70 is found once the lock is gone.
    EXPECT_FALSE(store->IsPersistent());
    EXPECT_FALSE(fs::exists(dir.path() / "prefs.sqlite.damaged-1"));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  EXPECT_EQ(SqliteStore::Open(dir.str())->GetInt("Coin", 0), 70);
}

}  // namespace
}  // namespace upward
