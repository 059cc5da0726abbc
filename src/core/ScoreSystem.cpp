/*
 * Keeps the run's score beside the stored best, which is read in Start and written back when the
 * score draws level with it or passes it.
 */
#include "core/ScoreSystem.h"

#include <limits>

#include "core/GameStore.h"
#include "core/StoredKeys.h"

namespace upward {

void ScoreSystem::Start() {
  score = 0;
  bestScore = StoreGetCount(*this, StoredKeys::BEST_SCORE);
}

void ScoreSystem::ScoreChecker(int addToCurrent) {
  score = SaturatingAdd(score, addToCurrent);
  if (score < bestScore) return;
  bestScore = score;
  StoreSetInt(*this, StoredKeys::BEST_SCORE, score);
  isNewBest = true;
}

void ScoreSystem::ResetScore() {
  isNewBest = false;
  score = 0;
}

int ScoreSystem::GetCoinsFromGame() const {
  // Multiplied in 64 bits because int overflows from a score of 214748365 up; from there on the
  // result is the int maximum.
  const long long coins = static_cast<long long>(score) * 10;
  return coins > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                 : static_cast<int>(coins);
}

}  // namespace upward
