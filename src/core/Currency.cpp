/*
 * Reads the balance from the store once, in Start, then changes the copy in memory and writes the
 * whole value back. A change made before Start would therefore replace the stored balance with one
 * counted from 0.
 */
#include "core/Currency.h"

#include <limits>

#include "core/GameStore.h"
#include "core/StoredKeys.h"

namespace upward {

void Currency::Start() { coin = StoreGetCount(*this, StoredKeys::COIN); }

void Currency::ConvertScore(int score) {
  // Widened before multiplying: a score of 300,000,000 gives 3,000,000,000, which is clamped to
  // 2,147,483,647 instead of overflowing.
  const long long add = static_cast<long long>(score) * 10;
  const long long clamped = std::min<long long>(
      std::max<long long>(add, std::numeric_limits<int>::min()), std::numeric_limits<int>::max());
  coin = SaturatingAdd(coin, static_cast<int>(clamped));
  StoreSetInt(*this, StoredKeys::COIN, coin);
}

bool Currency::PurchaseAvailable(int dec) {
  if (coin < dec) return false;
  coin = SaturatingAdd(coin, -dec);
  StoreSetInt(*this, StoredKeys::COIN, coin);
  return true;
}

}  // namespace upward
