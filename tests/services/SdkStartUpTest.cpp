// The outside SDKs' start-up through the real game, headless: its order, the social SDK's three
// ways to end its initialisation, and the social SDK covering the game.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "platform/Log.h"
#include "platform/analytics/Analytics.h"
#include "platform/sdk/Attribution.h"
#include "platform/sdk/Social.h"
#include "platform/store/LogCapture.h"
#include "services/AdsManager.h"
#include "services/SDKController.h"
#include "world/GameManager.h"

namespace upward::test {
namespace {

std::function<void(GameConfig&)> Social(const std::string& outcome) {
  return [outcome](GameConfig& c) {
    c.social = outcome;
    // Nothing listens here, so the promotion fetches fail at once and stay out of the way.
    c.promoHost = "127.0.0.1:9";
  };
}

std::vector<nlohmann::json> Events(const std::filesystem::path& file) {
  std::vector<nlohmann::json> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

LocalSocial& SocialOf(GameRun& run) {
  return static_cast<LocalSocial&>(*run.scene().GetSystem<upward::Social>());
}

TEST(SdkStartUpTest, CreationRunsItsStepsBeforeTheFirstFrameAndActivationTheRest) {
  GameRun run(Social("ok"));
  // Built, no frame yet: the creation steps have run.
  SDKController* sdk = SDKController::Instance();
  ASSERT_NE(sdk, nullptr);
  EXPECT_EQ(sdk->gameObject().name(), "SDK");
  EXPECT_EQ(run.scene().time().targetFrameRate, 30);
  EXPECT_EQ(sdk->platform, 1);
  // The scene's advertising wrapper, handed to the game controller by the SDK controller.
  ASSERT_TRUE(sdk->adsManager);
  EXPECT_EQ(run.game().adsManager, sdk->adsManager.Get());
  EXPECT_EQ(run.scene().FindComponents<AdsManager>(true),
            (std::vector<AdsManager*>{sdk->adsManager.Get()}));
  EXPECT_EQ(SocialOf(run).initRequests(), 1);
  EXPECT_FALSE(run.scene().Service<Attribution>()->IsInitialized());
  EXPECT_FALSE(run.scene().Service<Analytics>()->IsInitialized());

  run.Frames(2);
  // First activation: analytics, then the attribution SDK's key, debug flag, app id and start.
  EXPECT_TRUE(run.scene().Service<Analytics>()->IsInitialized());
  auto& attribution = static_cast<LocalAttribution&>(*run.scene().Service<Attribution>());
  EXPECT_TRUE(attribution.IsInitialized());
  EXPECT_EQ(attribution.callbackObject(), "AttributionCallbacks");
  EXPECT_EQ(attribution.debugLogging(), LOG_ENABLED);
  EXPECT_EQ(LogOutput(), LOG_ENABLED);
  std::vector<std::string> order;
  for (const auto& e : Events(std::filesystem::path(run.prefDir()) / "attribution.jsonl"))
    order.push_back(e["event"]);
  EXPECT_EQ(order, (std::vector<std::string>{"set_key", "set_debug", "set_app_id", "init"}));
  // The key is a secret of the build: only whether one was given is written.
  std::ifstream in(std::filesystem::path(run.prefDir()) / "attribution.jsonl");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find(sdk->ATTRIBUTION_SDK_KEY), std::string::npos);
}

TEST(SdkStartUpTest, TheSocialSdkEndsItsInitialisationInThreeWays) {
  const struct {
    const char* outcome;
    int initRequests;
    int activationsAtOnce;
    int activationsLater;
    bool failureLogged;
  } cases[] = {
      {"ok", 1, 0, 1, false},
      {"already", 0, 1, 1, false},
      {"fail", 1, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outcome);
    LogCapture log;
    GameRun run(Social(c.outcome));
    SDKController& sdk = *SDKController::Instance();
    EXPECT_EQ(SocialOf(run).initRequests(), c.initRequests);
    EXPECT_EQ(sdk.socialActivations(), c.activationsAtOnce);
    run.Frames(3);
    EXPECT_EQ(sdk.socialActivations(), c.activationsLater);
    EXPECT_EQ(SocialOf(run).activations(), c.activationsLater);
    int failures = 0;
    for (const std::string& line : log.lines())
      failures += line.find("social SDK: initialisation failed") != std::string::npos;
    EXPECT_EQ(failures, LOG_ENABLED && c.failureLogged ? 1 : 0);
    EXPECT_EQ(run.Dump()["sdk"]["socialInitialised"], std::string(c.outcome) != "fail");
  }
}

void Cover(GameRun& run, bool shown) {
  ScriptEvent ev;
  ev.kind = shown ? ScriptEventKind::SocialShow : ScriptEventKind::SocialHide;
  run.scriptedInput().Push(ev);
  run.Frames(3);
}

TEST(SdkStartUpTest, CoveringAndUncoveringKeepsAPausedGamePaused) {
  GameRun run(Social("ok"));
  ASSERT_TRUE(run.StartUp());
  Time& time = run.scene().time();
  Cover(run, false);
  EXPECT_EQ(time.timeScale, 0.0f);
  Cover(run, true);
  EXPECT_EQ(time.timeScale, 1.0f);

  ASSERT_TRUE(run.Press("HomeScreen/PlayButton"));
  ASSERT_TRUE(run.Press("PauseButton"));
  ASSERT_EQ(run.Dump()["game"]["screen"], 4);
  ASSERT_EQ(time.timeScale, 0.0f);
  Cover(run, false);
  Cover(run, true);
  EXPECT_EQ(time.timeScale, 0.0f);
  EXPECT_EQ(run.Dump()["game"]["screen"], 4);
  const double gameTime = time.gameTime;
  run.RunFor(1.0);
  EXPECT_EQ(time.gameTime, gameTime);
  // Resuming from the pause screen still runs the game on.
  ASSERT_TRUE(run.Press("ResumeButton"));
  EXPECT_EQ(time.timeScale, 1.0f);
}

}  // namespace
}  // namespace upward::test
