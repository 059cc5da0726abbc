/*
 * Parses a language folder's index into an ordered list plus a map from key to list position, and
 * checks file names before they are joined to a folder. Set keeps the two containers in step.
 */
#include "text/DbsIndex.h"

#include <algorithm>

namespace upward {
namespace {

bool IsTrimmedSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsTrimmedSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsTrimmedSpace(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

void DbsIndex::Set(std::string key, std::string file) {
  // For a new key the current size is the position it is about to take, so the entry must be
  // appended right after.
  auto [it, added] = positions_.try_emplace(key, entries_.size());
  if (added) {
    entries_.push_back({std::move(key), std::move(file)});
  } else {
    entries_[it->second].file = std::move(file);
  }
}

const std::string* DbsIndex::Find(std::string_view key) const {
  auto it = positions_.find(std::string(key));
  return it == positions_.end() ? nullptr : &entries_[it->second].file;
}

DbsIndex ParseDbsIndex(std::string_view text) {
  DbsIndex index;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    // Advanced before the test below, so that skipping a line cannot repeat it.
    start = end + 1;
    const size_t bar = line.find('|');
    if (bar == std::string_view::npos || line.find('|', bar + 1) != std::string_view::npos)
      continue;
    // The key stands after the bar: "a.txt | A" stores file a.txt under key A.
    index.Set(std::string(Trim(line.substr(bar + 1))), std::string(Trim(line.substr(0, bar))));
  }
  return index;
}

bool IsSafeDataFileName(std::string_view file) {
  if (file.empty() || file.front() == '/') return false;
  if (file.find('\\') != std::string_view::npos) return false;
  if (file.find('\0') != std::string_view::npos) return false;
  size_t start = 0;
  while (start <= file.size()) {
    const size_t end = std::min(file.find('/', start), file.size());
    // Compares whole path parts, so "a..b" passes while "x/../y" is refused.
    if (file.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace upward
