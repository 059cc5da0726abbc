// The upward program itself, run as a child process on the simulated clock.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/store/SqliteStore.h"
#include "support/TestScene.h"

namespace upward::test {
namespace {

struct ProgramRun {
  int status = -1;
  std::string out;
};

ProgramRun RunProgram(const std::string& args) {
  ProgramRun r;
  const std::string command = std::string(UPWARD_PROGRAM) + " " + args + " 2>&1";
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
    const size_t end = std::min(out.find('\n', start), out.size());
    auto j = nlohmann::json::parse(out.substr(start, end - start), nullptr, false);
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
  EXPECT_NEAR(j["realTime"].get<double>(), 29.0 / 30.0, 1e-9);
  EXPECT_EQ(j["store"]["Coin"], 120);
  EXPECT_EQ(j["store"]["cpvideo"], "cached");
  EXPECT_TRUE(j["active"].is_array());
  EXPECT_TRUE(j["game"].is_object());
  // A second run reads what the first stored.
  const ProgramRun again = RunProgram("--headless --seconds 0.2 --data " + DataDir() +
                                      " --pref-dir " + prefs.str() + " --dump");
  EXPECT_EQ(LastJson(again.out)["store"]["Coin"], 120);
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
    auto store = SqliteStore::Open(prefs.str());
    store->SetString("cpvideo", std::string("[\"caf\xE9\"]"));
    store->SetInt(std::string("k\xFF\xFE"), 7);
    store->SetString("plain", "d\xC3\xA9j\xC3\xA0");  // valid UTF-8 stays as it is
  }
  const ProgramRun r = RunProgram("--headless --seconds 0.2 --data " + DataDir() + " --pref-dir " +
                                  prefs.str() + " --dump");
  EXPECT_EQ(r.status, 0) << r.out;
  const nlohmann::json j = LastJson(r.out);
  ASSERT_TRUE(j.is_object()) << r.out;
  EXPECT_EQ(j["store"]["cpvideo"], "[\"caf\\xE9\"]");
  EXPECT_EQ(j["store"]["k\\xFF\\xFE"], 7);
  EXPECT_EQ(j["store"]["plain"], "d\xC3\xA9j\xC3\xA0");
}

}  // namespace
}  // namespace upward::test
