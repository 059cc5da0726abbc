// Any bytes as a language folder's index: the parse never fails, and what it keeps follows the
// index rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/DbsIndex.h"

namespace {
bool Trimmed(std::string_view s) {
  auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
  };
  return s.empty() || (!space(s.front()) && !space(s.back()));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const upward::DbsIndex index = upward::ParseDbsIndex(text);
  for (const auto& entry : index.entries()) {
    const std::string* found = index.Find(entry.key);
    if (found == nullptr || found != &entry.file) std::abort();  // keys are unique
    if (entry.key.find_first_of("|\n") != std::string::npos) std::abort();
    if (entry.file.find_first_of("|\n") != std::string::npos) std::abort();
    if (!Trimmed(entry.key) || !Trimmed(entry.file)) std::abort();
    (void)upward::IsSafeDataFileName(entry.file);
  }
  return 0;
}
