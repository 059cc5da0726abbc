// Advertising through the real game headless with the local network: the wrapper's counting and
// reward rules, the screens' offers, the banner, consent, failures and repeatability.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/ScoreSystem.h"
#include "e2e/GameRun.h"
#include "platform/ads/LocalAdNetwork.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "screens/uiAdsConsent.h"
#include "screens/uiHomeScreen.h"
#include "screens/uiResultScreen.h"
#include "services/AdsManager.h"

namespace upward::test {
namespace {

LocalAdNetwork& Network(GameRun& run) {
  return dynamic_cast<LocalAdNetwork&>(*run.scene().GetSystem<AdNetwork>());
}
AdsManager& Ads(GameRun& run) { return *AdsManagerOf(run.game().adsManager); }

// The defaults give a network that loads every request half a second after it is made. Tests wait
// 1 or 2 seconds for a load because of that latency, and the back-off test adds it to each
// expected wait.
AdsSetup WithAds(double fill = 1.0, AdFailMode fail = AdFailMode::None, double latency = 0.5) {
  AdsSetup s;
  s.network.fill = fill;
  s.network.fail = fail;
  s.network.latency = latency;
  return s;
}

struct AdsTest : ::testing::Test {
  bool Started(GameRun& run) { return run.game().isGameStarted && !run.game().isGameEnded; }

  // Taps below the HUD every 0.2 s until done holds.
  bool TapUntil(GameRun& run, const std::function<bool()>& done, double maxSeconds = 8.0) {
    // The limit is in the app's own clock, which the frames below move on, not in real time.
    const double end = run.app().clock().Now() + maxSeconds;
    while (run.app().clock().Now() < end) {
      run.Tap(0.5f, 0.4f);
      // Six frames at 30 a second make the 0.2 s between taps. The condition is checked before
      // each frame, so neither a frame nor a tap follows once it holds.
      for (int frame = 0; frame < 6; ++frame) {
        if (done()) return true;
        run.Frames(1);
      }
    }
    // The last frame may have met the condition after its check, so it is asked once more.
    return done();
  }

  // From the home screen: a run that scores `score` and then dies in a deadly area; ends on the
  // result screen.
  void PlayAndDie(GameRun& run, int score) {
    // The run must use DeadlyStage, or the taps may not end it. A failed ASSERT only returns from
    // this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    run.Frames(1);  // the home screen laid out
    ASSERT_TRUE(run.Press("PlayButton"));
    ASSERT_TRUE(run.RunUntil([&] { return Started(run); }, 5.0));
    // The score is added only once the run has started and before any climbing tap, so it is in
    // place when the player dies.
    run.game().ScoreUp(score);
    ASSERT_TRUE(TapUntil(run, [&] { return run.game().isGameEnded; }));
    // The game is marked as ended before the result screen is on show, so the two are waited for
    // separately.
    ASSERT_TRUE(
        run.RunUntil([&] { return run.ui().ScreenOnShow() == UIManager::END_SCREEN; }, 2.0));
    run.Frames(1);  // laid out, so its buttons can be pressed
  }

  // Watches the full-screen advertisement for `seconds` and closes it with its button.
  void WatchAndClose(GameRun& run, double seconds) {
    // The advertisement must already be up. An interstitial also needs its countdown to pass: the
    // tests see a close refused after 2.5 s and accepted after 3. A rewarded one can be closed
    // early, which forfeits the reward.
    ASSERT_TRUE(Network(run).fullScreenUp());
    run.RunFor(seconds);
    ASSERT_TRUE(run.Press("CloseButton"));
    ASSERT_FALSE(Network(run).fullScreenUp());
  }

