// The install tree: installed into a temporary prefix, the desktop files are where a desktop
// looks for them, named after the app's id, and pass the desktop's own validators; the manual
// page is whole and names every option; the installed game runs headless from there on the data
// it installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/AppInfo.h"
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

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// One install for every test here: the prefix lives as long as the test program.
const fs::path& InstalledPrefix() {
  static TempDir prefix;
  static const bool installed = [] {
    int status = 0;
    Output(std::string(UPWARD_CMAKE_COMMAND) + " --install " + UPWARD_BUILD_DIR + " --prefix " +
               prefix.str() + " >/dev/null 2>&1",
           &status);
    return status == 0;
  }();
  EXPECT_TRUE(installed) << "cmake --install failed";
  return prefix.path();
}

TEST(Install, TheInstalledGameRunsFromItsPrefixWithItsDesktopFiles) {
  const fs::path& p = InstalledPrefix();
  const std::string id = APP_ID;
  const std::string expected[] = {
      "bin/upward",
      "share/upward/data/Scenes/Main.json",
      "share/upward/data/Sprites/UI/emblem.svg",
      "share/applications/" + id + ".desktop",
      "share/metainfo/" + id + ".metainfo.xml",
      "share/man/man6/upward.6",
      "share/icons/hicolor/scalable/apps/" + id + ".svg",
      "share/icons/hicolor/48x48/apps/" + id + ".png",
      "share/icons/hicolor/256x256/apps/" + id + ".png",
  };
  for (const std::string& file : expected) EXPECT_TRUE(fs::exists(p / file)) << file;

  TempDir prefs;
  int status = 0;
  const std::string json =
      Output("SDL_AUDIODRIVER=dummy " + (p / "bin/upward").string() +
                 " --headless --seconds 4 --dump --pref-dir " + prefs.str() + " 2>/dev/null",
             &status);
  ASSERT_EQ(status, 0);
  const nlohmann::json dump = nlohmann::json::parse(json, nullptr, false);
  ASSERT_FALSE(dump.is_discarded()) << json;
  EXPECT_EQ(fs::weakly_canonical(dump["dataDir"].get<std::string>()),
            fs::weakly_canonical(p / "share/upward/data"))
      << "the installed game uses the data it installed";
  EXPECT_TRUE(dump["game"]["startUpDone"].get<bool>());
  EXPECT_EQ(dump["game"]["screen"], 1) << "the home screen";
}

TEST(Install, TheDesktopEntryAndMetainfoAreCleanAndAgree) {
  const fs::path& p = InstalledPrefix();
  const std::string id = APP_ID;
  const fs::path desktop = p / "share/applications" / (id + ".desktop");
  const fs::path metainfo = p / "share/metainfo" / (id + ".metainfo.xml");
  int status = 0;
  const std::string entryReport = Output("desktop-file-validate " + desktop.string() + " 2>&1", &status);
  EXPECT_EQ(status, 0) << entryReport;
  EXPECT_EQ(entryReport, "") << "no hint either";
  const std::string report =
      Output("appstreamcli validate --no-net --strict --pedantic " + metainfo.string() + " 2>&1",
             &status);
  EXPECT_EQ(status, 0) << report;
  EXPECT_EQ(report.find("I: "), std::string::npos) << report;
  EXPECT_EQ(report.find("P: "), std::string::npos) << report;

  // Named after the id, with the icon, the window class and the release the program reports.
  const std::string entry = ReadAll(desktop);
  EXPECT_NE(entry.find("\nIcon=" + id + "\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nStartupWMClass=" + id + "\n"), std::string::npos) << entry;
  const std::string meta = ReadAll(metainfo);
  EXPECT_NE(meta.find("<id>" + id + "</id>"), std::string::npos);
  EXPECT_NE(meta.find("<launchable type=\"desktop-id\">" + id + ".desktop</launchable>"),
            std::string::npos);
  for (const char* element : {"<project_license>", "<developer_name>", "<url type=\"homepage\">",
                              "<screenshot type=\"default\">"})
    EXPECT_NE(meta.find(element), std::string::npos) << element;
  const std::string version = Output((p / "bin/upward").string() + " --version", &status);
  EXPECT_NE(meta.find("<release version=\"" + std::string(APP_VERSION) + "\""),
            std::string::npos);
  EXPECT_EQ(version, "upward " + std::string(APP_VERSION) + "\n");
  // Every screenshot named is one of the repository's, which are published under the address.
  const std::regex image("<image[^>]*>[^<]*/screenshots/([^<]+)</image>");
  int images = 0;
  for (std::sregex_iterator it(meta.begin(), meta.end(), image), end; it != end; ++it, ++images)
    EXPECT_TRUE(fs::is_regular_file(fs::path(UPWARD_TEST_SOURCE_DIR) / "../docs/screenshots" /
                                    (*it)[1].str()))
        << (*it)[1];
  EXPECT_GT(images, 0);
}

TEST(Install, TheManualPageIsWholeAndNamesEveryOption) {
  const fs::path page = InstalledPrefix() / "share/man/man6/upward.6";
  int status = 0;
  // groff warns about every macro or escape it cannot take.
  const std::string warnings =
      Output("groff -man -ww -z -Tutf8 " + page.string() + " 2>&1", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(warnings, "");
  // The NAME line is what apropos and whatis index.
  const std::string whatis = Output("lexgrog " + page.string() + " 2>&1", &status);
  EXPECT_EQ(status, 0) << whatis;
  EXPECT_NE(whatis.find("\"upward - a portrait arcade game"), std::string::npos) << whatis;
  const std::string text =
      Output("MANWIDTH=100 man --no-hyphenation --no-justification -l " + page.string() +
                 " 2>/dev/null",
             &status);
  const std::string help = Output(std::string(UPWARD_PROGRAM) + " --help", &status);
  const std::regex option("(--[a-z][a-z-]*)");
  int options = 0;
  for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it, ++options)
    EXPECT_NE(text.find((*it)[1].str()), std::string::npos) << (*it)[1] << " is not in the page";
  EXPECT_GT(options, 20);
}

}  // namespace
}  // namespace upward::test
