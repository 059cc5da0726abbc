// The upward program itself, run as a child process on the simulated clock.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/store/SqliteStore.h"
#include "support/TestScene.h"

namespace upward::test {
namespace {

// The status stays -1 when the program could not be started or did not exit normally, which keeps
// a crash apart from an exit code such as 2.
struct ProgramRun {
  int status = -1;
  std::string out;
};

// env: assignments put before the command ("NAME=value ...").
ProgramRun RunProgram(const std::string& args, const std::string& env = "") {
  ProgramRun r;
  const std::string command =
      (env.empty() ? "" : env + " ") + std::string(UPWARD_PROGRAM) + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  std::array<char, 4096> buffer{};
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The last line of the output that parses as a JSON object.
nlohmann::json LastJson(const std::string& out) {
  nlohmann::json found;
  size_t start = 0;
  while (start < out.size()) {
    // A last line without a newline makes find return npos; the minimum turns that into the end of
    // the text, and start then passes it and ends the loop.
    const size_t end = std::min(out.find('\n', start), out.size());
    auto j = nlohmann::json::parse(out.substr(start, end - start), nullptr, false);
    // Log lines parse to a discarded value and bare numbers or arrays are not objects, so both are
    // passed over. Later objects overwrite earlier ones; with none, the result stays null and the
    // callers' is_object() checks fail.
    if (j.is_object()) found = j;
    start = end + 1;
  }
  return found;
}

TEST(ProgramTest, HeadlessRunDumpsItsStateAndKeepsPrefs) {
  TempDir prefs;
  const ProgramRun r = RunProgram("--headless --seconds 1 --data " + DataDir() + " --pref-dir " +
                                  prefs.str() + " --pref Coin=120 --pref cpvideo=cached --dump");
  const nlohmann::json j = LastJson(r.out);
  ASSERT_TRUE(j.is_object()) << r.out;
  EXPECT_EQ(j["frames"], 30);
  // 30 frames span 29 steps of 1/30 s, so the clock reads about 0.967 at the last frame, not 1.
  EXPECT_NEAR(j["realTime"].get<double>(), 29.0 / 30.0, 1e-9);
  EXPECT_EQ(j["store"]["Coin"], 120);
  EXPECT_EQ(j["store"]["cpvideo"], "cached");
  EXPECT_TRUE(j["active"].is_array());
  EXPECT_TRUE(j["game"].is_object());
  // A second run reads what the first stored.
  const ProgramRun again = RunProgram("--headless --seconds 0.2 --data " + DataDir() +
                                      " --pref-dir " + prefs.str() + " --dump");
  // This run was given no --pref, so 120 can only come from the preference folder.
  EXPECT_EQ(LastJson(again.out)["store"]["Coin"], 120);
}

// libmpv and everything it pulls in are not mapped at start: the dynamic loader, asked to report
// every library it loads, names none of them on the way to the home screen (where no video plays
// without a promotion list).
TEST(ProgramTest, TheVideoLibraryIsNotLoadedAtStart) {
  TempDir prefs;
  const ProgramRun r = RunProgram("--headless --seconds 5 --data " + DataDir() + " --pref-dir " +
                                      prefs.str() + " --pref AdsConsent=1 --dump",
                                  "LD_DEBUG=files");
  ASSERT_EQ(r.status, 0) << r.out.substr(0, 2000);
  EXPECT_NE(r.out.find("file=libSDL2-2.0.so.0"), std::string::npos) << "the loader reports";
  EXPECT_EQ(r.out.find("file=libmpv"), std::string::npos);
  EXPECT_EQ(r.out.find("file=libavcodec"), std::string::npos);
  const nlohmann::json j = LastJson(r.out);
  ASSERT_TRUE(j.is_object());
  EXPECT_TRUE(j["active"].dump().find("HomeScreen") != std::string::npos);
}

TEST(ProgramTest, MalformedOptionsAndScriptsFailWithTheirLine) {
  TempDir dir;
  const ProgramRun unknown = RunProgram("--headless --bogus");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.out.find("unknown option \"--bogus\""), std::string::npos);
  const auto script = dir.Write("bad.txt", "0.5 tap 0.5 0.5\n1.0 wiggle\n");
  const ProgramRun bad = RunProgram("--headless --data " + DataDir() + " --pref-dir " + dir.str() +
                                    " --input " + script.string());
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.out.find("line 2: unknown event \"wiggle\""), std::string::npos) << bad.out;
}

TEST(ProgramTest, StoredBytesThatAreNotUtf8AreDumpedEscaped) {
  TempDir prefs;
  {
    // The block ends this store's life before the program opens the same folder.
    auto store = SqliteStore::Open(prefs.str());
    store->SetString("cpvideo", std::string("[\"caf\xE9\"]"));
    // Keys are escaped as well as values; FF and FE cannot occur in UTF-8.
    store->SetInt(std::string("k\xFF\xFE"), 7);
    store->SetString("plain", "d\xC3\xA9j\xC3\xA0");  // valid UTF-8 stays as it is
  }
  const ProgramRun r = RunProgram("--headless --seconds 0.2 --data " + DataDir() + " --pref-dir " +
                                  prefs.str() + " --dump");
  EXPECT_EQ(r.status, 0) << r.out;
  const nlohmann::json j = LastJson(r.out);
  ASSERT_TRUE(j.is_object()) << r.out;
  // The doubled backslash is one character in the result: the single byte E9 has become the four
  // characters \xE9.
  EXPECT_EQ(j["store"]["cpvideo"], "[\"caf\\xE9\"]");
  EXPECT_EQ(j["store"]["k\\xFF\\xFE"], 7);
  EXPECT_EQ(j["store"]["plain"], "d\xC3\xA9j\xC3\xA0");
}

namespace fs = std::filesystem;

// What a file of the data folder is replaced by: text, nothing (removed) or a FIFO.
struct Replacement {
  // The text is used by Text alone; Missing and Fifo ignore it.
  enum Kind { Text, Missing, Fifo } kind = Text;
  std::string text;
};

// The build's data folder as links into it, except the files replaced here.
class DataWith {
 public:
  // Keys are paths relative to the data folder, with forward slashes, as in DB/ui.txt. Mirror
  // reads replaced_ and fills dir_, so it runs in the body, after both members exist.
  explicit DataWith(std::map<std::string, Replacement> replaced) : replaced_(std::move(replaced)) {
    Mirror(DataDir(), dir_.path(), "");
  }
  std::string str() const { return dir_.str(); }

