/*
 * Checks score, best score and coin balance through the game controllers and a real store on a
 * temporary file. Starting values go into the store before BuildGame, and one frame then lets
 * Start run before the first score or coin call. Results are read both from the controllers and
 * from the store, so a balance changed in memory but not written is caught.
 */
#include <gtest/gtest.h>

#include <limits>

#include "GameFixture.h"

namespace upward::test {
namespace {

TEST(ScoreAndCoinsTest, BestScoreIsRaisedAndStoredTheMomentItIsReached) {
  struct Case {
    int storedBest;
    int finishes;
    int bestAfter;
    bool newBest;
  };
  const Case cases[] = {
      {0, 1, 1, true},   // fresh store: the first finish line is a new best
      {5, 5, 5, true},   // reaching exactly the best counts
      {5, 4, 5, false},  // one short is not a new best
      {5, 0, 5, false}, {2, 7, 7, true},
  };
  for (const Case& c : cases) {
    GameFixture f;
    f.store->SetInt("BestScore", c.storedBest);
    f.BuildGame();
    f.world.Frames(1);
    for (int i = 0; i < c.finishes; ++i) f.gm->ScoreUp(1);
    EXPECT_EQ(f.scoreSystem->GetBestScore(), c.bestAfter);
    // The default of -1 makes a missing key fail here instead of passing for a score.
    EXPECT_EQ(f.store->GetInt("BestScore", -1), c.bestAfter);
    EXPECT_EQ(f.scoreSystem->IsNewBest(), c.newBest);
    EXPECT_EQ(f.gm->GetCoinFromGame(), c.finishes * 10);
  }
}

TEST(ScoreAndCoinsTest, ConvertScorePaysTenPerPointAndPurchasesNeedTheWholePrice) {
  GameFixture f;
  f.store->SetInt("Coin", 30);
  f.BuildGame();
  f.world.Frames(1);
  EXPECT_EQ(f.gm->GetCoin(), 30);
  f.currency->ConvertScore(3);
  EXPECT_EQ(f.store->GetInt("Coin", 0), 60);
  f.currency->ConvertScore(5);  // the home screen's coin offer
  EXPECT_EQ(f.store->GetInt("Coin", 0), 110);
  // One coin more than the balance of 110: the purchase is refused and nothing is taken.
  EXPECT_FALSE(f.gm->PurchaseAvailable(111));
  EXPECT_EQ(f.store->GetInt("Coin", 0), 110);
  EXPECT_TRUE(f.gm->PurchaseAvailable(110));
  EXPECT_EQ(f.gm->GetCoin(), 0);
  EXPECT_EQ(f.store->GetInt("Coin", -1), 0);
}

TEST(ScoreAndCoinsTest, BalancesStopAtTheLargestIntInsteadOfWrapping) {
  GameFixture f;
  f.store->SetInt("Coin", std::numeric_limits<int>::max() - 5);
  f.BuildGame();
  f.world.Frames(1);
  // Seven points are worth 70 coins but there is room for 5, so the sum must be capped.
  f.currency->ConvertScore(7);
  EXPECT_EQ(f.store->GetInt("Coin", 0), std::numeric_limits<int>::max());
  // Here the points times ten are already beyond an int, before the balance is added.
  f.currency->ConvertScore(std::numeric_limits<int>::max());
  EXPECT_EQ(f.gm->GetCoin(), std::numeric_limits<int>::max());
}

TEST(ScoreAndCoinsTest, ResetClearsTheRunButKeepsTheBest) {
  GameFixture f;
  f.BuildGame();
  f.world.Frames(1);
  f.gm->ScoreUp(1);
  f.gm->ScoreUp(1);
  f.scoreSystem->ResetScore();
  EXPECT_EQ(f.gm->GetScore(), 0);
  EXPECT_FALSE(f.scoreSystem->IsNewBest());
  EXPECT_EQ(f.gm->GetBestScore(), 2);
}

}  // namespace
}  // namespace upward::test
