#pragma once
// The text collection of one language: its entries and the lookup labels use.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/B_UI.h"

namespace upward {

struct B_UIs {
  // The name of this record type, as the index of a language folder names it.
  static constexpr std::string_view RECORD_NAME = "B_UIs";
  // The one key whose text is looked up once per collection and kept.
  static constexpr std::string_view ITEM_QUANTITY_KEY = "lbl_item_quantity";
  // What stands for a line break in an entry's text, and what it becomes.
  static constexpr std::string_view LINE_BREAK_ESCAPE = "\\n";
  static constexpr std::string_view LINE_SEPARATOR = "\n";
  // Shared format strings for an energy figure out of 100; {0} stands for the number.
  static constexpr std::string_view greenEnergy = "<color=#00FF56FF>{0}</color>/100";
  static constexpr std::string_view normalEnergy = "{0}/100";

  std::optional<std::vector<B_UI>> c;  // the entries in file order; absent until mapped
  std::string lbl_item_quantity;       // the cached text of ITEM_QUANTITY_KEY
  bool runOnce = false;                // whether that cache has been filled

  const std::optional<std::vector<B_UI>>& Collections() const { return c; }

  // The text of the first entry whose key is name, with line breaks; name itself when there is
  // no such entry or no entries at all.
  std::string GetContentByName(std::string_view name);
  // Fills the cached text of ITEM_QUANTITY_KEY.
  void run();

 private:
  std::string Lookup(std::string_view name) const;
};

// Maps the JSON text of a collection ({"c": [{"n": ..., "co": ...}, ...]}) onto a record. Members
// other than "c", "n" and "co" are ignored and absent ones keep their defaults; nullopt with
// error set when the text is not a JSON object or a member has the wrong type.
std::optional<B_UIs> MapCollection(std::string_view jsonText, std::string* error = nullptr);

}  // namespace upward
