/*
 * Walks the text line by line, takes the first valid UTF-8 line that is neither empty nor a #
 * comment as the header, and turns later ones into rows. A fault does not stop the walk, so the
 * returned table may lack rows or texts. It is complete only if the call added nothing to errors.
 */
#include "TextTable.h"

#include <algorithm>
#include <set>

#include "text/Utf8.h"

namespace upward::textpack {
namespace {

// Empty cells are kept, so columns hold their place: "a\t\tb" gives "a", "", "b". There is at
// least one cell even for an empty line, and the views point into the caller's text.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> cells;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    cells.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return cells;
}

}  // namespace

// The pointer leads into rows, so adding or removing rows can leave it dangling.
const TextRow* TextTable::Find(std::string_view key) const {
  auto it = std::find_if(rows.begin(), rows.end(), [&](const TextRow& r) { return r.key == key; });
  return it == rows.end() ? nullptr : &*it;
}

TextTable ParseTextTable(std::string_view text, std::string_view name,
                         std::vector<std::string>& errors) {
  TextTable table;
  std::set<std::string, std::less<>> keys;
  bool headerSeen = false;
  int lineNo = 0;
  size_t start = 0;
  while (start < text.size()) {
    // Without a final newline, find gives npos and min cuts it to the text's end.
    const size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    auto fail = [&](const std::string& what) {
      errors.push_back(std::string(name) + ":" + std::to_string(lineNo) + ": " + what);
    };
    if (!IsValidUtf8(line)) {
      fail("not UTF-8 text");
      continue;
    }
    const std::vector<std::string_view> cells = SplitTabs(line);
    if (!headerSeen) {
      // Set even for a bad header, so the rows below are still checked as rows.
      headerSeen = true;
      bool good = cells.size() == LANGUAGE_COUNT + 1 && cells[0] == "key";
      for (size_t i = 0; good && i < LANGUAGE_CODES.size(); ++i)
        good = cells[i + 1] == LANGUAGE_CODES[i];
      if (!good) fail("the header must be: key, en, fr, it, de, es, pt (tab-separated)");
      continue;
    }
    TextRow row;
    row.key = std::string(cells[0]);
    row.line = lineNo;
    if (row.key.empty() || row.key.find_first_of(" \t") != std::string::npos) {
      fail("a key must be one word");
      continue;
    }
    if (!keys.insert(row.key).second) {
      fail("key " + row.key + " appears twice");
      continue;
    }
    if (cells.size() > LANGUAGE_COUNT + 1)
      fail("key " + row.key + " has more columns than languages");
    for (size_t i = 0; i < LANGUAGE_CODES.size(); ++i) {
      // The size test comes first because a short row has no such cell; the row is still stored,
      // with that text empty.
      if (i + 1 >= cells.size() || cells[i + 1].empty()) {
        fail("key " + row.key + " lacks its text in " + std::string(LANGUAGE_CODES[i]));
        continue;
      }
      row.texts[i] = std::string(cells[i + 1]);
    }
    table.rows.push_back(std::move(row));
  }
  if (!headerSeen) errors.push_back(std::string(name) + ": no header line");
  return table;
}

}  // namespace upward::textpack
