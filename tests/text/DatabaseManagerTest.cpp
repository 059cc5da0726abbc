/*
 * Checks how the text database loads a language folder and what a label lookup gives afterwards.
 * Each test writes an index, dbs.txt, and encoded data files into a temporary folder, then puts a
 * fetch service over that folder into the scene. Loads are coroutines started on a component, so
 * they advance only while the test runs frames; a shared counter tells when one has ended.
 * Progress reports are gathered in a vector and compared with the percentages expected.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/DataFolder.h"
#include "platform/net/FetchService.h"
#include "support/TestScene.h"
#include "text/DataFile.h"
#include "text/DatabaseManager.h"
#include "text/Language.h"

namespace upward::test {
namespace {

using Texts = std::vector<std::pair<std::string, std::string>>;  // key, text

// A data file holding a collection of these entries.
std::string CollectionFile(const Texts& texts) {
  // The plain text before encoding is {"c":[{"n":key,"co":text}]}; an empty list still gives a
  // valid file, which loads without adding any text.
  nlohmann::json c = nlohmann::json::array();
  for (const auto& [n, co] : texts) c.push_back({{"n", n}, {"co", co}});
  return EncodeDataFile(nlohmann::json{{"c", c}}.dump());
}

// Has no behaviour of its own; it is there because a task needs a component to run on.
class Runner : public Component {};

// The folder is taken by value so that the coroutine owns it across suspensions. The counter goes
// up only after Init has finished, whether or not it loaded anything, so it says that a load ended
// and not that it worked.
Task RunInit(DatabaseManager& db, std::string folder, int* ended) {
  co_await db.Init(std::move(folder));
  ++*ended;
}

class DatabaseManagerTest : public ::testing::Test {
 protected:
  // The service keeps using the data folder it is given here, so a test calls this once, before
  // its first load. A test that leaves it out has no fetch service at all.
  void UseDataFolder(const std::string& root) {
    data = std::make_unique<DataFolder>(root);
    world.scene->AddSystem(std::make_unique<FetchService>(*data));
  }
  DatabaseManager& db() { return *DatabaseManager::Instance(); }
  Runner& runner() {
    if (runner_ == nullptr) runner_ = &world.scene->CreateObject("Runner").AddComponent<Runner>();
    return *runner_;
  }
  // Returns without waiting for the load, which lets a test have two under way at once.
  void Start(const std::string& folder) { runner().StartTask(RunInit(db(), folder, &ended)); }
  // Runs a load to its end; false when it does not end.
  bool Load(const std::string& folder) {
    // Compared with the count from before, since ended adds up over all loads of a test. The limit
    // of 300 frames turns a load that hangs into a failed assertion instead of an endless test.
    const int before = ended;
    Start(folder);
    for (int i = 0; i < 300 && ended == before; ++i) world.Frames(1);
    return ended > before;
  }
  void Subscribe() {
    // Called after a first load in several tests, so that the reports of that load stay out of the
    // vector.
    db().initProgress.Add([this](int p) { reports.push_back(p); });
  }

  TempDir dir;
  std::unique_ptr<DataFolder> data;  // outlives the world, which holds the fetch service
  TestWorld world;
  Runner* runner_ = nullptr;
  int ended = 0;
  std::vector<int> reports;
};

TEST_F(DatabaseManagerTest, LookupBeforeAnyLoadGivesTheKey) {
  EXPECT_EQ(db().GetLabel("lbl_play"), "lbl_play");
  EXPECT_EQ(db().GetLabel(""), "");
}

TEST_F(DatabaseManagerTest, AnEmptyFolderMeansTheDefaultFolder) {
  dir.Write("DB/dbs.txt", "ui.txt|B_UIs\n");
  dir.Write("DB/ui.txt", CollectionFile({{"k", "english"}}));
  dir.Write("DB_italia/dbs.txt", "ui.txt|B_UIs\n");
  dir.Write("DB_italia/ui.txt", CollectionFile({{"k", "italiano"}}));
  UseDataFolder(dir.str());

  ASSERT_TRUE(Load(""));
  EXPECT_EQ(db().GetLabel("k"), "english");
  EXPECT_EQ(db().DBPath, dir.str() + "/DB/");
  ASSERT_TRUE(Load(std::string(LanguageFolder(ITALIAN))));
  EXPECT_EQ(db().GetLabel("k"), "italiano");
  EXPECT_EQ(db().DBPath, dir.str() + "/DB_italia/");
  // An index line reads file|key, while dbs is looked up by key and gives the file.
  ASSERT_NE(db().dbs.Find("B_UIs"), nullptr);
  EXPECT_EQ(*db().dbs.Find("B_UIs"), "ui.txt");
}

TEST_F(DatabaseManagerTest, ReportsTheShareOfFilesLoaded) {
  struct Case {
    const char* name;
    std::string index;
    std::vector<int> reports;
    std::string label;  // what "k" shows afterwards
  };
  // The percentage is files loaded so far over distinct keys, rounded down: with three keys 1/3
  // gives 33, 2/3 gives 66 and 3/3 gives 100. A repeated key is one key, so its single load gives
  // 100. The line with a blank file name is never loaded but stays in the total, so the other file
  // gives 1/2, or 50.
  const Case cases[] = {
      {"one key", "ui.txt|B_UIs", {100}, "from ui"},
      {"two keys", "ui.txt|B_UIs\nx.txt|X", {50, 100}, "from ui"},
      {"three keys", "x.txt|X\nui.txt|B_UIs\ny.txt|Y", {33, 66, 100}, "from ui"},
      {"a repeated key loads its later file once",
       "other.txt|B_UIs\nui.txt|B_UIs",
       {100},
       "from ui"},
      {"a skipped key counts only in the total", " | B_UIs\nx.txt|X", {50}, "k"},
      {"no keys", "", {}, "k"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = "/F" + std::to_string(n++) + "/";
    // The leading slash is dropped because joining an absolute path to the temporary folder would
    // replace it instead of extending it.
    dir.Write(folder.substr(1) + "dbs.txt", c.index);
    dir.Write(folder.substr(1) + "ui.txt", CollectionFile({{"k", "from ui"}}));
    dir.Write(folder.substr(1) + "other.txt", CollectionFile({{"k", "from other"}}));
    dir.Write(folder.substr(1) + "x.txt", CollectionFile({}));
    dir.Write(folder.substr(1) + "y.txt", EncodeDataFile(R"({"anything":1})"));
  }
  UseDataFolder(dir.str());
  Subscribe();
  n = 0;
  for (const Case& c : cases) {
    reports.clear();
    // Texts survive a load that brings none, so without this reset the cases expecting the bare
    // key "k" would still see the text of the case before.
    db().uis = B_UIs{};
    ASSERT_TRUE(Load("/F" + std::to_string(n++) + "/")) << c.name;
    EXPECT_EQ(reports, c.reports) << c.name;
    EXPECT_EQ(db().GetLabel("k"), c.label) << c.name;
  }
}

TEST_F(DatabaseManagerTest, SpreadsTheLoadOverPhysicsSteps) {
  dir.Write("DB/dbs.txt", "ui.txt|B_UIs\nx.txt|X\ny.txt|Y");
  for (const char* f : {"DB/ui.txt", "DB/x.txt", "DB/y.txt"}) dir.Write(f, CollectionFile({}));
  UseDataFolder(dir.str());
  world.Frames(1);
  const auto stepsBefore = world.scene->time().physicsStepCount;
  ASSERT_TRUE(Load(""));
  // One step after each of the three files and a final one.
  EXPECT_GE(world.scene->time().physicsStepCount - stepsBefore, 4u);
}

TEST_F(DatabaseManagerTest, AFileThatCannotBeReadLeavesThePreviousTextsAndTheLoadGoesOn) {
  struct Case {
    const char* name;
    std::optional<std::string> file;  // nullopt: not there at all
  };
  // Each entry spoils a different stage: finding the file, decoding it, parsing it, or matching
  // the expected shape. Several hold the text "bad", which would show up if part of such a file
  // were taken over.
  const Case cases[] = {
      {"missing", std::nullopt},
      {"not base64", "this is not base64!"},
      {"not UTF-8", EncodeDataFile("{\"c\":[{\"n\":\"k\",\"co\":\"\xFF\"}]}")},
      {"a JSON array", EncodeDataFile(R"([{"n":"k","co":"bad"}])")},
      {"broken JSON", EncodeDataFile(R"({"c":[{"n":"k","co":"bad"})")},
      {"wrong member types", EncodeDataFile(R"({"c":[{"n":"k","co":7}]})")},
      {"empty", ""},
  };
  dir.Write("DB/dbs.txt", "ui.txt|B_UIs");
  dir.Write("DB/ui.txt", CollectionFile({{"k", "good"}}));
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = "BAD" + std::to_string(n++) + "/";
    // The broken file comes first and a good one second, so the single report of 50 (one of two
    // keys) proves that the load went past the failure.
    dir.Write(folder + "dbs.txt", "ui.txt|B_UIs\nx.txt|X\n");
    if (c.file) dir.Write(folder + "ui.txt", *c.file);
    dir.Write(folder + "x.txt", CollectionFile({}));
  }
  UseDataFolder(dir.str());
  ASSERT_TRUE(Load(""));
  Subscribe();
  n = 0;
  for (const Case& c : cases) {
    reports.clear();
    ASSERT_TRUE(Load("/BAD" + std::to_string(n++) + "/")) << c.name;
    EXPECT_EQ(db().GetLabel("k"), "good") << c.name;
    // The next key was still loaded; the bad file does not count as loaded.
    EXPECT_EQ(reports, std::vector<int>{50}) << c.name;
  }
}

TEST_F(DatabaseManagerTest, AnUnreadableIndexEndsTheLoadWithThePreviousTexts) {
  dir.Write("DB/dbs.txt", "ui.txt|B_UIs");
  dir.Write("DB/ui.txt", CollectionFile({{"k", "good"}}));
  UseDataFolder(dir.str());
  ASSERT_TRUE(Load(""));
  Subscribe();
  ASSERT_TRUE(Load("/NOWHERE/"));
  ASSERT_TRUE(Load("/../"));
  // With no index there is nothing to take a share of, so no progress is reported. The texts stay,
  // but the list of files is emptied.
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(db().GetLabel("k"), "good");
  EXPECT_TRUE(db().dbs.empty());
}

TEST_F(DatabaseManagerTest, FileNamesThatLeaveTheLanguageFolderAreSkipped) {
  const std::string outside = CollectionFile({{"k", "outside"}});
  dir.Write("evil.txt", outside);
  dir.Write("DB_france/ui.txt", outside);
  dir.Write("DB/dbs.txt", "ui.txt|B_UIs");
  dir.Write("DB/ui.txt", CollectionFile({{"k", "good"}}));
  dir.Write("DB/sub/ui.txt", CollectionFile({{"k", "in a subfolder"}}));
  // Absolute paths, climbs out of the folder, a climb hidden behind a subfolder, a backslash and
  // an embedded NUL. The last needs its explicit length of 22 (6 + 1 + 15 characters), as a plain
  // C string would end after "ui.txt".
  const std::string names[] = {dir.str() + "/evil.txt",
                               "/evil.txt",
                               "../evil.txt",
                               "../DB_france/ui.txt",
                               "sub/../../evil.txt",
                               "..\\evil.txt",
                               std::string("ui.txt\0/../../evil.txt", 22)};
  int n = 0;
  for (const std::string& name : names)
    dir.Write("U" + std::to_string(n++) + "/dbs.txt", name + "|B_UIs\n");
  dir.Write("SUB/dbs.txt", "sub/ui.txt|B_UIs\n");
  dir.Write("SUB/sub/ui.txt", CollectionFile({{"k", "in a subfolder"}}));
  UseDataFolder(dir.str());
  ASSERT_TRUE(Load(""));
  Subscribe();
  for (int i = 0; i < n; ++i) {
    ASSERT_TRUE(Load("/U" + std::to_string(i) + "/")) << names[i];
    EXPECT_EQ(db().GetLabel("k"), "good") << names[i];
  }
  // The skipped file was the only key in each index, so none of these loads had a share to report.
  EXPECT_TRUE(reports.empty());
  // A subfolder inside the language folder is fine.
  ASSERT_TRUE(Load("/SUB/"));
  EXPECT_EQ(db().GetLabel("k"), "in a subfolder");
}

TEST_F(DatabaseManagerTest, OfTwoOverlappingLoadsTheOneStartedLastStays) {
  // A maps its texts only after a first file and a step; B maps at once.
  dir.Write("A/dbs.txt", "x.txt|X\nui.txt|B_UIs");
  dir.Write("A/x.txt", CollectionFile({}));
  dir.Write("A/ui.txt", CollectionFile({{"k", "from A"}}));
  dir.Write("B/dbs.txt", "ui.txt|B_UIs");
  dir.Write("B/ui.txt", CollectionFile({{"k", "from B"}}));
  UseDataFolder(dir.str());

  // A starts first but would map its texts last; its late result must not replace those of B. The
  // second half swaps the order, so that the outcome follows the start and not the finish.
  Start("/A/");
  Start("/B/");
  for (int i = 0; i < 100 && ended < 2; ++i) world.Frames(1);
  // The overtaken load still has to end, or whatever awaits it would hang.
  EXPECT_EQ(ended, 2);
  EXPECT_EQ(db().GetLabel("k"), "from B");
  EXPECT_EQ(db().DBPath, dir.str() + "/B/");

  Start("/B/");
  Start("/A/");
  for (int i = 0; i < 100 && ended < 4; ++i) world.Frames(1);
  EXPECT_EQ(ended, 4);
  EXPECT_EQ(db().GetLabel("k"), "from A");
}

TEST_F(DatabaseManagerTest, WithoutAFetchServiceTheLoadEndsAndNothingChanges) {
  ASSERT_TRUE(Load(""));
  EXPECT_EQ(db().GetLabel("k"), "k");
}

TEST_F(DatabaseManagerTest, ProgressSubscribersCanLeave) {
  dir.Write("DB/dbs.txt", "ui.txt|B_UIs");
  dir.Write("DB/ui.txt", CollectionFile({}));
  UseDataFolder(dir.str());
  std::vector<int> other;
  const int id = db().initProgress.Add([&](int p) { other.push_back(p); });
  Subscribe();
  ASSERT_TRUE(Load(""));
  // Only the subscriber with this id goes: it has seen one load, while the other one, added after
  // it, sees both.
  db().initProgress.Remove(id);
  ASSERT_TRUE(Load(""));
  EXPECT_EQ(other, std::vector<int>{100});
  EXPECT_EQ(reports, (std::vector<int>{100, 100}));
}

// The shipped table, read the simple way: key, then one text per language.
std::vector<std::vector<std::string>> ShippedTable() {
  std::ifstream in(std::string(UPWARD_TEST_SOURCE_DIR) + "/../content/text/texts.tsv");
  std::vector<std::vector<std::string>> rows;
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // The first line that is neither empty nor a comment holds the column names; the exchange
    // skips it once.
    if (std::exchange(header, false)) continue;
    std::vector<std::string> cells;
    std::stringstream s(line);
    // getline yields no cell after a final tab, so a row whose last text is empty comes out one
    // cell short and fails the size check in the test below.
    for (std::string cell; std::getline(s, cell, '\t');) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

TEST_F(DatabaseManagerTest, EveryShippedFolderGivesEveryKeyItsText) {
  const auto rows = ShippedTable();
  ASSERT_GT(rows.size(), 20u);
  UseDataFolder(DataDir());
  for (int language = 0; language < LANGUAGE_COUNT; ++language) {
    // Clears the texts of the language before, which would otherwise hide a folder that failed to
    // load.
    db().uis = B_UIs{};
    ASSERT_TRUE(Load(std::string(LanguageFolder(language))));
    ASSERT_TRUE(db().uis.Collections().has_value()) << language;
    for (const auto& row : rows) {
      ASSERT_EQ(row.size(), static_cast<size_t>(LANGUAGE_COUNT + 1)) << row[0];
      // Column 0 is the key, so language 0 is in column 1.
      std::string expected = row[static_cast<size_t>(language) + 1];
      // The table writes a line break as a backslash and an n. Each one becomes a real newline,
      // which holds no backslash, so the search runs out.
      for (size_t at; (at = expected.find("\\n")) != std::string::npos;)
        expected.replace(at, 2, "\n");
      const std::string got = db().GetLabel(row[0]);
      EXPECT_FALSE(got.empty()) << row[0] << " in " << language;
      EXPECT_EQ(got, expected) << row[0] << " in " << language;
    }
  }
}

}  // namespace
}  // namespace upward::test
