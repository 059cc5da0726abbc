// The local advertising network on the real engine: when its events are taken in headless, and
// the worker-thread path of the window build, whose events must reach the handlers only on the
// main loop (run under ThreadSanitizer by the tsan preset).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads/LocalAdNetwork.h"
#include "support/TestScene.h"

namespace upward::test {
namespace {

struct Network {
  explicit Network(LocalAdSettings settings) {
    network = &static_cast<LocalAdNetwork&>(world.scene->AddSystem<AdNetwork>(
        std::make_unique<LocalAdNetwork>(settings, world.scene->time())));
    network->Initialize("test-app");
  }
  // Frames until done holds, bounded by the wall clock: the worker thread runs on it.
  template <class Done>
  bool FramesUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      world.Frames(1);
    }
    return true;
  }
  TestWorld world;
  LocalAdNetwork* network = nullptr;
};

LocalAdSettings Settings(double latency, bool thread, double fill = 1.0) {
  LocalAdSettings s;
  s.latency = latency;
  s.workerThread = thread;
  s.fill = fill;
  return s;
}

TEST(LocalAdNetworkTest, HeadlessAnAnswerIsTakenInAtTheFirstFramePastItsTime) {
  // 30 frames a second: frame k starts at k/30 s.
  struct Case {
    double latency;
    int frame;  // the frame whose handlers see the answer
  };
  for (const Case c : {Case{0.0, 0}, Case{0.1, 3}, Case{0.11, 4}, Case{0.5, 15}}) {
    SCOPED_TRACE("latency " + std::to_string(c.latency));
    Network n(Settings(c.latency, false));
    auto ad = n.network->CreateInterstitial("unit");
    int loadedAt = -1;
    ad->OnAdLoaded = [&] { loadedAt = static_cast<int>(n.world.scene->time().frameCount); };
    ad->LoadAd(AdRequest{});
    n.world.Frames(20);
    EXPECT_EQ(loadedAt, c.frame);
    EXPECT_TRUE(ad->IsLoaded());
  }
}

// Every kind hears the events it has, each once and in order, through the handlers of its own
// kind: a banner loads, the full-screen kinds open and close, the rewarded one also pays and can
// fail to show.
TEST(LocalAdNetworkTest, EachKindHearsItsOwnEventsOnceInOrder) {
  struct Case {
    AdKind kind;
    AdFailMode fail;
    std::vector<std::string> heard;
  };
  const Case cases[] = {
      {AdKind::Banner, AdFailMode::None, {"loaded"}},
      {AdKind::Banner, AdFailMode::Load, {"failed to load: network error"}},
      {AdKind::Interstitial, AdFailMode::None, {"loaded", "opening", "closed"}},
      {AdKind::Interstitial, AdFailMode::Load, {"failed to load: network error"}},
      {AdKind::Rewarded, AdFailMode::None, {"loaded", "opening", "earned", "closed"}},
      {AdKind::Rewarded,
       AdFailMode::Load,
       {"failed to load: network error", "failed to show: it is not loaded"}},
      {AdKind::Rewarded,
       AdFailMode::Show,
       {"loaded", "failed to show: the network failed to show it"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind) * 10 + static_cast<int>(c.fail));
    LocalAdSettings settings = Settings(0.0, false);
    settings.fail = c.fail;
    Network n(settings);
    std::vector<std::string> heard;
    auto listen = [&](Advertisement& ad) {
      ad.OnAdLoaded = [&] { heard.push_back("loaded"); };
      ad.OnAdFailedToLoad = [&](const std::string& m) { heard.push_back("failed to load: " + m); };
      ad.OnAdOpening = [&] { heard.push_back("opening"); };
      ad.OnAdClosed = [&] { heard.push_back("closed"); };
    };
    std::shared_ptr<BannerAd> banner;
    std::shared_ptr<InterstitialAd> interstitial;
    std::shared_ptr<RewardedAd> rewarded;
    Advertisement* ad = nullptr;
    if (c.kind == AdKind::Banner) {
      ad = (banner = n.network->CreateBanner("unit", AdSize::Banner, AdPosition::Bottom)).get();
    } else if (c.kind == AdKind::Interstitial) {
      ad = (interstitial = n.network->CreateInterstitial("unit")).get();
    } else {
      rewarded = n.network->CreateRewarded("unit");
      rewarded->OnUserEarnedReward = [&] { heard.push_back("earned"); };
      rewarded->OnAdFailedToShow = [&](const std::string& m) {
        heard.push_back("failed to show: " + m);
      };
      ad = rewarded.get();
    }
    listen(*ad);
    ad->LoadAd(AdRequest{});
    n.world.Frames(2);
    if (banner) banner->Show();
    if (interstitial) interstitial->Show();
    if (rewarded) rewarded->Show();
    // Past the close button's wait and the reward's.
    n.world.Frames(static_cast<int>(REWARD_AFTER * 30) + 5);
    n.network->CloseFullScreen();
    n.world.Frames(2);
    EXPECT_EQ(heard, c.heard);
  }
}