 private:
  // True for a replaced file and for the folders leading to it. With DB/ui.txt replaced, both
  // DB/ui.txt and DB match; the added slash keeps a folder named D from matching.
  bool Touches(const std::string& relative) const {
    for (const auto& [path, r] : replaced_)
      if (path == relative || path.rfind(relative + "/", 0) == 0) return true;
    return false;
  }
  // Links what is untouched, whole folders included, and makes real folders only on the way to a
  // replacement. If such a folder were a link, the replacement would be written into the build's
  // own data. Only entries found in the source are visited, so a key that names no existing file
  // has no effect.
  void Mirror(const fs::path& from, const fs::path& to, const std::string& relative) {
    for (const auto& entry : fs::directory_iterator(from)) {
      const std::string name = entry.path().filename().string();
      const std::string rel = relative.empty() ? name : relative + "/" + name;
      if (!Touches(rel)) {
        fs::create_symlink(entry.path(), to / name);
      } else if (entry.is_directory()) {
        fs::create_directory(to / name);
        Mirror(entry.path(), to / name, rel);
      } else {
        // A touched entry that is no folder is itself a key, so at() finds it. Missing matches
        // neither branch below, which leaves the name absent.
        const Replacement& r = replaced_.at(rel);
        if (r.kind == Replacement::Text) dir_.Write(rel, r.text);
        if (r.kind == Replacement::Fifo) {
          EXPECT_EQ(::mkfifo((to / name).c_str(), 0600), 0);
        }
      }
    }
  }

