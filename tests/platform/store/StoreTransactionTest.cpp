// Groups of sets: all of them or none, nested groups, and a save inside a group.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "platform/store/SqliteStore.h"
#include "support/TestScene.h"

namespace upward {
namespace {

namespace fs = std::filesystem;

// A purchase as the game makes it: the price taken and the character unlocked, together.
void Buy(PreferenceStore& store, bool failHalfway) {
  store.Transaction([&] {
    // Reads and writes inside the same group: 800 becomes 300. The balance is not checked, so the
    // caller sets enough coins first.
    store.SetInt("Coin", store.GetInt("Coin", 0) - 500);
    // Throws between the two sets, when the price is taken but c3 is not yet set, so a partial
    // group would show as Coin 300.
    if (failHalfway) throw std::runtime_error("interrupted");
    store.SetInt("c3", 1);
  });
}

TEST(SqliteStoreTransactionTest, CompletedGroupIsVisibleAfterReopen) {
  test::TempDir dir;
  {
    auto store = SqliteStore::Open(dir.str());
    store->SetInt("Coin", 800);
    Buy(*store, false);
    EXPECT_EQ(store->GetInt("Coin", 0), 300);
  }
  auto store = SqliteStore::Open(dir.str());
  EXPECT_EQ(store->GetInt("Coin", 0), 300);
  EXPECT_EQ(store->GetInt("c3", 0), 1);
}

TEST(SqliteStoreTransactionTest, ThrowingBodyLeavesNoPartOfTheGroup) {
  test::TempDir dir;
  {
    auto store = SqliteStore::Open(dir.str());
    store->SetInt("Coin", 800);
    // The exception must pass through Transaction to the caller after the undo; swallowing it
    // would hide the failed purchase.
    EXPECT_THROW(Buy(*store, true), std::runtime_error);
    EXPECT_EQ(store->GetInt("Coin", 0), 800);
    EXPECT_FALSE(store->HasKey("c3"));
    // The store still takes sets afterwards.
    store->SetInt("Stage", 4);
  }
  auto store = SqliteStore::Open(dir.str());
  EXPECT_EQ(store->GetInt("Coin", 0), 800);
  EXPECT_FALSE(store->HasKey("c3"));
  EXPECT_EQ(store->GetInt("Stage", 0), 4);
}

TEST(SqliteStoreTransactionTest, InnerGroupThatThrowsUndoesOnlyItself) {
  test::TempDir dir;
  {
    auto store = SqliteStore::Open(dir.str());
    store->Transaction([&] {
      store->SetInt("outerBefore", 1);
      store->Transaction([&] { store->SetInt("innerKept", 2); });
      // The catch stands inside the outer body. If the exception left that body, the outer group
      // would be undone as well.
      try {
        store->Transaction([&] {
          store->SetInt("outerBefore", 99);
          store->SetInt("innerLost", 3);
          throw std::runtime_error("inner");
        });
      } catch (const std::runtime_error&) {}
      // The value went from 1 to 99 in the failed group. It must return to what the outer group
      // had set, not to being absent as it was before that group.
      EXPECT_EQ(store->GetInt("outerBefore", 0), 1);
      store->SetInt("outerAfter", 4);
    });
  }
  auto store = SqliteStore::Open(dir.str());
  EXPECT_EQ(store->GetInt("outerBefore", 0), 1);
  EXPECT_EQ(store->GetInt("innerKept", 0), 2);
  EXPECT_FALSE(store->HasKey("innerLost"));
  EXPECT_EQ(store->GetInt("outerAfter", 0), 4);
}

// A completed inner group is final only when the outer one completes, so the later throw removes
// its value from memory and from the file.
TEST(SqliteStoreTransactionTest, OuterThrowUndoesCompletedInnerGroups) {
  test::TempDir dir;
  auto store = SqliteStore::Open(dir.str());
  EXPECT_THROW(store->Transaction([&] {
    store->Transaction([&] { store->SetInt("inner", 1); });
    throw std::logic_error("outer");
  }),
               std::logic_error);
  EXPECT_FALSE(store->HasKey("inner"));
  store.reset();
  EXPECT_FALSE(SqliteStore::Open(dir.str())->HasKey("inner"));
}

TEST(SqliteStoreTransactionTest, SaveInsideAGroupCoversTheWholeGroup) {
  test::TempDir dir;
  auto store = SqliteStore::Open(dir.str());
  store->Transaction([&] {
    store->SetInt("ALREADYSAVEDLANG", 1);
    // Save is called while the group is still open, before the second set.
    store->Save();
    store->SetInt("SAVEDLANG", 2);
  });
  test::TempDir copy;
  // Copied with the store still open, so closing it cannot have moved the values. Finding both
  // shows that the save also covers the set made after it.
  fs::copy_file(dir.path() / "prefs.sqlite", copy.path() / "prefs.sqlite");
  auto copied = SqliteStore::Open(copy.str());
  EXPECT_EQ(copied->GetInt("ALREADYSAVEDLANG", 0), 1);
  EXPECT_EQ(copied->GetInt("SAVEDLANG", 0), 2);
}

}  // namespace
}  // namespace upward
