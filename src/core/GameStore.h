#pragma once
// The preference store as the game's components reach it: through their scene, with the safe
// default when a scene has no store (a test scene, or a store that could not be opened).
#include <functional>
#include <string>
#include <string_view>

namespace upward {

class Component;
class PreferenceStore;

PreferenceStore* StoreOf(const Component& c);
int StoreGetInt(const Component& c, std::string_view key, int defaultValue);
void StoreSetInt(const Component& c, std::string_view key, int value);
std::string StoreGetString(const Component& c, std::string_view key, std::string_view defaultValue);
void StoreSetString(const Component& c, std::string_view key, std::string_view value);
// The string under key when it is at most maxBytes long; a longer one reads as defaultValue and
// sets *tooLong.
std::string StoreGetStringAtMost(const Component& c, std::string_view key,
                                 std::string_view defaultValue, size_t maxBytes, bool* tooLong);
void StoreSave(const Component& c);
// False while what is set cannot be written to permanent storage (or there is no store).
bool StoreCanSave(const Component& c);
// Runs body with its sets written as one group (all or none); directly when there is no store.
void StoreTransaction(const Component& c, const std::function<void()>& body);

// A stored count (coins, best score, stage counter): never negative, so a damaged or edited
// store cannot make a balance or a label go below zero. A negative value reads as 0, logged.
int StoreGetCount(const Component& c, std::string_view key);

// Adds without leaving the 32-bit range: balances and scores stop at the largest int instead of
// wrapping to a negative number.
int SaturatingAdd(int a, int b);

}  // namespace upward
