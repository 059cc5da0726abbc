// The cross-promotion list and panel through the real game, headless, against the promotion
// server of tools/promoserver on loopback (HTTPS with its own certificate authority).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "platform/net/FetchService.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "platform/video/MpvLibrary.h"
#include "platform/video/VideoCache.h"
#include "platform/video/VideoPlayer.h"
#include "screens/UIManager.h"
#include "screens/uiAdsConsent.h"
#include "screens/uiHomeScreen.h"
#include "services/CPVideo.h"
#include "services/SDKController.h"
#include "support/PromoServer.h"

namespace upward::test {
namespace {

constexpr const char* LIST = "/crosspromotion/serve_ads_video.php";

nlohmann::json App(const std::string& package, const std::string& title,
                   const std::string& video = "{ORIGIN}/videos/promo.mp4") {
  return {{"Platform", 1},
          {"Package", package},
          {"Title", title},
          {"Description", "d"},
          {"URL", "https://play.example/" + package},
          {"VideoURL", video}};
}

// Answers: the list path with a body (the apps), and the committed promotion video.
nlohmann::json Routes(const nlohmann::json& list, int status = 200) {
  return {{LIST, {{"status", status}, {"body", list.dump()}}},
          {"/videos/promo.mp4",
           {{"bodyFile", UPWARD_TEST_SOURCE_DIR "/../tools/promoserver/promo.mp4"}}}};
}

std::function<void(GameConfig&)> Against(const PromoServer& server) {
  return [&server](GameConfig& c) {
    c.promoHost = server.host();
    c.promoCa = server.caFile();
  };
}

SDKController& Sdk() { return *SDKController::Instance(); }

// Runs frames until done() holds, for at most wallSeconds of the machine's clock: what is waited
// for here is another process (the server, libmpv's threads), which the simulated clock does not
// drive. Headless frames run far faster than real time, so the game's clock runs on meanwhile.
bool RunUntilWall(GameRun& run, const std::function<bool()>& done, double wallSeconds = 20) {
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<int>(wallSeconds * 1000));
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    run.Frames(1);
  }
  return done();
}

// True once the server has had the start-up's two fetches and none is still running.
bool FetchesSettled(GameRun& run, const PromoServer& server) {
  return server.count(LIST) >= 2 && run.scene().GetSystem<FetchService>()->activeCount() == 0;
}

// Leaves the home screen for the character screen and comes back: one more showing.
void ShowAgain(GameRun& run) {
  ASSERT_TRUE(run.Press("HomeScreen/CharactersButton"));
  ASSERT_TRUE(run.Press("CharacterSelectionScreen/ExitButton") || run.Press("ExitButton"));
  run.Frames(5);
}

TEST(CrossPromotionTest, FirstRunWithoutNetworkShowsNothingAndFetchesAtEveryShowing) {
  PromoServer server(Routes(nlohmann::json::array(), 503));
  ASSERT_TRUE(server.ok());
  GameRun run(Against(server));
  ASSERT_TRUE(run.StartUp());
  // The fetch from the start-up and the one of the first showing.
  ASSERT_TRUE(RunUntilWall(run, [&] { return server.count(LIST) >= 2; }));
  EXPECT_FALSE(Sdk().panelShown());
  EXPECT_FALSE(Sdk().isLoaded);
  ShowAgain(run);
  EXPECT_TRUE(RunUntilWall(run, [&] { return server.count(LIST) >= 3; }));
  EXPECT_FALSE(Sdk().panelShown());
  EXPECT_EQ(run.Dump()["store"].value("cpvideo", ""), "");
}

TEST(CrossPromotionTest, TheConsentPanelKeepsThePromotionPanelHiddenUntilItIsAnswered) {
  PromoServer server(Routes(nlohmann::json::array({App("a.one", "One")})));
  ASSERT_TRUE(server.ok());
  AdsSetup firstVisit;
  firstVisit.consentAnswered = false;
  GameRun run("", "en_GB", {}, "", Against(server), firstVisit);
  ASSERT_TRUE(run.StartUp());
  ASSERT_TRUE(RunUntilWall(run, [&] {
    return Sdk().isLoaded && run.scene().GetSystem<FetchService>()->activeCount() == 0;
  }));
  run.Frames(5);
  // The promotion panel lies on top of the canvas: shown under a modal panel it would draw over
  // it and take its taps.
  ASSERT_TRUE(run.ui().GetUIHomeScreen()->adsConsent->IsOpen());
  EXPECT_FALSE(Sdk().panelShown());
  ASSERT_TRUE(run.Press("NonPersonalisedButton"));
  run.Frames(2);
  EXPECT_FALSE(run.ui().GetUIHomeScreen()->adsConsent->IsOpen());
  EXPECT_TRUE(Sdk().panelShown());
}