  TempDir dir_;
  std::map<std::string, Replacement> replaced_;
};

TEST(ProgramTest, AWorldTemplateThatCannotBeBuiltStopsTheStartNamingIt) {
  // Plain pointers rather than strings in the table: GCC 12 at -O3 takes the strings of an
  // aggregate-initialised table for possibly uninitialised, and the release build stops on it.
  struct Case {
    const char* file;
    Replacement::Kind kind;
    const char* text;
    const char* named;
  };
  // The cases differ in how the template fails: file absent, JSON cut short, unknown component
  // type, and a FIFO without a writer, on which a plain open for reading would block.
  const Case cases[] = {
      {"Prefabs/Players/Player3.json", Replacement::Missing, "",
       "character template Prefabs/Players/Player3"},
      {"Prefabs/Stages/Stage50.json", Replacement::Text,
       "{\"name\": ", "stage template Prefabs/Stages/Stage50"},
      {"Prefabs/Stages/Stage1.json", Replacement::Text, R"({"components": [{"type": "Nope"}]})",
       "stage template Prefabs/Stages/Stage1"},
      {"Prefabs/Property/Diamond.json", Replacement::Missing, "",
       "world template Prefabs/Property/Diamond"},
      {"Prefabs/Property/Rope.json", Replacement::Fifo, "", "world template Prefabs/Property/Rope"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    DataWith data({{c.file, Replacement{c.kind, c.text}}});
    TempDir prefs;
    const ProgramRun r =
        RunProgram("--headless --seconds 20 --data " + data.str() + " --pref-dir " + prefs.str());
    EXPECT_EQ(r.status, 2) << r.out;
    const std::string error = std::string("upward: cannot start: ") + c.named;
    const size_t at = r.out.find(error);
    EXPECT_NE(at, std::string::npos) << r.out;
    // Searches on from just past the first match. If there was none, at + 1 wraps to 0 and the
    // whole text is searched again, so only the check above fails.
    EXPECT_EQ(r.out.find(error, at + 1), std::string::npos) << "said more than once:\n" << r.out;
  }
}

TEST(ProgramTest, ADeviceOrAFifoGivenAsAFileNeitherAbortsNorHangs) {
  TempDir dir;
  const fs::path fifo = dir.path() / "script.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // 16777217 bytes, one over the limit. Blank lines are valid in a script, so size is the only
  // ground for refusing it.
  const auto big = dir.Write("big.txt", std::string((16u << 20) + 1, '\n'));
  struct Case {
    std::string input;
    std::string error;
  };
  // /dev/zero never reaches an end and the FIFO never gets a writer, so each must be turned down
  // by its file type before it is read.
  const Case cases[] = {
      {"/dev/zero", "not a regular file"},
      {fifo.string(), "not a regular file"},
      {big.string(), "file over 16777216 bytes"},
      {(dir.path() / "none.txt").string(), "No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const ProgramRun r = RunProgram("--headless --data " + DataDir() + " --pref-dir " + dir.str() +
                                    " --input " + c.input);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("cannot read input script " + c.input + ": " + c.error), std::string::npos)
        << r.out;
  }

  // A FIFO in place of a language file: that text is not there, and the game plays on.
  DataWith data({{"DB/ui.txt", {Replacement::Fifo, ""}}});
  const ProgramRun r =
      RunProgram("--headless --seconds 6 --dump --data " + data.str() + " --pref-dir " + dir.str());
  EXPECT_EQ(r.status, 0) << r.out;
  const nlohmann::json game = LastJson(r.out)["game"];
  // A missing screen reads as 0, so this also demands that the key is there.
  EXPECT_GT(game.value("screen", 0), 0) << r.out;
  EXPECT_FALSE(game.contains("startUpError")) << r.out;
}

}  // namespace
}  // namespace upward::test

