/*
 * Checks that file reads accept regular files up to a byte limit and turn everything else into an
 * error instead of blocking. A fixture fills a temporary folder with one entry of each kind, and
 * the tests read them first through the free functions and then through a DataFolder rooted at the
 * same place.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/DataFolder.h"
#include "platform/LocalFile.h"
#include "support/TestScene.h"

namespace upward::test {
namespace {

namespace fs = std::filesystem;

// A folder holding one file of each kind a data file or a script could be replaced by.
struct Kinds {
  Kinds() {
    dir.Write("plain.txt", "hello");
    dir.Write("empty.txt", "");
    dir.Write("big.txt", std::string(1000, 'x'));
    fs::create_directory(dir.path() / "folder");
    // No process ever opens the other end of this pipe, so a plain blocking open for reading would
    // hang the test.
    EXPECT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir.path() / "zero");
    fs::create_symlink(dir.path() / "plain.txt", dir.path() / "link.txt");
  }
  TempDir dir;
};

TEST(LocalFile, ReadsRegularFilesOnlyAndWithinTheBound) {
  Kinds k;
  struct Case {
    const char* name;
    bool readable;
    const char* error;  // part of the error when not readable
  };
  const Case cases[] = {
      {"plain.txt", true, ""},
      {"empty.txt", true, ""},
      {"link.txt", true, ""},
      {"big.txt", false, "file over 999 bytes"},
      {"folder", false, "not a regular file"},
      {"fifo", false, "not a regular file"},  // would wait for a writer if opened plainly
      {"zero", false, "not a regular file"},  // would never end
      {"missing", false, "No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto text = ReadLocalFile((k.dir.path() / c.name).string(), 999, &error);
    EXPECT_EQ(text.has_value(), c.readable);
    // Readable cases have an empty error, which find locates at position 0, so this check passes
    // for them whatever the string holds.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // The type check ignores size: big.txt is regular even though its 1000 bytes exceed the limit
    // of 999.
    EXPECT_EQ(IsRegularFile((k.dir.path() / c.name).string()),
              c.readable || std::string(c.name) == "big.txt");
  }
  // The limit is inclusive: the five bytes of "hello" fit in 5 but not in 4.
  EXPECT_EQ(ReadLocalFile((k.dir.path() / "plain.txt").string(), 5).value_or(""), "hello");
  EXPECT_FALSE(ReadLocalFile((k.dir.path() / "plain.txt").string(), 4).has_value());
}

TEST(DataFolder, AFifoOrADeviceInPlaceOfADataFileIsAnErrorNotAHang) {
  Kinds k;
  DataFolder data(k.dir.str());
  for (const char* name : {"fifo", "zero", "folder"}) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_FALSE(data.Read(name, &error).has_value());
    EXPECT_NE(error.find(name), std::string::npos) << error;
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_FALSE(data.Exists(name));
  }
  EXPECT_EQ(data.Read("plain.txt").value_or(""), "hello");
  EXPECT_TRUE(data.Exists("plain.txt"));
  EXPECT_FALSE(data.Read("big.txt", nullptr, 10).has_value());
}

}  // namespace
}  // namespace upward::test
