#pragma once
// Counts the stages cleared in the current run and keeps the best score, stored at once.
#include "platform/Component.h"

namespace upward {

class ScoreSystem : public Component {
 public:
  int score = 0;
  int bestScore = 0;
  bool isNewBest = false;

  void Start() override;

  // Adds to the run's score; reaching or passing the best score raises and stores it.
  void ScoreChecker(int addToCurrent);
  void ResetScore();
  int GetScore() const { return score; }
  int GetBestScore() const { return bestScore; }
  // The coins the run is worth: score × 10.
  int GetCoinsFromGame() const;
  bool IsNewBest() const { return isNewBest; }
};

}  // namespace upward
