#pragma once
// The index of a language folder ("dbs.txt"): which data file fills which record type.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace upward {

// The index file every language folder holds.
inline constexpr std::string_view DBS_INDEX_FILE = "dbs.txt";

// Record type name -> file name, keeping the order in which each key was first added.
class DbsIndex {
 public:
  // One key and its file name, relative to the language folder.
  struct Entry {
    std::string key;
    std::string file;
  };

  // Adds a new key at the end, or gives a known key a new file name in its old place.
  void Set(std::string key, std::string file);
  // The file name of key, or null when the key is not in the index.
  const std::string* Find(std::string_view key) const;
  void Clear() {
    entries_.clear();
    positions_.clear();
  }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // The entries in load order.
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
  std::unordered_map<std::string, size_t> positions_;  // key -> its place in entries_
};

// Reads an index text: lines split at line feeds, each "file | key" with exactly one "|", both
// parts trimmed; other lines are ignored. A repeated key keeps its first place and its last file.
DbsIndex ParseDbsIndex(std::string_view text);

// True for a file name that stays inside its language folder (not absolute, no "..", no
// backslash, no NUL, not empty).
bool IsSafeDataFileName(std::string_view file);

}  // namespace upward