TEST(CrossPromotionTest, WithPromotionOffTheListIsNeverAskedFor) {
  PromoServer server(Routes(nlohmann::json::array({App("a.one", "One")})));
  ASSERT_TRUE(server.ok());
  GameRun run([&](GameConfig& c) {
    Against(server)(c);
    c.promotion = false;
  });
  ASSERT_TRUE(run.StartUp());
  ShowAgain(run);
  ShowAgain(run);
  // A fetch, once asked for, stays running until a later frame's poll hands its reply over (the
  // start-up's own data-folder reads are over by now).
  FetchService& fetch = *run.scene().GetSystem<FetchService>();
  for (int f = 0; f < 30; ++f) {
    EXPECT_EQ(fetch.activeCount(), 0u) << "frame " << f;
    run.Frames(1);
  }
  EXPECT_EQ(server.count(LIST), 0);
  EXPECT_FALSE(Sdk().panelShown());
}

TEST(CrossPromotionTest, TheRequestNamesThisAppAndPlatformOne) {
  PromoServer server(Routes(nlohmann::json::array({App("a.one", "One")})));
  ASSERT_TRUE(server.ok());
  GameRun run(Against(server));
  ASSERT_TRUE(RunUntilWall(run, [&] { return server.count(LIST) >= 1; }));
  const std::string first = server.requests().front();
  EXPECT_EQ(first, std::string(LIST) + "?pkg=org.upward.game&plt=1");
}

TEST(CrossPromotionTest, QueryValuesAreEncoded) {
  PromoServer server(Routes(nlohmann::json::array()));
  ASSERT_TRUE(server.ok());
  GameRun run(Against(server));
  Sdk().packageApp = "a b&plt=9#x";
  EXPECT_EQ(Sdk().RequestAddress(),
            "https://" + server.host() + LIST + "?pkg=a%20b%26plt%3D9%23x&plt=1");
}

TEST(CrossPromotionTest, SecondRunWithoutNetworkShowsTheCachedListAtOnce) {
  TempDir prefs;
  {
    PromoServer server(Routes(nlohmann::json::array({App("a.one", "One"), App("a.two", "Two")})));
    ASSERT_TRUE(server.ok());
    GameRun run(Against(server), prefs.str());
    ASSERT_TRUE(run.StartUp());
    ASSERT_TRUE(RunUntilWall(run, [&] { return Sdk().isLoaded; }));
  }
  PromoServer down(Routes(nlohmann::json::array(), 500));
  ASSERT_TRUE(down.ok());
  GameRun run(Against(down), prefs.str());
  ASSERT_TRUE(run.StartUp());
  const nlohmann::json promo = run.Dump()["promo"];
  EXPECT_TRUE(promo["panelShown"]);
  EXPECT_EQ(promo["apps"], 2);
  EXPECT_FALSE(promo["listLoaded"]);
  EXPECT_EQ(promo["roll"], 1);
  EXPECT_TRUE(promo["current"] == "a.one" || promo["current"] == "a.two");
}

TEST(CrossPromotionTest, EachDrawIsShownTwiceThenDrawnAgain) {
  nlohmann::json apps = nlohmann::json::array();
  for (int i = 0; i < 40; ++i)
    apps.push_back(App("app." + std::to_string(i), "App " + std::to_string(i)));
  PromoServer server(Routes(apps));
  ASSERT_TRUE(server.ok());
  GameRun run(Against(server));
  ASSERT_TRUE(run.StartUp());
  ASSERT_TRUE(RunUntilWall(run, [&] { return Sdk().isLoaded; }));
  // The showing at the end of the start-up was the first.
  ASSERT_EQ(Sdk().roll, 1);
  std::vector<std::string> shown = {Sdk().currentCpApp.AppPackage()};
  for (int showing = 1; showing < 8; ++showing) {
    Sdk().ShowCPVideo();
    shown.push_back(Sdk().currentCpApp.AppPackage());
    EXPECT_TRUE(Sdk().panelShown());
  }
  int newDraws = 0;
  for (size_t i = 1; i < shown.size(); i += 2) EXPECT_EQ(shown[i], shown[i - 1]) << i;
  for (size_t i = 2; i < shown.size(); i += 2) newDraws += shown[i] != shown[i - 1];
  // Forty apps: the draws after a pair are new draws, not the same app kept.
  EXPECT_GE(newDraws, 2);
  // The title of the shown app is on the panel.
  EXPECT_EQ(Sdk().cpVideo->gameTitle->text(), Sdk().currentCpApp.AppTitle());
}

