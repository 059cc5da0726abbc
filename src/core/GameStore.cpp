/*
 * Reaches the preference store through a component's scene, looking it up again on each call and
 * keeping no state here. Without a store, reads give the caller's default and writes do nothing.
 * StoreOf is the usual path and logs each miss, and StoreGetCount builds on StoreGetInt, so it
 * shares that fallback.
 */
#include "core/GameStore.h"

#include <limits>

#include "platform/Component.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/store/PreferenceStore.h"

namespace upward {

PreferenceStore* StoreOf(const Component& c) {
  PreferenceStore* store = c.scene().Service<PreferenceStore>();
  if (store == nullptr) Log("no preference store: ", c.typeName(), " works on defaults");
  return store;
}

int StoreGetInt(const Component& c, std::string_view key, int defaultValue) {
  PreferenceStore* s = StoreOf(c);
  return s ? s->GetInt(key, defaultValue) : defaultValue;
}

int StoreGetCount(const Component& c, std::string_view key) {
  const int value = StoreGetInt(c, key, 0);
  if (value >= 0) return value;
  Log("stored \"", key, "\" ", value, " is negative; read as 0");
  return 0;
}

void StoreSetInt(const Component& c, std::string_view key, int value) {
  if (PreferenceStore* s = StoreOf(c)) s->SetInt(key, value);
}

std::string StoreGetString(const Component& c, std::string_view key,
                           std::string_view defaultValue) {
  PreferenceStore* s = StoreOf(c);
  return s ? s->GetString(key, defaultValue) : std::string(defaultValue);
}

std::string StoreGetStringAtMost(const Component& c, std::string_view key,
                                 std::string_view defaultValue, size_t maxBytes, bool* tooLong) {
  PreferenceStore* s = StoreOf(c);
  return s ? s->GetStringAtMost(key, defaultValue, maxBytes, tooLong) : std::string(defaultValue);
}

void StoreSetString(const Component& c, std::string_view key, std::string_view value) {
  if (PreferenceStore* s = StoreOf(c)) s->SetString(key, value);
}

void StoreSave(const Component& c) {
  if (PreferenceStore* s = StoreOf(c)) s->Save();
}

// Asks the scene directly rather than through StoreOf, so a scene without a store answers false
// with no log line.
bool StoreCanSave(const Component& c) {
  const PreferenceStore* s = c.scene().Service<PreferenceStore>();
  return s != nullptr && s->CanSave();
}

// body runs without a store too, so whatever else it does beside its sets still happens.
void StoreTransaction(const Component& c, const std::function<void()>& body) {
  if (PreferenceStore* s = StoreOf(c)) {
    s->Transaction(body);
  } else {
    body();
  }
}

// The sum is taken in long long because int overflow is undefined: 2147483647 + 1 becomes
// 2147483648 there, and 2147483647 is returned.
int SaturatingAdd(int a, int b) {
  const long long sum = static_cast<long long>(a) + b;
  if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(sum);
}

}  // namespace upward
