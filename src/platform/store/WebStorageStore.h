#pragma once
// The preference store in the browser: the page's local storage, which the browser writes
// synchronously, so a value set just before the tab is reloaded or closed is still there. (A
// store file on the browser's indexed database is written back only asynchronously, and a set
// made shortly before a reload was seen to be lost.)
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "platform/store/PreferenceStore.h"

namespace upward {

class WebStorageStore final : public PreferenceStore {
 public:
  // Reads every value this game keeps in the page's local storage.
  static std::unique_ptr<WebStorageStore> Open();

  int GetInt(std::string_view key, int defaultValue) override;
  void SetInt(std::string_view key, int value) override;
  std::string GetString(std::string_view key, std::string_view defaultValue) override;
  void SetString(std::string_view key, std::string_view value) override;
  bool HasKey(std::string_view key) override;
  // False while local storage refuses values (full, or switched off by the player).
  bool CanSave() const override { return unsaved_.empty(); }
  // Every set is already written through; Save tries again those local storage refused.
  void Save() override;
  void Transaction(const std::function<void()>& body) override;
  std::vector<StoredEntry> All() override;

 private:
  WebStorageStore() = default;
  void Set(std::string_view key, StoredValue value);
  // Writes one key (or its removal) to local storage.
  void WriteThrough(const std::string& key, const std::optional<StoredValue>& value);

  // Writes again every key local storage refused before.
  void RetryUnsaved();

  std::map<std::string, StoredValue, std::less<>> values_;
  // Keys whose value local storage has refused; kept in memory and tried again.
  std::set<std::string> unsaved_;
  // Inside a transaction: each key's value before the group first touched it (absent: none).
  std::vector<std::map<std::string, std::optional<StoredValue>>> undo_;
};

}  // namespace upward