// Each screen as the player meets it: the banner, the promotion panel and the game's clock as
// that screen has them, through plain moves and through the fades a run's end takes.
TEST(CrossPromotionTest, EachScreenShowsTheBannerAndThePanelItHas) {
  PromoServer server(Routes(nlohmann::json::array({App("a.one", "One")})));
  ASSERT_TRUE(server.ok());
  GameRun run(Against(server));
  ASSERT_TRUE(run.StartUp());
  ASSERT_TRUE(RunUntilWall(run, [&] {
    return Sdk().isLoaded && run.scene().GetSystem<FetchService>()->activeCount() == 0;
  }));
  run.RunFor(1.0);
  UIManager& ui = run.ui();
  auto endRun = [&] { ui.ChangeUIState(UIManager::INGAME_SCREEN, UIManager::END_SCREEN); };
  struct Step {
    const char* what;
    std::function<void()> go;
    double settle;  // seconds of play after the move
    int screen;
    bool banner;
    bool panel;
    float timeScale;
  };
  const Step steps[] = {
      {"home at the start", [] {}, 0.1, UIManager::HOME_SCREEN, true, true, 1.0f},
      {"characters", [&] { ASSERT_TRUE(run.Press("HomeScreen/CharactersButton")); }, 0.2,
       UIManager::CHARACTER_SELECTION_SCREEN, true, false, 1.0f},
      {"home from the characters", [&] { run.Back(); }, 0.2, UIManager::HOME_SCREEN, true, true,
       1.0f},
      {"languages", [&] { ASSERT_TRUE(run.Press("HomeScreen/TopBar/LanguageButton")); }, 0.2,
       UIManager::LANGUAGE_SCREEN, false, false, 1.0f},
      {"home from the languages", [&] { run.Back(); }, 0.2, UIManager::HOME_SCREEN, true, true,
       1.0f},
      {"play", [&] { ASSERT_TRUE(run.Press("HomeScreen/PlayButton")); }, 0.5,
       UIManager::INGAME_SCREEN, true, false, 1.0f},
      {"pause", [&] { ASSERT_TRUE(run.Press("InGameScreen/PauseButton")); }, 0.2,
       UIManager::PAUSE_SCREEN, true, false, 0.0f},
      {"resume", [&] { ASSERT_TRUE(run.Press("PauseScreen/Card/ResumeButton")); }, 0.2,
       UIManager::INGAME_SCREEN, true, false, 1.0f},
      {"the run's end", endRun, 0.2, UIManager::END_SCREEN, true, true, 1.0f},
      {"retry, through the fade", [&] { ASSERT_TRUE(run.Press("ResultScreen/RetryButton")); }, 1.5,
       UIManager::INGAME_SCREEN, true, false, 1.0f},
      {"pause again", [&] { ASSERT_TRUE(run.Press("InGameScreen/PauseButton")); }, 0.2,
       UIManager::PAUSE_SCREEN, true, false, 0.0f},
      {"home from the pause, through the fade",
       [&] { ASSERT_TRUE(run.Press("PauseScreen/Card/HomeButton")); }, 1.5, UIManager::HOME_SCREEN,
       true, true, 1.0f},
      {"play again", [&] { ASSERT_TRUE(run.Press("HomeScreen/PlayButton")); }, 0.5,
       UIManager::INGAME_SCREEN, true, false, 1.0f},
      {"the run's end again", endRun, 0.2, UIManager::END_SCREEN, true, true, 1.0f},
      {"home from the end, through the fade",
       [&] { ASSERT_TRUE(run.Press("ResultScreen/HomeButton")); }, 1.5, UIManager::HOME_SCREEN,
       true, true, 1.0f},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.go();
    run.RunFor(step.settle);
    EXPECT_EQ(ui.ScreenOnShow(), step.screen);
    EXPECT_EQ(run.Dump()["ads"]["banner"]["shown"].get<bool>(), step.banner);
    EXPECT_EQ(Sdk().panelShown(), step.panel);
    EXPECT_EQ(run.scene().time().timeScale, step.timeScale);
  }
}

