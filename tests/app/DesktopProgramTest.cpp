// What a desktop expects of the upward program, run as a child process: its version, a clear
// failure without a display, input scripts the game can take on time, and the stage test at the
// window size asked for.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/GameApp.h"
#include "platform/AppInfo.h"
#include "platform/Scene.h"
#include "platform/Log.h"
#include "platform/UserFolders.h"
#include "platform/store/SqliteStore.h"
#include "platform/video/VideoCache.h"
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

// A virtual X display of the test's own (Xvfb on the first free number), stopped with the object.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x1000x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes the display's number once it takes clients; without Xvfb the pipe just ends.
    std::string number;
    char ch = 0;
    while (pid_ > 0 && read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  // ":N", or "" when no display could be started.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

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
       "-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:9997 XAUTHORITY=" + prefs.str() + "/none"},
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

TEST(DesktopProgram, OnAnXDisplayTheWindowOpensUnderTheAppsIdAndTheRunEndsWell) {
  VirtualDisplay x;
  if (x.display().empty())
    GTEST_SKIP() << "Xvfb could not be started (scripts/install-deps installs it)";
  TempDir prefs;
  // Two seconds of the real clock in a window, found meanwhile among the display's windows. The
  // system's display libraries (D-Bus, the GL driver SDL loads for X11) keep some allocations to
  // the end, which a sanitised build would report as the program's leaks; the game's own are
  // looked for in its headless runs.
  const std::string script =
      "export DISPLAY=" + x.display() + "; unset SDL_VIDEODRIVER WAYLAND_DISPLAY; " +
      "export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0; " +
      "SDL_AUDIODRIVER=dummy " + UPWARD_PROGRAM + " --seconds 2 --pref-dir " + prefs.str() +
      " --data " + DataDir() + " >/dev/null 2>&1 & game=$!; " +
      "for i in $(seq 100); do xwininfo -root -tree | grep '\"Upward\": (' && break; " +
      "sleep 0.1; done; wait $game; echo status $?";
  const auto file = prefs.Write("window.sh", script);
  std::string out;
  FILE* pipe = popen(("sh " + file.string()).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::array<char, 4096> buffer{};
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  pclose(pipe);
  const std::string id = APP_ID;
  EXPECT_NE(out.find("\"Upward\": (\"" + id + "\" \"" + id + "\")"), std::string::npos)
      << "the window's class is the app's id, as its launcher entry is named: " << out;
  EXPECT_NE(out.find("status 0"), std::string::npos) << out;
}

TEST(DesktopProgram, OnADisplayWithoutDirectRenderingTheWindowDrawsWithSDLsSoftwareRenderer) {
  VirtualDisplay x;
  if (x.display().empty())
    GTEST_SKIP() << "Xvfb could not be started (scripts/install-deps installs it)";
  TempDir prefs;
  // Xvfb offers GLX but no direct rendering: its GL is Mesa's, on the processor. A renderer the
  // user names is SDL's to make. (GL's driver keeps allocations to the end; see above.)
  const std::string env = "-u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=" + x.display() +
                          " SDL_AUDIODRIVER=dummy"
                          " ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0";
  const std::string args = "--seconds 1 --pref-dir " + prefs.str() + " --data " + DataDir();
  struct Case {
    const char* named;
    const char* line;
  };
  const Case cases[] = {
      {"", "draws with SDL's software renderer (the display offers no direct rendering)"},
      {"opengl", "draws with SDL's opengl renderer\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    const ProgramRun r = RunWith(env + " SDL_RENDER_DRIVER=" + c.named, args);
    EXPECT_EQ(r.status, 0) << r.out;
    if (LOG_ENABLED) {
      EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
    }
  }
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

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every regular file under root, relative to it, sorted.
std::vector<std::string> FilesUnder(const fs::path& root) {
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) files.push_back(fs::relative(it->path(), root).string());
  std::sort(files.begin(), files.end());
  return files;
}

// The environment of a player's machine: a home of the test's own, XDG folders as given.
std::string HomeEnv(const fs::path& home, const std::string& xdg) {
  return "-u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME -u XDG_CONFIG_HOME HOME=" +
         home.string() + " " + xdg;
}

TEST(UserFolders, TheStoreVideosAndEventFilesEachLiveInTheirXdgFolder) {
  struct Case {
    const char* what;
    std::string xdg;  // given relative to the home, "{H}" standing for it
    const char* data;
    const char* cache;
    const char* state;
  };
  const Case cases[] = {
      {"the defaults", "", ".local/share/upward", ".cache/upward", ".local/state/upward"},
      {"each variable set", "XDG_DATA_HOME={H}/d XDG_CACHE_HOME={H}/c XDG_STATE_HOME={H}/s",
       "d/upward", "c/upward", "s/upward"},
      {"a relative variable is ignored", "XDG_CACHE_HOME=rel XDG_STATE_HOME=rel",
       ".local/share/upward", ".cache/upward", ".local/state/upward"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir home;
    std::string xdg = c.xdg;
    for (size_t at; (at = xdg.find("{H}")) != std::string::npos;) xdg.replace(at, 3, home.str());
    const std::string env = HomeEnv(home.path(), xdg);
    const ProgramRun first = RunWith(env, "--headless --seconds 1 --data " + DataDir() +
                                              " --pref Coin=321");
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_TRUE(fs::is_regular_file(home.path() / c.data / SqliteStore::FILE_NAME));
    EXPECT_TRUE(fs::is_regular_file(home.path() / c.state / "social.jsonl"));
    EXPECT_TRUE(fs::is_directory(home.path() / c.cache));
    // Nothing else anywhere: one folder per place, named once.
    for (const std::string& file : FilesUnder(home.path()))
      EXPECT_TRUE(file.rfind(c.data, 0) == 0 || file.rfind(c.state, 0) == 0) << file;
    EXPECT_FALSE(fs::exists(home.path() / ".local/share/Upward"));
    const ProgramRun again = RunWith(env, "--headless --seconds 0.2 --dump --data " + DataDir());
    EXPECT_NE(again.out.find("\"Coin\":321"), std::string::npos) << "the second launch reads it";
  }
}

// Lays out what an earlier version kept in its one folder: a store holding coins, with part of
// it still in its write-ahead log (copied while open, as a killed process leaves it), an event
// file and its older copy, and a cached video.
void LayOutEarlierFolder(const fs::path& earlier, int coins) {
  fs::create_directories(earlier / VIDEO_CACHE_FOLDER);
  TempDir live;
  auto store = SqliteStore::Open(live.str());
  store->SetInt("Coin", coins);
  for (const auto& entry : fs::directory_iterator(live.path()))
    fs::copy_file(entry.path(), earlier / entry.path().filename());
  std::ofstream(earlier / "social.jsonl") << "{\"event\":\"earlier\"}\n";
  std::ofstream(earlier / "analytics.jsonl.1") << "{\"event\":\"older\"}\n";
  std::ofstream(earlier / VIDEO_CACHE_FOLDER / "a1b2.mp4") << "video bytes";
}

TEST(UserFolders, AnEarlierVersionsFolderMovesIntoTheNewOnesWithNothingLost) {
  TempDir home;
  const fs::path earlier = home.path() / ".local/share/Upward/Upward";
  LayOutEarlierFolder(earlier, 4321);
  ASSERT_TRUE(fs::exists(earlier / (std::string(SqliteStore::FILE_NAME) + "-wal")))
      << "the store's last values are still in its log";
  const std::string env = HomeEnv(home.path(), "");
  const ProgramRun r = RunWith(env, "--headless --seconds 1 --dump --data " + DataDir());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\"Coin\":4321"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(home.path() / ".local/share/Upward")) << "the earlier folder is gone";
  EXPECT_EQ(ReadAll(home.path() / ".cache/upward/videos/a1b2.mp4"), "video bytes");
  EXPECT_EQ(ReadAll(home.path() / ".local/state/upward/analytics.jsonl.1"),
            "{\"event\":\"older\"}\n");
  EXPECT_EQ(ReadAll(home.path() / ".local/state/upward/social.jsonl").rfind(
                "{\"event\":\"earlier\"}\n", 0),
            0u)
      << "the game goes on appending to the moved file";
  // Once only: a later launch finds the store where it now is.
  const ProgramRun again = RunWith(env, "--headless --seconds 0.2 --dump --data " + DataDir());
  EXPECT_NE(again.out.find("\"Coin\":4321"), std::string::npos);
}

TEST(UserFolders, AStoreAlreadyInTheNewPlaceIsKeptAndTheEarlierOneLeftAlone) {
  TempDir home;
  const std::string env = HomeEnv(home.path(), "");
  ASSERT_EQ(RunWith(env, "--headless --seconds 0.2 --pref Coin=10 --data " + DataDir()).status, 0);
  const fs::path earlier = home.path() / ".local/share/Upward/Upward";
  LayOutEarlierFolder(earlier, 99);
  std::ofstream(home.path() / ".local/state/upward/analytics.jsonl.1") << "newer\n";
  const ProgramRun r = RunWith(env, "--headless --seconds 0.2 --dump --data " + DataDir());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\"Coin\":10"), std::string::npos) << r.out;
  // What could not move stays where it was, whole; what could, moved.
  EXPECT_TRUE(fs::is_regular_file(earlier / SqliteStore::FILE_NAME));
  EXPECT_TRUE(fs::is_regular_file(earlier / (std::string(SqliteStore::FILE_NAME) + "-wal")));
  EXPECT_EQ(ReadAll(earlier / "analytics.jsonl.1"), "{\"event\":\"older\"}\n");
  EXPECT_EQ(ReadAll(home.path() / ".local/state/upward/analytics.jsonl.1"), "newer\n");
  EXPECT_EQ(ReadAll(home.path() / ".cache/upward/videos/a1b2.mp4"), "video bytes");
}

// The game's own services take their folders from the same place (in this process, so the
// video cache can be asked where it is).
TEST(UserFolders, TheVideoCacheIsInTheCacheFolder) {
  TempDir home;
  setenv("HOME", home.str().c_str(), 1);
  setenv("XDG_CACHE_HOME", (home.path() / "c").c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  GameConfig config;
  config.dataDir = DataDir();
  GameApp app(config);
  std::string error;
  ASSERT_TRUE(app.Build(&error)) << error;
  const VideoCache* cache = app.scene().Service<VideoCache>();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(fs::path(cache->folder()), home.path() / "c/upward" / VIDEO_CACHE_FOLDER);
}

}  // namespace
}  // namespace upward::test
