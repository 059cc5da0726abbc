// What a desktop expects of the upward program, run as a child process: its version, a clear
// failure without a display, input scripts the game can take on time, and the stage test at the
// window size asked for.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/TestScene.h"

namespace upward::test {
namespace {

struct ProgramRun {
  int status = -1;
  std::string out;
};

// Runs the program with args after an env(1) prefix that sets or clears variables.
ProgramRun RunWith(const std::string& env, const std::string& args) {
  ProgramRun r;
  const std::string command = "env " + env + " " + UPWARD_PROGRAM + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  std::array<char, 4096> buffer{};
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The width and height a PNG file's header gives; 0 x 0 when it is none.
std::pair<int, int> PngSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::array<unsigned char, 24> h{};
  if (!in.read(reinterpret_cast<char*>(h.data()), h.size())) return {0, 0};
  auto be32 = [&](size_t at) {
    return static_cast<int>(h[at] << 24 | h[at + 1] << 16 | h[at + 2] << 8 | h[at + 3]);
  };
  return {be32(16), be32(20)};
}

TEST(DesktopProgram, VersionPrintsTheProjectVersionAndHelpNamesIt) {
  const ProgramRun version = RunWith("", "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("upward ") + UPWARD_VERSION + "\n");
  const ProgramRun help = RunWith("", "--help");
  EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
}

TEST(DesktopProgram, WithoutADisplayTheGameSaysSoAndFails) {
  // A console with a DRM device is a display of its own (SDL's KMSDRM driver draws on it).
  if (access("/dev/dri/card0", R_OK | W_OK) == 0)
    GTEST_SKIP() << "this machine has a DRM device SDL could draw on without a window system";
  TempDir prefs;
  const std::string args = "--seconds 1 --pref-dir " + prefs.str() + " --data " + DataDir();
  struct Case {
    const char* what;
    std::string env;
  };
  const Case cases[] = {
      {"no display named", "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER"},
      {"a display that is not there",
       "-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:97 XAUTHORITY=" + prefs.str() + "/none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramRun r = RunWith(c.env + " SDL_AUDIODRIVER=dummy", args);
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("upward: cannot open a display"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--headless"), std::string::npos) << "the way to play without one";
    // Headless needs no display at all.
    const ProgramRun headless = RunWith(c.env, "--headless " + args);
    EXPECT_EQ(headless.status, 0) << headless.out;
  }
  // A driver that shows nothing still runs when it is asked for by name, as the window tests do.
  const ProgramRun asked =
      RunWith("-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy",
          "--seconds 0.3 --pref-dir " + prefs.str() + " --data " + DataDir());
  EXPECT_EQ(asked.status, 0) << asked.out;
}

TEST(DesktopProgram, AScriptFasterThanTheGameTakesIsRefusedAtItsLine) {
  TempDir dir;
  // At 30 frames a second a tap takes two frames: its press, then its release.
  struct Case {
    const char* script;
    int refusedLine;  // 0: played
  };
  const Case cases[] = {
      {"1.0 tap 0.5 0.5\n1.0666 tap 0.5 0.5\n1.1333 tap 0.5 0.5\n", 0},  // 15 a second
      {"1.0 tap 0.5 0.5\n1.0333 tap 0.5 0.5\n", 2},                      // one a frame
      {"# two at once\n1.0 tap 0.5 0.5\n1.0 tap 0.5 0.5\n", 3},
      {"1.0 down 0.5 0.5\n1.0 up 0.5 0.5\n", 2},
      {"1.0 down 0.5 0.5\n1.0333 up 0.5 0.5\n1.0666 down 0.5 0.5\n1.1 up 0.5 0.5\n", 0},
      {"1.01 back\n1.02 back\n", 2},  // both in the frame from 1.033 s
      {"1.0 back\n1.0 key-up\n1.0 tap 0.5 0.5\n", 0},  // different keys and the pointer
      {"1.0 tap 0.5 0.5\n2.0 tap 0.5 0.5\n2.02 tap 0.5 0.5\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const auto file = dir.Write("script.txt", c.script);
    const ProgramRun r = RunWith("", "--headless --seconds 2.5 --data " + DataDir() + " --pref-dir " +
                                     dir.str() + " --input " + file.string());
    if (c.refusedLine == 0) {
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_EQ(r.out.find("sooner than the game can take it"), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.status, 2) << r.out;
      EXPECT_NE(r.out.find("script.txt: line " + std::to_string(c.refusedLine) +
                           ": "),
                std::string::npos)
          << r.out;
      EXPECT_NE(r.out.find("sooner than the game can take it"), std::string::npos) << r.out;
    }
  }
  // The stage test takes every tap in the frame it falls in, however close.
  const auto fast = dir.Write("fast.txt", "0.1 tap 0.5 0.5\n0.1 tap 0.5 0.5\n");
  const ProgramRun stage = RunWith("", "--stage-test 1 --seconds 1 --data " + DataDir() +
                                       " --input " + fast.string());
  EXPECT_EQ(stage.status, 0) << stage.out;
}

TEST(DesktopProgram, TheStageTestDrawsAtTheWindowSizeAskedFor) {
  TempDir dir;
  struct Case {
    std::string window;
    std::pair<int, int> size;
  };
  const Case cases[] = {{"", {540, 960}}, {"--window 360x800", {360, 800}},
                        {"--window 1280x720", {1280, 720}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    const std::string shot = (dir.path() / "shot.png").string();
    const ProgramRun r = RunWith("", "--stage-test 11 --data " + DataDir() + " " + c.window +
                                     " --screenshot-at 1 " + shot);
    ASSERT_EQ(r.status, 0) << r.out;
    const nlohmann::json result = nlohmann::json::parse(r.out.substr(r.out.rfind('{')), nullptr,
                                                        false);
    ASSERT_TRUE(result.is_object()) << r.out;
    EXPECT_TRUE(result["cleared"].get<bool>()) << "the recording clears at any window size";
    EXPECT_EQ(PngSize(shot), c.size);
  }
}

}  // namespace
}  // namespace upward::test