TEST(CrossPromotionTest, AnEmptyListKeepsThePanelHiddenAndStopsFetching) {
  PromoServer server(Routes(nlohmann::json::array()));
  ASSERT_TRUE(server.ok());
  GameRun run(Against(server));
  ASSERT_TRUE(run.StartUp());
  ASSERT_TRUE(RunUntilWall(run, [&] {
    return Sdk().isLoaded && run.scene().GetSystem<FetchService>()->activeCount() == 0;
  }));
  const int fetched = server.count(LIST);
  ShowAgain(run);
  ShowAgain(run);
  run.RunFor(2.0);
  EXPECT_EQ(server.count(LIST), fetched);
  EXPECT_FALSE(Sdk().panelShown());
  EXPECT_TRUE(Sdk().isLoaded);
  EXPECT_EQ(run.Dump()["promo"]["apps"], 0);
}

// A reply the game must not take changes nothing: the cached list, the cache and isLoaded stay.
TEST(CrossPromotionTest, ABadReplyChangesNothing) {
  const std::string cached =
      "{\"apps\":[" + App("cached.app", "Cached", "https://127.0.0.1:9/v.mp4").dump() + "]}";
  const struct {
    const char* name;
    nlohmann::json list;
  } cases[] = {
      {"an object", {{"status", 200}, {"body", "{\"apps\":[]}"}}},
      {"not JSON", {{"status", 200}, {"body", "[{\"Title\": "}}},
      {"an array of numbers", {{"status", 200}, {"body", "[1, 2]"}}},
      {"a member of the wrong type", {{"status", 200}, {"body", "[{\"Title\": 7}]"}}},
      {"text around the array", {{"status", 200}, {"body", "[], \"apps\": [{}]"}}},
      {"over the size cap", {{"status", 200}, {"body", "[" + std::string(300 * 1024, ' ') + "]"}}},
      {"a redirect off https", {{"status", 302}, {"location", "http://127.0.0.1:9/list"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json routes = {{LIST, c.list}};
    PromoServer server(routes);
    ASSERT_TRUE(server.ok());
    GameRun run(Against(server), "", {PrefSetting{"cpvideo", cached}});
    ASSERT_TRUE(run.StartUp());
    ASSERT_TRUE(RunUntilWall(run, [&] { return FetchesSettled(run, server); }));
    const nlohmann::json dump = run.Dump();
    EXPECT_EQ(dump["store"]["cpvideo"], cached);
    EXPECT_FALSE(dump["promo"]["listLoaded"]);
    EXPECT_EQ(dump["promo"]["apps"], 1);
    EXPECT_EQ(dump["promo"]["current"], "cached.app");
  }
}

TEST(CrossPromotionTest, ASlowServerNeverHoldsUpTheFrames) {
  TempDir gate;
  const std::string release = (gate.path() / "release").string();
  nlohmann::json routes = Routes(nlohmann::json::array({App("slow.app", "Slow")}));
  routes[LIST]["holdUntil"] = release;
  PromoServer server(routes);
  ASSERT_TRUE(server.ok());
  GameRun run(Against(server));
  // The whole start-up and a minute on the home screen run while every reply is held.
  ASSERT_TRUE(run.StartUp());
  run.RunFor(60.0);
  EXPECT_TRUE(run.ui().startUpDone);
  EXPECT_FALSE(Sdk().isLoaded);
  EXPECT_FALSE(Sdk().panelShown());
  gate.Write("release", "");
  EXPECT_TRUE(RunUntilWall(run, [&] { return Sdk().isLoaded; }));
}

TEST(CrossPromotionTest, TheVideoPlaysInThePanel) {
  PromoServer server(Routes(nlohmann::json::array({App("a.one", "One")})));
  ASSERT_TRUE(server.ok());
  TempDir prefs;
  GameRun run(Against(server), prefs.str());
  ASSERT_TRUE(run.StartUp());
  ASSERT_TRUE(RunUntilWall(run, [&] { return Sdk().isLoaded; }));
  ShowAgain(run);
  VideoPlayer& video = *Sdk().cpVideo->videoPlayer;
  ASSERT_TRUE(RunUntilWall(run, [&] { return video.framesDrawn() > 3; }));
  EXPECT_TRUE(video.hasPicture());
  EXPECT_FALSE(video.failed());
  EXPECT_EQ(video.pictureWidth(), 240);
  EXPECT_TRUE(run.Dump()["promo"]["videoPlaying"]);
  // The video came through the game's fetch into the cache of the per-user folder: showing it
  // again plays the cached file without another download.
  EXPECT_TRUE(std::filesystem::exists(prefs.path() / "videos"));
  const int downloads = server.count("/videos/promo.mp4");
  ShowAgain(run);
  ASSERT_TRUE(RunUntilWall(run, [&] { return video.framesDrawn() > 6 && video.hasPicture(); }));
  EXPECT_EQ(server.count("/videos/promo.mp4"), downloads);
  // Hidden with the screen: the player stops.
  ASSERT_TRUE(run.Press("HomeScreen/PlayButton"));
  EXPECT_FALSE(Sdk().panelShown());
  EXPECT_FALSE(video.isPlaying());
}

// Headless, each game frame takes exactly the next picture of the video: the promotion video's
// 30 pictures loop, so the picture of a frame comes back 30 frames later and only then.
TEST(CrossPromotionTest, HeadlessVideoStepsOnePictureAGameFrame) {
  PromoServer server(Routes(nlohmann::json::array({App("a.one", "One")})));
  ASSERT_TRUE(server.ok());
  GameRun run(Against(server));
  ASSERT_TRUE(run.StartUp());
  ASSERT_TRUE(RunUntilWall(run, [&] { return Sdk().isLoaded; }));
  ShowAgain(run);
  VideoPlayer& video = *Sdk().cpVideo->videoPlayer;
  ASSERT_TRUE(RunUntilWall(run, [&] { return video.hasPicture(); }));
  const RawImage& surface = *video.gameObject().GetComponent<RawImage>();
  constexpr int LOOP = 30;
  std::vector<std::vector<std::uint8_t>> pictures;
  const std::uint64_t drawnBefore = video.framesDrawn();
  for (int frame = 0; frame < 2 * LOOP + 2; ++frame) {
    pictures.push_back(surface.pixels());
    run.Frames(1);
  }
  EXPECT_EQ(video.framesDrawn() - drawnBefore, static_cast<std::uint64_t>(2 * LOOP + 2));
  for (int i = 0; i + LOOP < static_cast<int>(pictures.size()); ++i) {
    EXPECT_TRUE(pictures[i] == pictures[i + LOOP]) << "picture " << i;
    EXPECT_FALSE(pictures[i] == pictures[i + 1]) << "picture " << i;
  }
  EXPECT_EQ(run.Dump()["promo"]["videoFrames"], video.framesDrawn());
}

// A video that cannot be fetched or decoded leaves the title over the panel's still.
TEST(CrossPromotionTest, AVideoThatFailsLeavesTitleAndStill) {
  const struct {
    const char* name;
    nlohmann::json video;
  } cases[] = {
      {"missing", {{"status", 404}, {"body", "no"}}},
      {"not a video", {{"status", 200}, {"body", std::string(4000, 'z')}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json routes =
        Routes(nlohmann::json::array({App("a.one", "One", "{ORIGIN}/videos/bad.mp4")}));
    routes["/videos/bad.mp4"] = c.video;
    PromoServer server(routes);
    ASSERT_TRUE(server.ok());
    GameRun run(Against(server));
    ASSERT_TRUE(run.StartUp());
    ASSERT_TRUE(RunUntilWall(run, [&] { return Sdk().isLoaded; }));
    ShowAgain(run);
    VideoPlayer& video = *Sdk().cpVideo->videoPlayer;
    ASSERT_TRUE(RunUntilWall(run, [&] { return video.failed(); }));
    EXPECT_TRUE(Sdk().panelShown());
    EXPECT_EQ(run.Label("CPVideo/Title"), "One");
    GameObject* still = run.scene().FindObject("/Scene/Canvas/CPVideo/Still");
    ASSERT_NE(still, nullptr);
    EXPECT_TRUE(still->activeInHierarchy());
    EXPECT_FALSE(still->GetComponent<Image>()->sprite.empty());
    EXPECT_FALSE(video.hasPicture());
    EXPECT_EQ(video.framesDrawn(), 0u);
  }
}

#ifdef UPWARD_HAVE_MPV
// On a machine without libmpv the panel shows its still under the title, and the video, which
// could not be played, is not downloaded.
TEST(CrossPromotionTest, WithoutLibmpvThePanelKeepsItsStillAndDownloadsNoVideo) {
  MpvLibrary::UseNameForTesting("libmpv-not-installed.so.2");
  struct Restore {
    ~Restore() { MpvLibrary::UseNameForTesting(""); }
  } restore;
  PromoServer server(Routes(nlohmann::json::array({App("a.one", "One")})));
  ASSERT_TRUE(server.ok());
  GameRun run(Against(server));
  ASSERT_TRUE(run.StartUp());
  ASSERT_TRUE(RunUntilWall(run, [&] { return Sdk().isLoaded; }));
  ShowAgain(run);
  VideoPlayer& video = *Sdk().cpVideo->videoPlayer;
  ASSERT_TRUE(RunUntilWall(run, [&] { return video.failed(); }));
  EXPECT_TRUE(Sdk().panelShown());
  EXPECT_EQ(run.Label("CPVideo/Title"), "One");
  GameObject* still = run.scene().FindObject("/Scene/Canvas/CPVideo/Still");
  ASSERT_NE(still, nullptr);
  EXPECT_TRUE(still->activeInHierarchy());
  EXPECT_FALSE(video.hasPicture());
  EXPECT_EQ(server.count("/videos/promo.mp4"), 0);
  EXPECT_NE(MpvLibrary::Unavailable().find("libmpv is not installed"), std::string::npos);
}
#endif

TEST(CrossPromotionTest, ATapOpensTheClickAddressOnlyWhenTheRuleLetsIt) {
  const struct {
    std::string url;
    bool opened;
  } cases[] = {
      {"https://play.example/details?id=a.one", true},
      {"http://play.example/plain", false},
      {"javascript:alert(1)", false},
      {"https://play.example/with space", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    nlohmann::json app = App("a.one", "One");
    app["URL"] = c.url;
    PromoServer server(Routes(nlohmann::json::array({app})));
    ASSERT_TRUE(server.ok());
    GameRun run(Against(server));
    ASSERT_TRUE(run.StartUp());
    ASSERT_TRUE(RunUntilWall(run, [&] { return Sdk().isLoaded; }));
    ShowAgain(run);
    ASSERT_TRUE(run.Press("Canvas/CPVideo"));
    const auto& opened = run.scriptedInput().openedUrls();
    EXPECT_EQ(!opened.empty(), c.opened);
    if (c.opened && !opened.empty()) {
      EXPECT_EQ(opened.back(), c.url);
    }
  }
}

}  // namespace
}  // namespace upward::test

namespace upward::test {
namespace {

// The promotion video with its first kilobyte inverted: its header unreadable.
std::string DamagedPromoVideo() {
  std::ifstream in(UPWARD_TEST_SOURCE_DIR "/../tools/promoserver/promo.mp4", std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (size_t i = 0; i < std::min<size_t>(1024, bytes.size()); ++i)
    bytes[i] = static_cast<char>(~bytes[i]);
  return bytes;
}

std::string RandomBytes(size_t n) {
  std::mt19937 random(7);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

// A damaged video in the cache is dropped when it does not play, not fetched again in the same
// launch, and replaced by the server's good one at the next.
TEST(CrossPromotionTest, ADamagedCachedVideoIsDroppedAndFetchedAgainAtTheNextLaunch) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"64 random bytes", RandomBytes(64)},
      {"not a video", std::string(4000, 'z')},
      {"a damaged header", DamagedPromoVideo()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PromoServer server(Routes(nlohmann::json::array({App("a.one", "One")})));
    ASSERT_TRUE(server.ok());
    TempDir prefs;
    const std::string url = server.origin() + "/videos/promo.mp4";
    const auto cached = prefs.Write("videos/" + VideoCache::FileName(url), c.bytes);
    {
      GameRun run(Against(server), prefs.str());
      ASSERT_TRUE(run.StartUp());
      ASSERT_TRUE(RunUntilWall(run, [&] { return Sdk().isLoaded; }));
      ShowAgain(run);
      VideoPlayer& video = *Sdk().cpVideo->videoPlayer;
      ASSERT_TRUE(RunUntilWall(run, [&] { return video.failed(); }));
      EXPECT_FALSE(std::filesystem::exists(cached));
      // Shown again in the same launch: the still, without another download.
      ShowAgain(run);
      ASSERT_TRUE(RunUntilWall(run, [&] { return video.failed(); }));
      EXPECT_EQ(server.count("/videos/promo.mp4"), 0);
    }
    GameRun next(Against(server), prefs.str());
    ASSERT_TRUE(next.StartUp());
    ASSERT_TRUE(RunUntilWall(next, [&] { return Sdk().isLoaded; }));
    ShowAgain(next);
    VideoPlayer& video = *Sdk().cpVideo->videoPlayer;
    ASSERT_TRUE(RunUntilWall(next, [&] { return video.framesDrawn() > 3; }));
    EXPECT_FALSE(video.failed());
    // Fetched afresh (a showing that ends before its download is done starts another).
    EXPECT_GE(server.count("/videos/promo.mp4"), 1);
    EXPECT_TRUE(std::filesystem::exists(cached));
  }
}

// The promotion video with its pictures' data overwritten: its header says what a picture is,
// and none can be decoded.
std::string PromoVideoWithoutPictures() {
  std::ifstream in(UPWARD_TEST_SOURCE_DIR "/../tools/promoserver/promo.mp4", std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const size_t data = bytes.find("mdat");
  if (data == std::string::npos) return {};
  std::mt19937 random(3);
  for (size_t i = data + 4; i < bytes.size(); ++i) bytes[i] = static_cast<char>(random());
  return bytes;
}

// A file libmpv opens but gives no picture from: headless frames stop waiting for one, and the
// video counts as one that does not play.
TEST(CrossPromotionTest, AVideoThatGivesNoPictureIsNotWaitedForAndNotKept) {
  TempDir served;
  const auto file = served.Write("blank.mp4", PromoVideoWithoutPictures());
  nlohmann::json routes =
      Routes(nlohmann::json::array({App("a.one", "One", "{ORIGIN}/videos/blank.mp4")}));
  routes["/videos/blank.mp4"] = {{"bodyFile", file.string()}};
  PromoServer server(routes);
  ASSERT_TRUE(server.ok());
  TempDir prefs;
  GameRun run(Against(server), prefs.str());
  ASSERT_TRUE(run.StartUp());
  ASSERT_TRUE(RunUntilWall(run, [&] { return Sdk().isLoaded; }));
  ShowAgain(run);
  VideoPlayer& video = *Sdk().cpVideo->videoPlayer;
  const std::uint64_t before = run.scene().time().frameCount;
  ASSERT_TRUE(RunUntilWall(
      run, [&] { return video.failed(); }, 40));
  // Frames went on meanwhile, instead of each waiting seconds for a picture that never came.
  EXPECT_GT(run.scene().time().frameCount - before, 100u);
  EXPECT_EQ(video.framesDrawn(), 0u);
  EXPECT_FALSE(std::filesystem::exists(
      prefs.path() / "videos" / VideoCache::FileName(server.origin() + "/videos/blank.mp4")));
}

}  // namespace
}  // namespace upward::test

namespace upward::test {
namespace {

// The stored list is held to the reply's cap: one over it is not read, and is cleared so the
// next fetch replaces it; one at the cap is read as any other.
TEST(CrossPromotionTest, AStoredListOverTheReplysCapIsDroppedAndOneAtItRead) {
  auto listOf = [](size_t bytes) {
    nlohmann::json apps = nlohmann::json::array({App("a.one", "One")});
    const std::string prefix = "{\"apps\":";
    std::string body = apps.dump();
    // Padding inside the one app's description brings the wrapped list to the size asked for.
    const size_t base = prefix.size() + body.size() + 1;
    apps[0]["Description"] = std::string(bytes - base + 1, 'd');
    return prefix + apps.dump() + "}";
  };
  const struct {
    size_t bytes;
    bool read;
  } cases[] = {
      {SDKController::MAX_STORED_LIST_BYTES, true},
      {SDKController::MAX_STORED_LIST_BYTES + 1, false},
      {8u << 20, false},
  };
  PromoServer server(Routes(nlohmann::json::array(), 503));
  ASSERT_TRUE(server.ok());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string stored = listOf(c.bytes);
    ASSERT_EQ(stored.size(), c.bytes);
    GameRun run(Against(server), "", {PrefSetting{"cpvideo", stored}});
    ASSERT_TRUE(run.StartUp());
    EXPECT_EQ(Sdk().cpApps.has_value(), c.read);
    EXPECT_EQ(run.app().store()->GetString("cpvideo", "").size(), c.read ? c.bytes : 0u);
  }
}

}  // namespace
}  // namespace upward::test
