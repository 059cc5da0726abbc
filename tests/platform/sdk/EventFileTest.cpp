// The local SDK providers' event files: one JSON object a line, each file kept under its cap by
// rotating to one older file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/analytics/Analytics.h"
#include "platform/sdk/EventFile.h"
#include "support/TestScene.h"

namespace upward::test {
namespace {

namespace fs = std::filesystem;

// Every line of a file parses as one JSON object.
int ValidLines(const fs::path& file) {
  std::ifstream in(file);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return -1;
    ++n;
  }
  return n;
}

TEST(EventFileTest, AFileNeverPassesItsCapAndKeepsOneOlderFile) {
  const struct {
    size_t cap;
    int events;
  } cases[] = {{256, 200}, {4096, 1000}, {64 * 1024, 3000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cap);
    TempDir dir;
    EventFile file((dir.path() / "e.jsonl").string(), c.cap);
    for (int i = 0; i < c.events; ++i)
      ASSERT_TRUE(file.Append({{"event", "e"}, {"n", i}, {"text", "line\nbreak \x01"}}));
    EXPECT_LE(fs::file_size(file.path()), c.cap);
    ASSERT_TRUE(fs::exists(file.rotatedPath()));
    EXPECT_LE(fs::file_size(file.rotatedPath()), c.cap);
    EXPECT_GT(ValidLines(file.path()), 0);
    EXPECT_GT(ValidLines(file.rotatedPath()), 0);
    // Only the file and its one older copy: the folder stays bounded.
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 2);
  }
}

TEST(EventFileTest, AnEventOverTheCapIsDroppedAndNothingElseIsLost) {
  TempDir dir;
  EventFile file((dir.path() / "e.jsonl").string(), 200);
  ASSERT_TRUE(file.Append({{"event", "small"}}));
  EXPECT_FALSE(file.Append({{"event", std::string(500, 'x')}}));
  EXPECT_EQ(ValidLines(file.path()), 1);
  EXPECT_FALSE(fs::exists(file.rotatedPath()));
}

TEST(EventFileTest, AnUnwritableFolderFailsWithoutThrowing) {
  EventFile file("/nonexistent-folder-of-upward/e.jsonl", 1024);
  EXPECT_FALSE(file.Append({{"event", "e"}}));
}

TEST(EventFileTest, AnalyticsKeepsToItsCap) {
  TempDir dir;
  LocalAnalytics analytics((dir.path() / "analytics.jsonl").string(), 1024);
  analytics.Initialize();
  for (int i = 0; i < 500; ++i)
    analytics.ProgressionEvent(ProgressionStatus::Complete, "0.1.0", "game", std::to_string(i));
  EXPECT_LE(fs::file_size(analytics.path()), 1024u);
  EXPECT_GT(ValidLines(analytics.path()), 0);
}

}  // namespace
}  // namespace upward::test
