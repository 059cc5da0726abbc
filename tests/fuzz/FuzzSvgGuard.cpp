// Any bytes as an SVG document through the guard that looks at it before it is drawn: nothing
// reads past the text, the look stays linear however the text nests or references itself, and
// the same text always gets the same answer; the game's own sprites are seeds, so mutations of
// real documents are tried too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/render/SvgGuard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the input's size, so that reading one byte past it is caught.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string_view svg(text);
  const auto first = upward::SvgTooCostly(svg);
  const auto second = upward::SvgTooCostly(svg);
  if (first != second) std::abort();
  if (first && first->empty()) std::abort();
  return 0;
}
