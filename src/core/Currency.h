#pragma once
// The coin balance, mirrored in the store after every change.
#include "platform/Component.h"

namespace upward {

class Currency : public Component {
 public:
  int coin = 0;

  void Start() override;

  // Pays the run's points as coins: score × 10, stored.
  void ConvertScore(int score);
  // Takes the price when the balance covers it; false (and nothing changed) when it does not.
  bool PurchaseAvailable(int dec);
  int GetCoin() const { return coin; }
};

}  // namespace upward
