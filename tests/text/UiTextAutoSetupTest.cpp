/*
 * Runs labels in a small scene against text files written to a temporary folder. SetUp writes an
 * English and a French set, Load drives the DatabaseManager's Init task frame by frame until it
 * ends, and Label creates objects whose names are the keys to look up. The tests then advance
 * frames so that labels activate, register in the manager's list and show their text. Changing
 * language takes a second Load followed by SetupLabel on the registered labels.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/DataFolder.h"
#include "platform/net/FetchService.h"
#include "platform/ui/Text.h"
#include "support/TestScene.h"
#include "text/DataFile.h"
#include "text/DatabaseManager.h"
#include "text/UiTextAutoSetup.h"

namespace upward::test {
namespace {

// Has no behaviour of its own; it gives the tests a component that can own tasks.
class Runner : public Component {};

// The folder is taken by value so that the coroutine keeps its own copy while Init is suspended.
// The flag is set after Init completes, which is what Load waits for.
Task RunInit(DatabaseManager& db, std::string folder, bool* ended) {
  co_await db.Init(std::move(folder));
  *ended = true;
}

class UiTextAutoSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto write = [&](const std::string& folder, const std::string& play) {
      // The nested braces become {"c":[{"n":"lbl_play","co":...},{"n":"lbl_two","co":...}]}: lists
      // of string-led pairs turn into objects, and the list of those objects into an array.
      const nlohmann::json c = {
          {"c", {{{"n", "lbl_play"}, {"co", play}}, {{"n", "lbl_two"}, {"co", "one\\ntwo"}}}}};
      dir.Write(folder + "dbs.txt", "ui.txt|B_UIs\n");
      dir.Write(folder + "ui.txt", EncodeDataFile(c.dump()));
    };
    write("DB/", "Play");
    write("DB_france/", "Jouer");
    data = std::make_unique<DataFolder>(dir.str());
    world.scene->AddSystem(std::make_unique<FetchService>(*data));
    runner = &world.scene->CreateObject("Runner").AddComponent<Runner>();
  }
  DatabaseManager& db() { return *DatabaseManager::Instance(); }
  // Advances one frame at a time up to 100, so a load that doesn't finish fails the test instead
  // of hanging it.
  void Load(const std::string& folder) {
    bool ended = false;
    runner->StartTask(RunInit(db(), folder, &ended));
    for (int i = 0; i < 100 && !ended; ++i) world.Frames(1);
    ASSERT_TRUE(ended);
  }
  // A label object named key, with a text label unless asked otherwise.
  GameObject& Label(const std::string& key, bool withText = true, GameObject* parent = nullptr) {
    GameObject& o = world.scene->CreateObject(key, parent);
    if (withText) o.AddComponent<Text>();
    o.AddComponent<UiTextAutoSetup>();
    return o;
  }
  // The object must have a Text, so this can't be used on a label made with withText false.
  static std::string Shown(GameObject& o) { return o.GetComponent<Text>()->text(); }

  // Members are destroyed in reverse order, so the world and its FetchService go before the
  // DataFolder they were given, and the folder on disk goes last.
  TempDir dir;
  std::unique_ptr<DataFolder> data;
  TestWorld world;
  Runner* runner = nullptr;
};

TEST_F(UiTextAutoSetupTest, FirstActivationRegistersAndShowsTheText) {
  Load("");
  GameObject& play = Label("lbl_play");
  GameObject& two = Label("lbl_two");
  GameObject& unknown = Label("lbl_unknown");
  world.Frames(1);
  EXPECT_EQ(Shown(play), "Play");
  EXPECT_EQ(Shown(two), "one\ntwo");
  EXPECT_EQ(Shown(unknown), "lbl_unknown");
  EXPECT_EQ(db().labels.size(), 3u);
  EXPECT_FALSE(play.GetComponent<UiTextAutoSetup>()->isFirst);
}

TEST_F(UiTextAutoSetupTest, BeforeAnyLoadALabelShowsItsOwnName) {
  GameObject& play = Label("lbl_play");
  world.Frames(1);
  EXPECT_EQ(Shown(play), "lbl_play");
}

TEST_F(UiTextAutoSetupTest, ALabelWithoutATextRegistersAndShowsNothing) {
  Load("");
  GameObject& bare = Label("lbl_play", false);
  world.Frames(2);
  EXPECT_EQ(db().labels.size(), 1u);
  EXPECT_EQ(bare.GetComponent<Text>(), nullptr);
}

// A label registers on its first activation. One hidden later is still in the list and gets the
// French text, while one that was never active is missed by the loop and keeps its empty text.
TEST_F(UiTextAutoSetupTest, RelabellingAfterALanguageChangeReachesHiddenLabelsOnce) {
  Load("");
  GameObject& screen = world.scene->CreateObject("Screen");
  GameObject& play = Label("lbl_play", true, &screen);
  GameObject& never = world.scene->CreateObject("Never");
  // The parent is switched off before its label is created, so the label has no moment in which it
  // is active.
  never.SetActive(false);
  GameObject& unseen = Label("lbl_play", true, &never);
  world.Frames(1);
  screen.SetActive(false);
  ASSERT_EQ(db().labels.size(), 1u);  // a label never active is not registered

  Load("/DB_france/");
  for (const auto& label : db().labels)
    if (label) label->SetupLabel();
  world.Frames(1);
  EXPECT_EQ(Shown(play), "Jouer");
  EXPECT_EQ(Shown(unseen), "");
  // Running SetupLabel again must not register the label twice.
  EXPECT_EQ(db().labels.size(), 1u);
}

// The task is counted on the runner, so hiding the label while it is pending doesn't cancel it; it
// ends within the next two frames.
TEST_F(UiTextAutoSetupTest, TheLabelTaskRunsOnItsOwnerNotOnTheLabel) {
  Load("");
  GameObject& play = Label("lbl_play");
  world.Frames(1);
  db().SetLabelTaskOwner(runner);
  UiTextAutoSetup& setup = *play.GetComponent<UiTextAutoSetup>();
  setup.SetupLabel();
  EXPECT_EQ(world.scene->tasks().RunningCount(*runner), 1u);
  EXPECT_EQ(world.scene->tasks().RunningCount(setup), 0u);
  play.SetActive(false);
  EXPECT_EQ(world.scene->tasks().RunningCount(*runner), 1u);
  world.Frames(2);
  EXPECT_EQ(world.scene->tasks().RunningCount(*runner), 0u);
}

// The type and its SetupLabel operation are looked up by name, so renaming either in the registry
// breaks this test.
TEST_F(UiTextAutoSetupTest, TemplatesCanNameTheLabelTypeAndTheDatabaseIsASingleton) {
  EXPECT_NE(world.registry.Find("UiTextAutoSetup"), nullptr);
  EXPECT_NE(world.registry.Find("UiTextAutoSetup")->FindOperation("SetupLabel"), nullptr);
  DatabaseManager* first = DatabaseManager::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->gameObject().name(), "(SINGLETON) DatabaseManager");
  EXPECT_EQ(DatabaseManager::Instance(), first);
}

}  // namespace
}  // namespace upward::test
