/*
 * Answers label keys from a collection that MapCollection builds out of JSON text.
 * GetContentByName scans the entries through Lookup, except for one key whose text run caches.
 */
#include "text/B_UIs.h"

#include <nlohmann/json.hpp>

namespace upward {

std::string B_UIs::GetContentByName(std::string_view name) {
  if (!c) return std::string(name);
  // Whichever key is asked for first fills the cache, once per record. Replacing only c later
  // would keep the old cached text, so a new collection should arrive as a whole new record.
  if (!runOnce) {
    runOnce = true;
    run();
  }
  if (name == ITEM_QUANTITY_KEY) return lbl_item_quantity;
  return Lookup(name);
}

void B_UIs::run() { lbl_item_quantity = Lookup(ITEM_QUANTITY_KEY); }

std::string B_UIs::Lookup(std::string_view name) const {
  if (c) {
    for (const B_UI& entry : *c) {
      if (entry.n != name) continue;
      std::string out;
      out.reserve(entry.co.size());
      size_t start = 0;
      for (;;) {
        const size_t at = entry.co.find(LINE_BREAK_ESCAPE, start);
        if (at == std::string::npos) break;
        out.append(entry.co, start, at - start);
        out.append(LINE_SEPARATOR);
        // For the four characters a, backslash, n, b: at is 1, start becomes 3, and the tail b is
        // appended after the loop.
        start = at + LINE_BREAK_ESCAPE.size();
      }
      out.append(entry.co, start, std::string::npos);
      return out;
    }
  }
  return std::string(name);
}

std::optional<B_UIs> MapCollection(std::string_view jsonText, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<B_UIs> {
    if (error != nullptr) *error = std::move(why);
    return std::nullopt;
  };
  const nlohmann::json j = nlohmann::json::parse(jsonText.begin(), jsonText.end(), nullptr, false);
  if (j.is_discarded()) return fail("not valid JSON");
  if (!j.is_object()) return fail("not a JSON object");
  B_UIs out;
  const auto entries = j.find("c");
  // A missing "c" still succeeds and leaves c absent, so every lookup returns its key.
  if (entries == j.end()) return out;
  if (!entries->is_array()) return fail("\"c\": expected an array");
  std::vector<B_UI> list;
  list.reserve(entries->size());
  for (size_t i = 0; i < entries->size(); ++i) {
    ParsedRecord<B_UI> entry = RecordFromJson<B_UI>((*entries)[i]);
    // One bad entry refuses the whole collection; the reported index counts from 0.
    if (!entry.ok()) return fail("\"c\"[" + std::to_string(i) + "]: " + entry.error);
    list.push_back(std::move(entry.value));
  }
  out.c = std::move(list);
  return out;
}

}  // namespace upward
