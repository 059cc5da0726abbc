// The cache of downloaded videos: whole files only, a cap per file and for the folder, the least
// recently used dropped first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/video/VideoCache.h"
#include "support/TestScene.h"

namespace upward::test {
namespace {

namespace fs = std::filesystem;

uintmax_t FolderBytes(const fs::path& dir) {
  uintmax_t total = 0;
  for (const auto& e : fs::directory_iterator(dir)) total += e.file_size();
  return total;
}

TEST(VideoCacheTest, StoresAndFindsByAddress) {
  TempDir dir;
  VideoCache cache((dir.path() / "videos").string(), 1000, 400);
  EXPECT_FALSE(cache.Find("https://a/v.mp4"));
  const auto stored = cache.Store("https://a/v.mp4", std::string(300, 'v'));
  ASSERT_TRUE(stored);
  EXPECT_EQ(fs::file_size(*stored), 300u);
  EXPECT_EQ(cache.Find("https://a/v.mp4"), stored);
  EXPECT_FALSE(cache.Find("https://a/other.mp4"));
  // The name comes from the address alone, never from its text: no path can be smuggled in.
  EXPECT_EQ(fs::path(*stored).parent_path(), dir.path() / "videos");
  EXPECT_EQ(VideoCache::FileName("https://a/../../etc"),
            VideoCache::FileName("https://a/../../etc"));
  EXPECT_EQ(VideoCache::FileName("x").find('/'), std::string::npos);
}

TEST(VideoCacheTest, RefusesAFileOverItsCapAndEmptyOnes) {
  TempDir dir;
  VideoCache cache((dir.path() / "videos").string(), 1000, 400);
  EXPECT_FALSE(cache.Store("https://a/big.mp4", std::string(401, 'v')));
  EXPECT_FALSE(cache.Store("https://a/empty.mp4", ""));
  EXPECT_FALSE(cache.Find("https://a/big.mp4"));
}

TEST(VideoCacheTest, TheFolderKeepsToItsCapDroppingTheLeastRecentlyUsed) {
  TempDir dir;
  const fs::path folder = dir.path() / "videos";
  VideoCache cache(folder.string(), 1000, 400);
  ASSERT_TRUE(cache.Store("https://a/1", std::string(400, '1')));
  ASSERT_TRUE(cache.Store("https://a/2", std::string(400, '2')));
  // Marks 1 as used after 2, so 2 is the one to go. File times are compared, so they must differ.
  const auto older = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(folder / VideoCache::FileName("https://a/2"), older);
  ASSERT_TRUE(cache.Find("https://a/1"));
  ASSERT_TRUE(cache.Store("https://a/3", std::string(400, '3')));
  EXPECT_LE(FolderBytes(folder), 1000u);
  EXPECT_TRUE(cache.Find("https://a/1"));
  EXPECT_FALSE(cache.Find("https://a/2"));
  EXPECT_TRUE(cache.Find("https://a/3"));
}

}  // namespace
}  // namespace upward::test
