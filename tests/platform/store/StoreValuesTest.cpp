// Values in and out of the store, in one session and across a close and reopen.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/store/SqliteStore.h"
#include "support/TestScene.h"

namespace upward {
namespace {

namespace fs = std::filesystem;

TEST(SqliteStoreTest, AbsentKeysGiveTheDefault) {
  test::TempDir dir;
  auto store = SqliteStore::Open(dir.str());
  ASSERT_TRUE(store->IsPersistent());
  EXPECT_EQ(store->GetInt("Coin", 0), 0);
  // A second default for the same key shows that the first was returned and not stored.
  EXPECT_EQ(store->GetInt("Coin", -17), -17);
  EXPECT_EQ(store->GetString("cpvideo", ""), "");
  EXPECT_EQ(store->GetString("cpvideo", "fallback"), "fallback");
  EXPECT_FALSE(store->HasKey("Coin"));
  // Reading absent keys must not create entries.
  EXPECT_TRUE(store->All().empty());
}

TEST(SqliteStoreTest, CreatesTheFolderAndItsFile) {
  test::TempDir dir;
  // Neither level exists yet, so Open has to create the whole path.
  const fs::path folder = dir.path() / "nested" / "deeper";
  auto store = SqliteStore::Open(folder.string());
  store->SetInt("Stage", 3);
  EXPECT_TRUE(store->IsPersistent());
  EXPECT_EQ(store->file(), folder / "prefs.sqlite");
  EXPECT_TRUE(fs::is_regular_file(folder / "prefs.sqlite"));
}

TEST(SqliteStoreTest, ValuesSurviveCloseAndReopen) {
  test::TempDir dir;
  {
    auto store = SqliteStore::Open(dir.str());
    store->SetInt("Coin", 120);
    store->SetInt("BestScore", 12);
    store->SetString("cpvideo", R"([{"name":"x"}])");
  }
  auto store = SqliteStore::Open(dir.str());
  EXPECT_EQ(store->GetInt("Coin", 0), 120);
  EXPECT_EQ(store->GetInt("BestScore", 0), 12);
  EXPECT_EQ(store->GetString("cpvideo", ""), R"([{"name":"x"}])");
}

TEST(SqliteStoreTest, KeysAreCaseSensitive) {
  test::TempDir dir;
  auto store = SqliteStore::Open(dir.str());
  store->SetInt("Coin", 5);
  store->SetInt("coin", 9);
  EXPECT_EQ(store->GetInt("Coin", 0), 5);
  EXPECT_EQ(store->GetInt("coin", 0), 9);
  // A third spelling finds neither entry, so lookups do not fold case.
  EXPECT_EQ(store->GetInt("COIN", 0), 0);
}

TEST(SqliteStoreTest, IntsAndStringsAreSeparateKinds) {
  test::TempDir dir;
  auto store = SqliteStore::Open(dir.str());
  store->SetInt("Mute", 1);
  store->SetString("cpvideo", "42");
  EXPECT_EQ(store->GetString("Mute", "none"), "none");
  // Nothing is converted: the string "42" does not read as the int 42 but gives the default.
  EXPECT_EQ(store->GetInt("cpvideo", -1), -1);
  EXPECT_TRUE(store->HasKey("Mute"));

  // A set of the other kind replaces the value.
  store->SetString("Mute", "loud");
  // The key has one value of one kind, so after the string is set the old int 1 must not be found.
  EXPECT_EQ(store->GetInt("Mute", -1), -1);
  EXPECT_EQ(store->GetString("Mute", ""), "loud");
  store.reset();
  store = SqliteStore::Open(dir.str());
  EXPECT_EQ(store->GetString("Mute", ""), "loud");
  EXPECT_EQ(store->GetInt("cpvideo", -1), -1);
}

TEST(SqliteStoreTest, OverwritingKeepsTheLastValue) {
  test::TempDir dir;
  {
    auto store = SqliteStore::Open(dir.str());
    // Sets the key 101 times, from 0 to 100, so 100 must remain.
    for (int i = 0; i <= 100; ++i) store->SetInt("Stage", i);
    store->SetString("cpvideo", "first");
    store->SetString("cpvideo", "second");
  }
  auto store = SqliteStore::Open(dir.str());
  EXPECT_EQ(store->GetInt("Stage", 0), 100);
  EXPECT_EQ(store->GetString("cpvideo", ""), "second");
  // One entry for each key, however often it was set.
  EXPECT_EQ(store->All().size(), 2u);
}

TEST(SqliteStoreTest, AllListsBothKindsSortedByKey) {
  test::TempDir dir;
  auto store = SqliteStore::Open(dir.str());
  store->SetInt("c2", 1);
  store->SetString("cpvideo", "[]");
  store->SetInt("Coin", 30);
  // The order is by byte value, not by insertion or alphabet: 'C' (0x43) comes before 'c' (0x63),
  // and "c2" before "cpvideo" because '2' (0x32) is below 'p' (0x70).
  const std::vector<StoredEntry> expected = {
      {"Coin", StoredValue(30)}, {"c2", StoredValue(1)}, {"cpvideo", StoredValue("[]")}};
  EXPECT_EQ(store->All(), expected);
}

// A value the store must give back exactly, in the session and after a reopen.
struct EdgeCase {
  // Becomes the last part of the test's name, so it must be unique and hold just letters, digits
  // or underscores.
  const char* name;
  std::string key;
  StoredValue value;
};

// Four rounds of the byte values 1 to 255 make 1020 bytes. Zero is left out, and the sequence is
// not valid UTF-8, so a store that checked or repaired text would change it.
std::string BinaryishText() {
  std::string text;
  for (int round = 0; round < 4; ++round) {
    for (int byte = 1; byte < 256; ++byte) text.push_back(static_cast<char>(byte));
  }
  return text;
}

// size() counts bytes, not characters. Whole phrases are added until 200,000 is reached, so the
// text ends slightly above that and no character is cut in half.
std::string LongUtf8Text() {
  std::string text;
  while (text.size() < 200000) text += "Stage 1 — héllo wörld ✓ नमस्ते िक 日本語 🎮 ";
  return text;
}

class SqliteStoreEdgeTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(SqliteStoreEdgeTest, RoundTripsExactly) {
  const EdgeCase& edge = GetParam();
  test::TempDir dir;
  // Run on the open store and again after a reopen, so a value that is right in memory but wrong
  // in the file is caught.
  auto check = [&edge](SqliteStore& store) {
    EXPECT_TRUE(store.HasKey(edge.key));
    if (const int* number = std::get_if<int>(&edge.value)) {
      // The default must differ from the expected value, or a lost entry would pass. For 0 the
      // default is 1; for every other number it is 0.
      EXPECT_EQ(store.GetInt(edge.key, *number == 0 ? 1 : 0), *number);
      EXPECT_EQ(store.GetString(edge.key, "default"), "default");
    } else {
      const std::string& text = std::get<std::string>(edge.value);
      EXPECT_EQ(store.GetString(edge.key, "default"), text);
      EXPECT_EQ(store.GetInt(edge.key, 77), 77);
    }
    // The two entries are the edge key and Coin, so no case may use Coin as its key. A failed
    // ASSERT leaves the lambda, not the whole test.
    ASSERT_EQ(store.All().size(), 2u);
    // The neighbour proves a hostile key changed nothing else.
    EXPECT_EQ(store.GetInt("Coin", 0), 250);
  };
  {
    auto store = SqliteStore::Open(dir.str());
    store->SetInt("Coin", 250);
    if (const int* number = std::get_if<int>(&edge.value)) {
      store->SetInt(edge.key, *number);
    } else {
      store->SetString(edge.key, std::get<std::string>(edge.value));
    }
    check(*store);
  }
  auto store = SqliteStore::Open(dir.str());
  check(*store);
}

// The empty key is a valid key, and an empty string is a value distinct from an absent one. Keys
// and values that look like SQL, quotes or placeholders must be stored as plain text.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqliteStoreEdgeTest,
    ::testing::Values(EdgeCase{"EmptyKey", "", StoredValue(7)},
                      EdgeCase{"EmptyString", "cpvideo", StoredValue(std::string())},
                      EdgeCase{"EmptyKeyEmptyString", "", StoredValue(std::string())},
                      EdgeCase{"IntMin", "Stage", StoredValue(INT_MIN)},
                      EdgeCase{"IntMax", "Stage", StoredValue(INT_MAX)},
                      EdgeCase{"Zero", "Stage", StoredValue(0)},
                      EdgeCase{"MinusOne", "Stage", StoredValue(-1)},
                      EdgeCase{"LongUtf8", "cpvideo", StoredValue(LongUtf8Text())},
                      EdgeCase{"BinaryishText", "blob", StoredValue(BinaryishText())},
                      EdgeCase{"Utf8Key", "язык-भाषा-言語", StoredValue(3)},
                      EdgeCase{"QuoteInKey", "it's \"quoted\"", StoredValue(1)},
                      EdgeCase{"InjectionKey", "x'); DROP TABLE prefs; --", StoredValue(2)},
                      EdgeCase{"InjectionValue", "cpvideo",
                               StoredValue("'); DELETE FROM prefs; --")},
                      EdgeCase{"PlaceholderKey", "?1 ?2 :a @b $c %d", StoredValue(4)},
                      EdgeCase{"SemicolonsAndNewlines", "a;b;\nc\r\n;", StoredValue("v;\n;w")}),
    [](const ::testing::TestParamInfo<EdgeCase>& param) { return std::string(param.param.name); });

TEST(SqliteStoreTest, SaveLeavesEveryValueInTheMainFile) {
  test::TempDir dir;
  auto store = SqliteStore::Open(dir.str());
  store->SetInt("ALREADYSAVEDLANG", 1);
  store->SetInt("SAVEDLANG", 3);
  // Must bring the values out of the log and into the main file while the store stays open, since
  // the copy below is made before any close.
  store->Save();

  // A copy of the main file alone is what a power loss could leave once the log is gone.
  test::TempDir copy;
  fs::copy_file(dir.path() / "prefs.sqlite", copy.path() / "prefs.sqlite");
  auto copied = SqliteStore::Open(copy.str());
  EXPECT_EQ(copied->GetInt("ALREADYSAVEDLANG", 0), 1);
  EXPECT_EQ(copied->GetInt("SAVEDLANG", 0), 3);
}

TEST(SqliteStoreTest, KeepsItsFileInWalMode) {
  test::TempDir dir;
  auto store = SqliteStore::Open(dir.str());
  store->SetInt("Coin", 1);
  // Checked while the store is open, because SQLite normally removes the log when the last
  // connection closes.
  EXPECT_TRUE(fs::exists(dir.path() / "prefs.sqlite-wal"));

  sqlite3* db = nullptr;
  // A separate connection reads the mode from the file itself. WAL mode is recorded there, unlike
  // the other journal modes, which belong to a connection.
  ASSERT_EQ(
      sqlite3_open_v2((dir.path() / "prefs.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
      SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  // The text belongs to the statement and is valid until it is finalized, so it is compared first.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

TEST(SqliteStoreTest, OpenDefaultUsesThePerUserFolder) {
  test::TempDir dir;
  const char* previous = std::getenv("XDG_DATA_HOME");
  // Copied because setenv may invalidate the pointer that getenv returned. The pointer is later
  // used just to tell a variable that was unset from one that was empty.
  const std::string saved = previous != nullptr ? previous : "";
  setenv("XDG_DATA_HOME", dir.str().c_str(), 1);
  {
    auto store = SqliteStore::OpenDefault("UpwardTests", "store");
    store->SetInt("Coin", 8);
    EXPECT_TRUE(store->IsPersistent());
  }
  // The variable is shared by the whole process, so it is restored before the ASSERT below, which
  // could end the test early.
  if (previous != nullptr) {
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
  // The two names given to OpenDefault become two nested folders under the data folder.
  const fs::path file = dir.path() / "UpwardTests" / "store" / "prefs.sqlite";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(SqliteStore::Open(file.parent_path().string())->GetInt("Coin", 0), 8);
}

}  // namespace
}  // namespace upward
