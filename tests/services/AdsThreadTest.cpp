// The window build's advertising path through the real game: the network answers from its
// worker thread and the game takes the answers in on its main loop (run under ThreadSanitizer by
// the tsan preset).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "e2e/GameRun.h"
#include "platform/ads/LocalAdNetwork.h"
#include "platform/store/PreferenceStore.h"
#include "services/AdsManager.h"

namespace upward::test {
namespace {

// Frames until done holds, bounded by the wall clock, which the worker thread runs on.
bool FramesUntil(GameRun& run, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    run.Frames(1);
  }
  return true;
}

TEST(AdsThreadTest, TheHomeScreenOfferPaysThroughTheWorkerThread) {
  AdsSetup ads;
  ads.network.workerThread = true;
  ads.network.latency = 0.0;
  GameRun run("", "en_GB", {}, "", {}, ads);
  ASSERT_TRUE(run.StartUp());
  AdsManager& manager = *AdsManagerOf(run.game().adsManager);
  ASSERT_TRUE(FramesUntil(run, [&] {
    return manager.IsRewardedVideoReady() && manager.IsLoadedInterstitial() &&
           manager.bannerView->IsLoaded();
  }));
  // The offer is decided as the home screen is shown: show it again with the advertisement in.
  ASSERT_TRUE(run.Press("CharactersButton"));
  ASSERT_TRUE(run.Press("CharacterSelectionScreen/ExitButton"));
  ASSERT_TRUE(run.Press("FreeCoinsButton"));
  run.RunFor(10.2);
  ASSERT_TRUE(run.Press("CloseButton"));
  ASSERT_TRUE(FramesUntil(run, [&] { return run.app().store()->GetInt("Coin", 0) == 50; }));
  run.Frames(5);
  EXPECT_EQ(run.app().store()->GetInt("Coin", 0), 50);
  const nlohmann::json dump = run.Dump()["ads"];
  EXPECT_EQ(dump["rewarded"]["shows"], 1);
  EXPECT_EQ(dump["rewarded"]["earned"], 1);
  // The next one was asked for on the close and arrives the same way.
  EXPECT_TRUE(FramesUntil(run, [&] { return manager.IsRewardedVideoReady(); }));
}

}  // namespace
}  // namespace upward::test