  // A stage with a deadly area right above the start.
  std::vector<PrefSetting> DeadlyStage() const { return {{"Stage", "2", true, 2}}; }
  // GoogleTest builds a new fixture for each test, so the data is fresh each time. As a member it
  // outlives the GameRun objects local to the test bodies, which are given its path.
  FixtureData data;
};

TEST_F(AdsTest, InterstitialShowsOnTheThirdSixthAndNinthReadyRequestOnly) {
  GameRun run("", "en_GB", {}, data.str(), {}, WithAds());
  ASSERT_TRUE(run.StartUp());
  AdsManager& ads = Ads(run);
  LocalAdNetwork& network = Network(run);
  for (int call = 1; call <= 9; ++call) {
    SCOPED_TRACE("request " + std::to_string(call));
    // Only a request made while an interstitial is loaded counts, so each pass waits for the load
    // first. The count then follows the loop number exactly.
    ASSERT_TRUE(run.RunUntil([&] { return ads.IsLoadedInterstitial(); }, 2.0));
    ads.ShowInterstitial();
    EXPECT_EQ(ads.intCount, call);
    // Integer division gives the shows so far: 0 for requests 1 and 2, 1 for 3 to 5, 2 for 6 to 8
    // and 3 for 9.
    EXPECT_EQ(network.interstitialShows(), call / 3);
    EXPECT_EQ(network.fullScreenUp(), call % 3 == 0);
    if (!network.fullScreenUp()) continue;
    // Nothing is ready while one is up or reloading: such requests do not count.
    ads.ShowInterstitial();
    EXPECT_EQ(ads.intCount, call);
    // Closable only after its countdown.
    run.RunFor(2.5);
    EXPECT_FALSE(network.CloseFullScreen());
    // Every tap is the advertisement's: the home screen's buttons beneath it take none.
    EXPECT_FALSE(run.Press("PlayButton"));
    run.Tap(0.5f, 0.41f);  // where the play button lies
    run.Frames(3);
    EXPECT_EQ(run.ui().ScreenOnShow(), UIManager::HOME_SCREEN);
    EXPECT_TRUE(network.fullScreenUp());
    // The 0.6 s comes on top of the 2.5 s and the few frames already run, which takes the
    // advertisement just past its countdown.
    WatchAndClose(run, 0.6);
    // The replacement has had no time to load straight after the close, so this request leaves the
    // count alone.
    ads.ShowInterstitial();
    EXPECT_EQ(ads.intCount, call);
    run.RunFor(1.0);  // clear of the tap that closed it
  }
  EXPECT_EQ(network.interstitialShows(), 3);
}

TEST_F(AdsTest, EveryDeathRequestsAnInterstitialAndTheThirdShowsOneOnTheResultScreen) {
  GameRun run("", "en_GB", DeadlyStage(), data.str(), {}, WithAds());
  ASSERT_TRUE(run.StartUp());
  for (int death = 1; death <= 3; ++death) {
    SCOPED_TRACE("death " + std::to_string(death));
    ASSERT_NO_FATAL_FAILURE(PlayAndDie(run, 0));
    // The request is counted at the death itself, even while its show is still held back by the
    // guard after a tap.
    EXPECT_EQ(Ads(run).intCount, death);
    // The climb's last tap was within the guard: the show waits for it, on this screen.
    ASSERT_TRUE(run.RunUntil([&] { return !Ads(run).interstitialWaiting(); }, 1.5));
    EXPECT_EQ(Network(run).interstitialShows(), death / 3);
    if (death == 3) {
      // Back is the advertisement's while it is up: the result screen stays.
      run.Back();
      run.Frames(2);
      EXPECT_EQ(run.ui().ScreenOnShow(), UIManager::END_SCREEN);
      EXPECT_TRUE(Network(run).fullScreenUp());
      WatchAndClose(run, 3.0);
      break;
    }
    // Retry starts a run at once, but PlayAndDie begins by pressing the home screen's play button,
    // so the loop has to go back there before the next death.
    ASSERT_TRUE(run.Press("RetryButton"));
    ASSERT_TRUE(
        run.RunUntil([&] { return run.ui().ScreenOnShow() == UIManager::INGAME_SCREEN; }, 3.0));
    ASSERT_TRUE(run.RunUntil([&] { return Started(run); }, 5.0));
    run.Back();  // pause, then home, so the next run starts like the first
    run.Frames(2);
    ASSERT_TRUE(run.Press("HomeButton"));
    run.RunFor(2.0);  // through the fade
    ASSERT_EQ(run.ui().ScreenOnShow(), UIManager::HOME_SCREEN);
  }
}

TEST_F(AdsTest, AThirdRequestRightAfterATapShowsOnlyIfTheResultScreenIsStillUp) {
  for (const bool leaveFirst : {false, true}) {
    SCOPED_TRACE(leaveFirst ? "left the result screen" : "stayed on the result screen");
    GameRun run("", "en_GB", DeadlyStage(), data.str(), {}, WithAds());
    ASSERT_TRUE(run.StartUp());
    // Setting the count to 2 makes this single death the third request, without playing two runs
    // first.
    Ads(run).intCount = 2;
    ASSERT_NO_FATAL_FAILURE(PlayAndDie(run, 0));
    ASSERT_TRUE(Ads(run).interstitialWaiting());
    EXPECT_FALSE(Network(run).fullScreenUp());
    if (leaveFirst) {
      ASSERT_TRUE(run.Press("HomeButton"));
    }
    // Long enough for the guard after the last tap to run out, when the waiting request is either
    // shown or dropped.
    run.RunFor(1.2);
    EXPECT_FALSE(Ads(run).interstitialWaiting());
    EXPECT_EQ(Network(run).fullScreenUp(), !leaveFirst);
    // The request was counted when it was made, so leaving the screen drops the show but does not
    // give the count back.
    EXPECT_EQ(Ads(run).intCount, 3);
  }
}

TEST_F(AdsTest, TheRewardedActionsRunOnceInTheFrameAfterTheClose) {
  struct Case {
    const char* name;
    // The reward comes with watching time: 10.2 s is enough to earn it and 4 s is not.
    double watch;     // seconds before the close
    bool withCancel;  // a cancel action is given
    int earned;       // earned actions run
    int cancelled;    // cancel actions run
  };
  const Case cases[] = {
      {"watched to the reward", 10.2, true, 1, 0},
      {"closed early", 4.0, true, 0, 1},
      {"closed early without a cancel action", 4.0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameRun run("", "en_GB", {}, data.str(), {}, WithAds());
    ASSERT_TRUE(run.StartUp());
    AdsManager& ads = Ads(run);
    ASSERT_TRUE(run.RunUntil([&] { return ads.IsRewardedVideoReady(); }, 2.0));
    int earned = 0;
    int cancelled = 0;
    // Stays empty when the case gives no cancel action. An early close must then run nothing and
    // still clear both flags.
    std::function<void()> cancel;
    if (c.withCancel) cancel = [&] { ++cancelled; };
    ads.ShowRewardedVideo([&] { ++earned; }, cancel);
    ASSERT_TRUE(Network(run).fullScreenUp());
    run.RunFor(c.watch);
    // The reward is noted while the advertisement is still up, but it is acted on only after the
    // close.
    EXPECT_EQ(ads.claimRewarded, c.earned == 1);
    run.Back();  // Back closes the rewarded advertisement at any time
    run.Frames(1);
    EXPECT_TRUE(ads.closeRewarded);  // the close is in; the action waits for the next frame
    // Neither action may run in the frame of the close. The next frame runs one of them and clears
    // the flags, and the five frames after that show it does not run again.
    EXPECT_EQ(earned + cancelled, 0);
    run.Frames(1);
    EXPECT_EQ(earned, c.earned);
    EXPECT_EQ(cancelled, c.cancelled);
    EXPECT_FALSE(ads.closeRewarded);
    EXPECT_FALSE(ads.claimRewarded);
    run.Frames(5);
    EXPECT_EQ(earned, c.earned);
    EXPECT_EQ(cancelled, c.cancelled);
    // A new advertisement was asked for on the close.
    EXPECT_TRUE(run.RunUntil([&] { return ads.IsRewardedVideoReady(); }, 2.0));
  }
}

TEST_F(AdsTest, ARewardReportedAfterTheCloseCountsForTheNextClose) {
  GameRun run("", "en_GB", {}, data.str(), {}, WithAds());
  ASSERT_TRUE(run.StartUp());
  AdsManager& ads = Ads(run);
  ASSERT_TRUE(run.RunUntil([&] { return ads.IsRewardedVideoReady(); }, 2.0));
  int earned = 0;
  int cancelled = 0;
  ads.ShowRewardedVideo([&] { ++earned; }, [&] { ++cancelled; });
  // Closed at once, before any reward, so the cancel action runs and both flags are settled before
  // the late report arrives.
  run.Back();
  run.Frames(3);
  EXPECT_EQ(cancelled, 1);
  // The network reports the reward late, after the close was handled.
  ads.HandleUserEarnedReward();
  run.Frames(3);
  // The flag stays set because no close is pending to use it up. The next advertisement is also
  // closed at once, yet it runs the earned action, so earned becomes 1 and cancelled stays at 1.
  EXPECT_TRUE(ads.claimRewarded);
  EXPECT_EQ(earned, 0);
  ASSERT_TRUE(run.RunUntil([&] { return ads.IsRewardedVideoReady(); }, 2.0));
  ads.ShowRewardedVideo([&] { ++earned; }, [&] { ++cancelled; });
  run.Back();
  run.Frames(3);
  EXPECT_EQ(earned, 1);
  EXPECT_EQ(cancelled, 1);
}

// Each point is worth 10 coins. A score of 1 gives 10 coins and no offer; a score of 7 gives 70,
// and watching the advertisement makes it 140.
TEST_F(AdsTest, TheResultScreenOfferDoublesTheCoinsOnceFromAScoreOfTwo) {
  struct Case {
    int score;
    bool offer;
  };
  for (const Case c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{7, true}}) {
    SCOPED_TRACE("score " + std::to_string(c.score));
    GameRun run("", "en_GB", DeadlyStage(), data.str(), {}, WithAds());
    ASSERT_TRUE(run.StartUp());
    // The offer depends on a loaded rewarded advertisement, so it is waited for before the death.
    // Otherwise a missing button could be down to loading and not to the score.
    ASSERT_TRUE(run.RunUntil([&] { return Ads(run).IsRewardedVideoReady(); }, 2.0));
    ASSERT_NO_FATAL_FAILURE(PlayAndDie(run, c.score));
    uiResultScreen& result = *run.ui().GetUIResultScreen();
    const int coins = c.score * 10;
    EXPECT_EQ(run.app().store()->GetInt("Coin", 0), coins);
    EXPECT_EQ(result.adsButton->activeSelf(), c.offer);
    if (!c.offer) continue;
    ASSERT_TRUE(run.Press("AdsButton"));
    ASSERT_NO_FATAL_FAILURE(WatchAndClose(run, 10.2));
    // One frame takes in the close and the next runs the earned action that pays the coins.
    run.Frames(2);
    EXPECT_EQ(run.app().store()->GetInt("Coin", 0), 2 * coins);
    EXPECT_EQ(result.coinsGet->text(), std::to_string(2 * coins));
    EXPECT_FALSE(result.adsButton->activeSelf());
    EXPECT_FALSE(run.Press("AdsButton"));
    EXPECT_EQ(Ads(run).rewardsEarned(), 1);
  }
}

TEST_F(AdsTest, TheHomeScreenOfferPaysFiftyOnceAndOnlyForAWatchedAdvertisement) {
  for (const bool watched : {true, false}) {
    SCOPED_TRACE(watched ? "watched" : "closed early");
    GameRun run("", "en_GB", {}, data.str(), {}, WithAds());
    ASSERT_TRUE(run.StartUp());
    ASSERT_TRUE(run.Press("FreeCoinsButton"));
    ASSERT_NO_FATAL_FAILURE(WatchAndClose(run, watched ? 10.2 : 2.0));
    run.Frames(2);
    EXPECT_EQ(run.app().store()->GetInt("Coin", 0), watched ? 50 : 0);
    // The coin pill shows the balance at once, not when the screen is next entered.
    EXPECT_EQ(run.Label("TopBar/CoinPill/Coins"), watched ? "50" : "0");
    EXPECT_TRUE(run.game().alreadyOffered);
    // Used until the next lost run, even with a new advertisement ready.
    ASSERT_TRUE(run.RunUntil([&] { return Ads(run).IsRewardedVideoReady(); }, 2.0));
    ASSERT_TRUE(run.Press("LanguageButton"));
    ASSERT_TRUE(run.Press("LanguageSelection/BackButton"));
    EXPECT_EQ(run.ui().ScreenOnShow(), UIManager::HOME_SCREEN);
    EXPECT_FALSE(run.Press("FreeCoinsButton"));
  }
}

// The house advertisements show a character each; the free first one is not offered for coins.
TEST_F(AdsTest, OnlyTheCharactersForSaleAreOfferedForCoins) {
  GameRun run("", "en_GB", {}, data.str(), {}, WithAds());
  ASSERT_TRUE(run.StartUp());
  for (const char* view : {"Interstitial", "Rewarded"}) {
    GameObject* shown = run.scene().FindObject(std::string("/AdViews/") + view);
    ASSERT_NE(shown, nullptr);
    shown->SetActive(true);
    GameObject* creatives = shown->Find("Creatives");
    ASSERT_NE(creatives, nullptr);
    ASSERT_EQ(creatives->transform().childCount(), 5);
    for (int i = 0; i < 5; ++i) {
      GameObject& creative = creatives->transform().GetChild(i)->gameObject();
      creative.SetActive(true);
      run.Frames(2);
      std::vector<Text*> texts;
      creative.GetComponentsInChildren<Text>(texts);
      std::string all;
      for (const Text* t : texts) all += t->text() + "\n";
      SCOPED_TRACE(std::string(view) + " " + std::to_string(i) + ": " + all);
      EXPECT_EQ(all.find("coins") != std::string::npos, i > 0);
      creative.SetActive(false);
    }
    shown->SetActive(false);
  }
}

TEST_F(AdsTest, TheBannerIsHiddenAfterItsRequestAndFollowsTheScreens) {
  GameRun run("", "en_GB", DeadlyStage(), data.str(), {}, WithAds());
  // Only two frames, before StartUp, to catch the banner view when it already exists but is not
  // yet shown.
  run.Frames(2);
  AdsManager& ads = Ads(run);
  ASSERT_TRUE(ads.bannerView);
  EXPECT_FALSE(ads.bannerView->IsShown());
  ASSERT_TRUE(run.StartUp());
  ASSERT_TRUE(run.RunUntil([&] { return ads.bannerView->IsLoaded(); }, 2.0));
  auto shown = [&] { return run.Dump()["ads"]["banner"]["shown"].get<bool>(); };
  EXPECT_TRUE(shown());  // home
  // The steps run in order and each starts on the screen the one before it left, so they cannot be
  // reordered or dropped singly.
  struct Step {
    const char* what;
    std::function<void()> act;
    bool banner;
  };
  const Step steps[] = {
      {"language", [&] { ASSERT_TRUE(run.Press("LanguageButton")); }, false},
      {"back home", [&] { ASSERT_TRUE(run.Press("LanguageSelection/BackButton")); }, true},
      {"characters", [&] { ASSERT_TRUE(run.Press("CharactersButton")); }, true},
      {"home again", [&] { ASSERT_TRUE(run.Press("CharacterSelectionScreen/ExitButton")); }, true},
      {"in play", [&] { ASSERT_TRUE(run.Press("PlayButton")); }, true},
      {"paused", [&] { ASSERT_TRUE(run.Press("PauseButton")); }, true},
      {"home through the fade, under it",
       [&] {
         ASSERT_TRUE(run.Press("HomeButton"));
         run.Frames(1);
       },
       false},
      {"home after the fade",
       [&] {
         // Waits for the screen and the banner together, since the banner stays hidden while the
         // fade runs.
         ASSERT_TRUE(run.RunUntil(
             [&] { return run.ui().ScreenOnShow() == UIManager::HOME_SCREEN && shown(); }, 3.0));
       },
       true},
      {"result", [&] { ASSERT_NO_FATAL_FAILURE(PlayAndDie(run, 0)); }, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // An ASSERT that fails inside a step returns only from its lambda, so the later steps still
    // run and may fail in turn.
    s.act();
    EXPECT_EQ(shown(), s.banner);
    EXPECT_EQ(run.scene().FindObject("/AdViews/Banner")->activeSelf(), s.banner);
  }
}

TEST_F(AdsTest, FailingNetworksLoseNoCoinsAndNeverHoldTheFrameLoop) {
  struct Case {
    const char* name;
    double fill;
    AdFailMode fail;
    bool offered;  // a rewarded advertisement loads, so the offers appear
  };
  const Case cases[] = {
      {"load fails", 1.0, AdFailMode::Load, false},
      {"show fails", 1.0, AdFailMode::Show, true},
      {"no fill", 0.0, AdFailMode::None, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameRun run("", "en_GB", DeadlyStage(), data.str(), {}, WithAds(c.fill, c.fail));
    ASSERT_TRUE(run.StartUp());
    // Longer than the half-second latency, so the load has succeeded or failed before the offer is
    // tried.
    run.RunFor(1.0);
    EXPECT_EQ(run.Press("FreeCoinsButton"), c.offered);
    run.Frames(3);
    EXPECT_FALSE(Network(run).fullScreenUp());
    ASSERT_NO_FATAL_FAILURE(PlayAndDie(run, 3));
    // Even where loading works, the failed show on the home screen may leave no advertisement
    // ready by now, so readiness is asked for too.
    EXPECT_EQ(run.ui().GetUIResultScreen()->adsButton->activeSelf(),
              c.offered && Ads(run).IsRewardedVideoReady());
    // The result is not checked because in some cases the button is not there. Pressed or not, it
    // must change neither the coins nor the frame rate.
    run.Press("AdsButton");
    const auto frames = run.scene().time().frameCount;
    run.RunFor(5.0);
    EXPECT_EQ(run.scene().time().frameCount - frames, 150u);  // 30 frames a second throughout
    EXPECT_FALSE(Network(run).fullScreenUp());
    // Three points give 30 coins. A home offer paid by mistake would make it 80, and a doubling
    // 60.
    EXPECT_EQ(run.app().store()->GetInt("Coin", 0), 30);
    EXPECT_EQ(Network(run).interstitialShows() + Network(run).rewardedShows(), 0);
  }
}

TEST_F(AdsTest, AFailedLoadOfEachKindIsAskedForAgainAfterOneTwoFourUpToSixtySeconds) {
  GameRun run("", "en_GB", {}, data.str(), {}, WithAds(1.0, AdFailMode::Load));
  LocalAdNetwork& network = Network(run);
  const AdKind kinds[] = {AdKind::Banner, AdKind::Interstitial, AdKind::Rewarded};
  std::vector<double> at[3];  // when each request of a kind was made
  int seen[3] = {0, 0, 0};
  auto done = [&] {
    return std::all_of(std::begin(at), std::end(at), [](const auto& a) { return a.size() >= 10; });
  };
  while (!done() && run.app().clock().Now() < 400.0) {
    run.Frames(1);
    for (int k = 0; k < 3; ++k) {
      if (network.loadRequests(kinds[k]) == seen[k]) continue;
      seen[k] = network.loadRequests(kinds[k]);
      at[k].push_back(run.scene().time().realTime);
    }
  }
  // Each wait is the answer's latency plus the back-off, to a frame.
  const double backoff[] = {1, 2, 4, 8, 16, 32, 60, 60, 60};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    ASSERT_GE(at[k].size(), 10u);
    for (size_t i = 0; i < 9; ++i)
      EXPECT_NEAR(at[k][i + 1] - at[k][i], 0.5 + backoff[i], 0.05) << "wait " << i;
  }
}

// With half the requests filled, every kind that fails to load is asked for again until one
// loads, and a loaded one is kept: no request is made for it while it waits to be shown. The
// banner the home screen wants comes up once its load succeeds.
TEST_F(AdsTest, WithHalfTheRequestsFilledAFailedLoadIsFollowedByALoadedOneThatIsKept) {
  const AdKind kinds[] = {AdKind::Banner, AdKind::Interstitial, AdKind::Rewarded};
  int failedSeeds[3] = {0, 0, 0};
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    // The network's draws follow the game's seed.
    GameRun run(
        "", "en_GB", {}, data.str(), [seed](GameConfig& c) { c.seed = seed; }, WithAds(0.5));
    ASSERT_TRUE(run.StartUp());
    LocalAdNetwork& network = Network(run);
    AdsManager& ads = Ads(run);
    auto loaded = [&](int k) {
      if (k == 0) return ads.bannerView && ads.bannerView->IsLoaded();
      return k == 1 ? ads.IsLoadedInterstitial() : ads.IsRewardedVideoReady();
    };
    // On the home screen nothing is shown full screen, so a kind is asked for again only after
    // a failed load.
    ASSERT_TRUE(run.RunUntil([&] { return loaded(0) && loaded(1) && loaded(2); }, 300.0));
    int requests[3];
    for (int k = 0; k < 3; ++k) {
      requests[k] = network.loadRequests(kinds[k]);
      if (requests[k] > 1) ++failedSeeds[k];
    }
    EXPECT_TRUE(network.bannerVisible());
    run.RunFor(90.0);
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(loaded(k)) << k;
      EXPECT_EQ(network.loadRequests(kinds[k]), requests[k]) << k;
    }
    EXPECT_TRUE(network.bannerVisible());
  }
  // The seeds are chosen so that each kind's first load fails in some of them.
  for (int k = 0; k < 3; ++k) EXPECT_GT(failedSeeds[k], 0) << k;
}

// A rewarded advertisement the network refuses to show while another is up stays loaded, and is
// kept rather than asked for again.
TEST_F(AdsTest, ARewardedAdvertisementRefusedWhileAnotherIsUpIsKept) {
  GameRun run("", "en_GB", {}, data.str(), {}, WithAds());
  ASSERT_TRUE(run.StartUp());
  AdsManager& ads = Ads(run);
  LocalAdNetwork& network = Network(run);
  ASSERT_TRUE(
      run.RunUntil([&] { return ads.IsLoadedInterstitial() && ads.IsRewardedVideoReady(); }, 3.0));
  ads.interstitial->Show();
  run.Frames(1);
  ASSERT_TRUE(network.fullScreenUp());
  const int requests = network.loadRequests(AdKind::Rewarded);
  ads.ShowRewardedVideo([] {}, [] {});
  run.Frames(3);
  EXPECT_EQ(network.rewardedShows(), 0);
  EXPECT_TRUE(ads.IsRewardedVideoReady());
  EXPECT_EQ(network.loadRequests(AdKind::Rewarded), requests);
}

TEST_F(AdsTest, ConsentIsAskedOnceNothingIsRequestedBeforeAndTheAnswerIsKept) {
  struct Case {
    const char* name;
    const char* press;  // the answer's button, or Back
    int consent;
  };
  const Case cases[] = {
      {"personalised", "/PersonalisedButton", 1},
      {"non-personalised", "NonPersonalisedButton", 0},
      {"Back", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir prefs;
    AdsSetup setup = WithAds();
    setup.consentAnswered = false;
    {
      GameRun run(prefs.str(), "en_GB", {}, data.str(), {}, setup);
      ASSERT_TRUE(run.StartUp());
      run.RunFor(3.0);
      nlohmann::json ads = run.Dump()["ads"];
      EXPECT_FALSE(ads["initialised"].get<bool>());
      EXPECT_TRUE(ads["consent"].is_null());
      for (AdKind kind : {AdKind::Banner, AdKind::Interstitial, AdKind::Rewarded})
        EXPECT_EQ(Network(run).loadRequests(kind), 0);
      // The panel is modal: only its answers can be pressed, and Back does not leave the app.
      EXPECT_FALSE(run.Press("PlayButton"));
      EXPECT_TRUE(run.ui().GetUIHomeScreen()->adsConsent->IsOpen());
      if (c.press != nullptr) {
        ASSERT_TRUE(run.Press(c.press));
      } else {
        run.Back();
        run.Frames(2);
        EXPECT_FALSE(run.ui().leaveConfirmationPanel->activeSelf());
      }
      EXPECT_FALSE(run.ui().GetUIHomeScreen()->adsConsent->IsOpen());
      EXPECT_EQ(Network(run).personalised(), c.consent == 1);
      run.RunFor(1.0);
      ads = run.Dump()["ads"];
      EXPECT_TRUE(ads["initialised"].get<bool>());
      EXPECT_EQ(ads["consent"], c.consent);
      EXPECT_TRUE(ads["banner"]["shown"].get<bool>());
      EXPECT_TRUE(ads["rewarded"]["loaded"].get<bool>());
      // The coin offer comes as soon as the first rewarded advertisement is ready.
      EXPECT_TRUE(run.ui().GetUIHomeScreen()->watchAdsForCoin->gameObject().activeInHierarchy());
      EXPECT_TRUE(run.Press("PlayButton"));
    }
    GameRun again(prefs.str(), "en_GB", {}, data.str(), {}, setup);
    again.Frames(2);
    EXPECT_TRUE(again.Dump()["ads"]["initialised"].get<bool>());
    ASSERT_TRUE(again.StartUp());
    EXPECT_FALSE(again.ui().GetUIHomeScreen()->adsConsent->IsOpen());
    EXPECT_EQ(again.Dump()["ads"]["consent"], c.consent);
    // The settings panel asks again, and a new answer replaces the old one.
    ASSERT_TRUE(again.Press("SettingsButton"));
    ASSERT_TRUE(again.Press("PrivacyButton"));
    ASSERT_TRUE(again.Press(c.consent == 1 ? "NonPersonalisedButton" : "/PersonalisedButton"));
    EXPECT_EQ(again.app().store()->GetInt("AdsConsent", -1), 1 - c.consent);
    EXPECT_EQ(Network(again).personalised(), c.consent == 0);
  }
}

TEST_F(AdsTest, ADamagedStoredConsentIsAskedAgain) {
  // The stored answers are 0 and 1, so 7 is treated like no answer: the dump shows null and the
  // panel opens again.
  GameRun run("", "en_GB", {{"AdsConsent", "7", true, 7}}, data.str(), {}, WithAds());
  ASSERT_TRUE(run.StartUp());
  EXPECT_TRUE(run.Dump()["ads"]["consent"].is_null());
  EXPECT_TRUE(run.ui().GetUIHomeScreen()->adsConsent->IsOpen());
  ASSERT_TRUE(run.Press("/PersonalisedButton"));
  EXPECT_EQ(run.app().store()->GetInt("AdsConsent", -1), 1);
}

TEST_F(AdsTest, TwoRunsWithTheSameInputsDumpTheSame) {
  auto session = [&] {
    // A fill of 0.6 lies between always and never loading, so the session can meet both outcomes.
    // Press results are ignored for that reason; what counts is that both sessions go the same
    // way.
    GameRun run("", "en_GB", DeadlyStage(), data.str(), {}, WithAds(0.6));
    EXPECT_TRUE(run.StartUp());
    run.Press("FreeCoinsButton");
    run.RunFor(10.5);
    run.Press("CloseButton");
    // PlayAndDie is not wrapped here because the lambda returns a value, which a fatal assertion
    // does not allow. The loop condition stops after a failure instead.
    for (int i = 0; i < 3 && !::testing::Test::HasFatalFailure(); ++i) {
      PlayAndDie(run, 2);
      run.Press("AdsButton");
      run.RunFor(11.0);
      run.Press("CloseButton");
      run.Press("CloseButton");
      run.Press("RetryButton");
      run.RunFor(3.0);
      run.Back();
      run.Frames(2);
      run.Press("HomeButton");
      run.RunFor(2.0);
    }
    return run.Dump();
  };
  const nlohmann::json first = session();
  const nlohmann::json second = session();
  EXPECT_EQ(first, second);
  // The session saw advertising at work, not a network that never answered.
  EXPECT_GT(first["ads"]["interstitial"]["intCount"].get<int>() +
                first["ads"]["rewarded"]["shows"].get<int>(),
            0);
}

TEST_F(AdsTest, WithoutAdvertisingTheGameMakesNoAdvertisingCall) {
  // The app is configured directly, since the other tests' runs are set up with advertising. The
  // empty preference folder and fixed seed keep it independent of earlier runs.
  GameConfig config;
  config.dataDir = data.str();
  TempDir prefs;
  config.prefDir = prefs.str();
  config.seed = 1;
  config.draw = false;
  config.advertising = false;
  GameApp app(config);
  std::string error;
  ASSERT_TRUE(app.Build(&error)) << error;
  app.RunFor(5.0);
  EXPECT_EQ(app.scene().GetSystem<AdNetwork>(), nullptr);
  EXPECT_EQ(GameManager::Instance()->adsManager, nullptr);
  EXPECT_EQ(app.scene().FindObject("/AdViews"), nullptr);
  // The dump keeps its advertising section even with no manager or network, so readers of it need
  // no special case.
  EXPECT_FALSE(app.Dump()["ads"]["initialised"].get<bool>());
}

}  // namespace
}  // namespace upward::test