namespace upward::test {
namespace {

// The program started with its output on a pipe, to be signalled while it runs.
struct Started {
  pid_t pid = -1;
  int out = -1;
};

Started StartProgram(const std::vector<std::string>& args) {
  Started s;
  int fds[2];
  if (pipe(fds) != 0) return s;
  s.pid = fork();
  if (s.pid == 0) {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(UPWARD_PROGRAM));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(UPWARD_PROGRAM, argv.data());
    std::_Exit(127);
  }
  close(fds[1]);
  s.out = fds[0];
  return s;
}

// Reads the program's output to its end and waits for it: its exit code, or -1 when it has not
// ended within the seconds given (it is then killed).
int Finish(const Started& s, std::string& out, int seconds = 60) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(s.pid, SIGKILL);
      break;
    }
    pollfd p{s.out, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = read(s.out, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  close(s.out);
  int status = 0;
  waitpid(s.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ProgramSignalTest : public ::testing::TestWithParam<int> {};

// Ended by the system rather than by its time, a headless run writes what the end of its time
// writes and saves the store.
TEST_P(ProgramSignalTest, EndsAHeadlessRunAsItsTimeDoes) {
  TempDir dir;
  const fs::path stats = dir.path() / "stats.json";
  const fs::path shot = dir.path() / "last.png";
  const Started s = StartProgram({"--headless", "--seconds", "100000", "--data", DataDir(),
                                  "--pref-dir", (dir.path() / "prefs").string(), "--pref",
                                  "Coin=321", "--dump", "--frame-stats", stats.string(),
                                  "--screenshot", shot.string()});
  ASSERT_GT(s.pid, 0);
  // Once the store is open the game is well into its start-up.
  for (int i = 0; i < 3000 && !fs::exists(dir.path() / "prefs" / "prefs.sqlite"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(s.pid, GetParam());
  std::string out;
  EXPECT_EQ(Finish(s, out), 0) << out;
  const nlohmann::json j = LastJson(out);
  ASSERT_TRUE(j.is_object()) << out;
  EXPECT_EQ(j["store"]["Coin"], 321);
  // A signal in the start-up ends the run before its first frame; that is an end as well.
  EXPECT_GE(j["frames"].get<int>(), 0);
  EXPECT_TRUE(fs::exists(stats));
  EXPECT_TRUE(fs::exists(shot));
  EXPECT_EQ(SqliteStore::Open((dir.path() / "prefs").string())->GetInt("Coin", 0), 321);
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramSignalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return std::string(param.param == SIGTERM ? "Term" : "Interrupt");
                         });

// A file the run would write at its end that cannot be written stops the run at its start.
TEST(ProgramTest, AnOutputThatCannotBeWrittenIsRefusedAtTheStart) {
  TempDir dir;
  const fs::path fifo = dir.path() / "out.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir.path() / "folder");
  const std::string missing = (dir.path() / "none" / "out").string();
  const struct {
    std::string option;
    std::string file;
  } cases[] = {
      {"--frame-stats", missing},
      {"--screenshot", missing},
      {"--screenshot-at 1", missing},
      {"--frame-stats", fifo.string()},
      {"--screenshot", (dir.path() / "folder").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option + " " + c.file);
    const auto started = std::chrono::steady_clock::now();
    const ProgramRun r = RunProgram("--headless --seconds 100000 --data " + DataDir() +
                                    " --pref-dir " + dir.str() + " " + c.option + " " + c.file);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("cannot write " + c.file), std::string::npos) << r.out;
    // Refused before a single frame, not after 100000 s of play.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  }
}

// Without the advertising views nothing of the banner is on the screen, and the dump says so.
TEST(ProgramTest, TheBannerIsNotShownWithoutItsView) {
  TempDir prefs;
  DataWith data({{"Prefabs/UI/AdViews.json", {Replacement::Missing, ""}}});
  const ProgramRun r = RunProgram("--headless --seconds 8 --dump --data " + data.str() +
                                  " --pref-dir " + prefs.str() + " --pref AdsConsent=1");
  const nlohmann::json j = LastJson(r.out);
  ASSERT_TRUE(j.is_object()) << r.out;
  EXPECT_TRUE(j["ads"]["banner"]["loaded"]) << r.out;
  EXPECT_FALSE(j["ads"]["banner"]["shown"]);
}

}  // namespace
}  // namespace upward::test
