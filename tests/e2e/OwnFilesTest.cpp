// The files the game keeps for itself are used only when they are regular files: a FIFO put in
// the place of an event file, the store's journal, a video's part file or the CA file given for
// the promotion server is refused, and the game plays on and quits. Each launch runs in a child
// process with a deadline, so a hang fails the test instead of holding the run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "e2e/GameRun.h"
#include "platform/store/SqliteStore.h"
#include "platform/video/VideoCache.h"
#include "services/SDKController.h"
#include "support/PromoServer.h"

namespace upward::test {
namespace {

namespace fs = std::filesystem;

// The child's exit code, or -1 when it had not ended by the deadline (it is then killed).
int InChild(const std::function<int()>& body, int seconds = 60) {
  const pid_t child = fork();
  if (child < 0) return -2;
  if (child == 0) std::_Exit(body());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

nlohmann::json Routes() {
  return {{SDKController::ENDPOINT_PATH,
           {{"body", nlohmann::json::array({{{"Platform", 1},
                                             {"Package", "a.one"},
                                             {"Title", "One"},
                                             {"URL", "https://play.example/a.one"},
                                             {"VideoURL", "{ORIGIN}/videos/promo.mp4"}}})
                         .dump()}}},
          {"/videos/promo.mp4",
           {{"bodyFile", UPWARD_TEST_SOURCE_DIR "/../tools/promoserver/promo.mp4"}}}};
}

struct Place {
  const char* name;
  // The FIFO's path inside the store folder ("" for the CA file, made beside it).
  std::function<std::string(const PromoServer&)> path;
  friend void PrintTo(const Place& p, std::ostream* os) { *os << p.name; }
};

class OwnFilesTest : public ::testing::TestWithParam<Place> {};

TEST_P(OwnFilesTest, AFifoInItsPlaceIsRefusedWithoutAHang) {
  PromoServer server(Routes());
  ASSERT_TRUE(server.ok());
  TempDir prefs;
  TempDir other;
  SqliteStore::Open(prefs.str())->SetInt("Coin", 120);
  fs::remove(prefs.path() / "prefs.sqlite.lock");
  const std::string relative = GetParam().path(server);
  const fs::path fifo = relative.empty() ? other.path() / "ca.fifo" : prefs.path() / relative;
  fs::create_directories(fifo.parent_path());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const bool caCase = relative.empty();

  const int code = InChild([&] {
    int out = 0;
    {
      GameRun run(
          [&](GameConfig& c) {
            c.promoHost = server.host();
            c.promoCa = caCase ? fifo.string() : server.caFile();
          },
          prefs.str());
      if (!run.StartUp()) return 1;
      if (run.game().GetCoin() != 120) out |= 2;
      // The list and the video are fetched, the panel shown again, over a few seconds.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
      bool shownAgain = false;
      while (std::chrono::steady_clock::now() < until) {
        run.Frames(1);
        if (!shownAgain && SDKController::Instance()->isLoaded) {
          shownAgain = true;
          if (!run.Press("HomeScreen/CharactersButton")) out |= 4;
          if (!run.Press("ExitButton")) out |= 4;
        }
      }
      if (caCase == SDKController::Instance()->isLoaded) out |= 8;
    }
    return out;  // the game has quit, its fetch worker joined
  });
  EXPECT_EQ(code, 0) << "-1 hung; 1 no start, 2 stored coins lost, 4 no panel, 8 list";
  struct stat st {};
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left where it is";
}

INSTANTIATE_TEST_SUITE_P(
    Places, OwnFilesTest,
    ::testing::Values(
        Place{"SocialEvents", [](const PromoServer&) { return std::string("social.jsonl"); }},
        Place{"AnalyticsEvents",
              [](const PromoServer&) { return std::string("analytics.jsonl"); }},
        Place{"AttributionEvents",
              [](const PromoServer&) { return std::string("attribution.jsonl"); }},
        Place{"StoreJournal",
              [](const PromoServer&) { return std::string("prefs.sqlite-journal"); }},
        Place{"VideoPartFile",
              [](const PromoServer& s) {
                return "videos/" + VideoCache::FileName(s.origin() + "/videos/promo.mp4") +
                       ".part";
              }},
        Place{"PromotionCa", [](const PromoServer&) { return std::string(); }}),
    [](const ::testing::TestParamInfo<Place>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace upward::test
