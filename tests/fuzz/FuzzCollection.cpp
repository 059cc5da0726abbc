// Any bytes as the JSON of a text collection: mapping never crashes, and every entry it gives
// can be looked up and run through the Devanagari routine.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/B_UIs.h"
#include "text/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string why;
  if (auto uis = upward::MapCollection(text, &why)) {
    if (!why.empty()) std::abort();
    if (uis->c) {
      for (const upward::B_UI& entry : *uis->c) {
        const std::string shown = uis->GetContentByName(entry.n);
        // Every escape became a line break, and a line break never makes a new escape.
        if (shown.find(upward::B_UIs::LINE_BREAK_ESCAPE) != std::string::npos) std::abort();
        upward::B_UI copy = entry;
        copy.ChangeHindiGlyph();
        if (upward::IsValidUtf8(entry.co) && !upward::IsValidUtf8(copy.co)) std::abort();
      }
    }
    (void)uis->GetContentByName(upward::B_UIs::ITEM_QUANTITY_KEY);
  } else if (why.empty()) {
    std::abort();
  }
  // The raw bytes as an entry's text.
  upward::B_UI raw{"k", std::string(text)};
  raw.ChangeHindiGlyph();
  if (upward::IsValidUtf8(text) && !upward::IsValidUtf8(raw.co)) std::abort();
  return 0;
}
