#pragma once
// The persistent key-value store the game keeps its progress and settings in.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace upward {

// A stored value: every key holds either a 32-bit signed int or a string, never both.
using StoredValue = std::variant<int, std::string>;

// One key with its value, as All() lists them.
struct StoredEntry {
  std::string key;
  StoredValue value;

  friend bool operator==(const StoredEntry&, const StoredEntry&) = default;
};

// Keys are case-sensitive byte strings. Ints and strings are separate kinds: a key last set with
// SetInt reads as the default through GetString, and the other way round, because no reader
// expects a value converted from the other kind. A set replaces the key's value whatever its
// kind. Nothing here throws; a failure of the storage below is logged and the values stay
// readable for the session. Called from the main thread only.
class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;

  // The int stored under key, or defaultValue when the key is absent or holds a string.
  virtual int GetInt(std::string_view key, int defaultValue) = 0;
  // Stores an int under key; it survives the process ending right after the call returns.
  virtual void SetInt(std::string_view key, int value) = 0;
  // The string stored under key, or defaultValue when the key is absent or holds an int.
  virtual std::string GetString(std::string_view key, std::string_view defaultValue) = 0;
  // Stores a string under key; it survives the process ending right after the call returns.
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  // The string stored under key when it is at most maxBytes long. A longer one reads as
  // defaultValue and sets *tooLong, and is copied no further than the store must to learn it.
  virtual std::string GetStringAtMost(std::string_view key, std::string_view defaultValue,
                                      size_t maxBytes, bool* tooLong) {
    std::string value = GetString(key, defaultValue);
    if (value.size() <= maxBytes) return value;
    if (tooLong != nullptr) *tooLong = true;
    return std::string(defaultValue);
  }
  // True when key holds a value of either kind.
  virtual bool HasKey(std::string_view key) = 0;
  // False while values set cannot be written to permanent storage (they are kept for the
  // session and written once it works again): what the player is told.
  virtual bool CanSave() const = 0;
  // Makes every value set so far survive a power loss as well.
  virtual void Save() = 0;
  // Runs body and keeps its sets as one group: all of them or, if body throws, none (the
  // exception then goes on to the caller). A transaction inside another joins the outer group,
  // and one that throws undoes only its own sets.
  virtual void Transaction(const std::function<void()>& body) = 0;
  // Every key with its value, sorted by key (for dumps and diagnostics).
  virtual std::vector<StoredEntry> All() = 0;
};

}  // namespace upward
