// The install tree: installed into a temporary prefix, the desktop files are where a desktop
// looks for them, and the installed game runs headless from there on the data it installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/TestScene.h"

namespace upward::test {
namespace {

namespace fs = std::filesystem;

// Runs a shell command and returns what it prints on standard output. The status is the raw value
// from pclose, not an exit code, so compare it with 0 only; it stays untouched when the pipe
// cannot be opened.
std::string Output(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  *status = pclose(p);
  return out;
}

TEST(Install, TheInstalledGameRunsFromItsPrefixWithItsDesktopFiles) {
  TempDir prefix;
  int status = 0;
  Output(std::string(UPWARD_CMAKE_COMMAND) + " --install " + UPWARD_BUILD_DIR + " --prefix " +
             prefix.str() + " >/dev/null 2>&1",
         &status);
  ASSERT_EQ(status, 0) << "cmake --install failed";

  const fs::path p = prefix.path();
  const char* expected[] = {
      "bin/upward",
      "share/upward/data/Scenes/Main.json",
      "share/upward/data/Sprites/UI/emblem.svg",
      "share/applications/upward.desktop",
      "share/metainfo/upward.metainfo.xml",
      "share/icons/hicolor/scalable/apps/upward.svg",
      "share/icons/hicolor/48x48/apps/upward.png",
      "share/icons/hicolor/256x256/apps/upward.png",
  };
  // EXPECT rather than ASSERT, so one run lists the missing files together.
  for (const char* file : expected) EXPECT_TRUE(fs::exists(p / file)) << file;

  // A machine without this tool fails here as well, because the shell then exits with 127.
  Output("desktop-file-validate " + (p / "share/applications/upward.desktop").string() +
             " >/dev/null 2>&1",
         &status);
  EXPECT_EQ(status, 0) << "desktop-file-validate refuses the .desktop file";

  TempDir prefs;
  // No --data is given, so the program has to find its data by itself. Standard error is dropped
  // to leave only the dump for the parser.
  const std::string json =
      Output("SDL_AUDIODRIVER=dummy " + (p / "bin/upward").string() +
                 " --headless --seconds 4 --dump --pref-dir " + prefs.str() + " 2>/dev/null",
             &status);
  ASSERT_EQ(status, 0);
  // The false turns exceptions off: bad JSON becomes a discarded value, and the next check can
  // print the output.
  const nlohmann::json dump = nlohmann::json::parse(json, nullptr, false);
  ASSERT_FALSE(dump.is_discarded()) << json;
  // Both sides are resolved first, so symbolic links or dot segments in the paths do not matter.
  EXPECT_EQ(fs::weakly_canonical(dump["dataDir"].get<std::string>()),
            fs::weakly_canonical(p / "share/upward/data"))
      << "the installed game uses the data it installed";
  EXPECT_TRUE(dump["game"]["startUpDone"].get<bool>());
  EXPECT_EQ(dump["game"]["screen"], 1) << "the home screen";
}

}  // namespace
}  // namespace upward::test
