#pragma once
// The readable text table: one row per label key, one tab-separated column per language.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "text/Language.h"

namespace upward::textpack {

// The language codes the table's header names, in the order of the Language ids.
inline constexpr std::array<std::string_view, LANGUAGE_COUNT> LANGUAGE_CODES = {"en", "fr", "it",
                                                                                "de", "es", "pt"};

struct TextRow {
  std::string key;
  std::array<std::string, LANGUAGE_COUNT> texts;  // indexed by Language id
  int line = 0;                                   // where the row stands in the table
};

struct TextTable {
  std::vector<TextRow> rows;
  // The row of key, or null.
  const TextRow* Find(std::string_view key) const;
};

// Reads the table; every fault (missing language, repeated key, bad header, malformed UTF-8) is
// appended to errors as "name:line: what", so one run reports them all.
TextTable ParseTextTable(std::string_view text, std::string_view name,
                         std::vector<std::string>& errors);

}  // namespace upward::textpack