TEST(LocalAdNetworkTest, FillFollowsTheNetworksOwnSeed) {
  auto fills = [](std::uint32_t seed) {
    LocalAdSettings s = Settings(0.0, false, 0.5);
    s.seed = seed;
    Network n(s);
    std::string out;
    for (int i = 0; i < 24; ++i) {
      auto ad = n.network->CreateRewarded("unit");
      ad->LoadAd(AdRequest{});
      n.world.Frames(1);
      out += ad->IsLoaded() ? '1' : '0';
    }
    return out;
  };
  const std::string a = fills(7);
  EXPECT_EQ(a, fills(7));
  EXPECT_NE(a, fills(8));
  EXPECT_NE(a.find('1'), std::string::npos);
  EXPECT_NE(a.find('0'), std::string::npos);
}

TEST(LocalAdNetworkTest, FromTheWorkerThreadEventsReachTheHandlersOnlyOnTheMainLoopInOrder) {
  Network n(Settings(0.02, true));
  const std::thread::id main = std::this_thread::get_id();
  std::vector<std::string> seen;
  bool offMain = false;
  auto note = [&](const char* what) {
    offMain = offMain || std::this_thread::get_id() != main;
    seen.emplace_back(what);
  };
  auto banner = n.network->CreateBanner("b", AdSize::Banner, AdPosition::Bottom);
  auto interstitial = n.network->CreateInterstitial("i");
  auto rewarded = n.network->CreateRewarded("r");
  banner->OnAdLoaded = [&] { note("banner loaded"); };
  interstitial->OnAdLoaded = [&] { note("interstitial loaded"); };
  rewarded->OnAdLoaded = [&] { note("rewarded loaded"); };
  rewarded->OnAdOpening = [&] { note("opening"); };
  rewarded->OnUserEarnedReward = [&] { note("earned"); };
  rewarded->OnAdClosed = [&] { note("closed"); };
  banner->LoadAd(AdRequest{});
  interstitial->LoadAd(AdRequest{});
  rewarded->LoadAd(AdRequest{});
  // A dropped advertisement hears nothing of its pending answer.
  {
    auto dropped = n.network->CreateInterstitial("i");
    dropped->OnAdLoaded = [&] { note("dropped loaded"); };
    dropped->LoadAd(AdRequest{});
  }
  ASSERT_TRUE(n.FramesUntil([&] { return seen.size() >= 3 && n.network->pendingEvents() == 0; }));
  EXPECT_TRUE(banner->IsLoaded() && interstitial->IsLoaded() && rewarded->IsLoaded());

  rewarded->Show();
  ASSERT_TRUE(n.network->fullScreenUp());
  // Waiting on the wall clock moves the run's clock on too, so the reward may follow at once.
  ASSERT_TRUE(
      n.FramesUntil([&] { return std::find(seen.begin(), seen.end(), "opening") != seen.end(); }));
  n.world.RunFor(10.1);  // the reward is earned on the run's clock, not the wall clock
  ASSERT_TRUE(n.network->CloseFullScreen());
  ASSERT_TRUE(n.FramesUntil([&] { return seen.back() == "closed"; }));
  EXPECT_FALSE(offMain);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(seen.end() - 3, seen.end()),
            (std::vector<std::string>{"opening", "earned", "closed"}));
  for (const std::string& s : seen) EXPECT_NE(s, "dropped loaded");
}

TEST(LocalAdNetworkTest, ANetworkGoesAwayWithAnswersStillOnTheWorkerThread) {
  auto network = std::make_unique<Network>(Settings(30.0, true));
  std::vector<std::shared_ptr<InterstitialAd>> ads;
  for (int i = 0; i < 50; ++i) {
    ads.push_back(network->network->CreateInterstitial("i"));
    ads.back()->LoadAd(AdRequest{});
  }
  network->world.Frames(3);
  EXPECT_EQ(network->network->pendingEvents(), 50u);
  ads.clear();
  network.reset();  // joins the thread at once, without waiting for its answers
}

}  // namespace
}  // namespace upward::test
