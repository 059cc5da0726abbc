// Any bytes as an SVG sprite: its size is read without reading past the text, and any size it
// gives is finite, positive and at most the cap a side.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/render/SvgSize.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view svg(reinterpret_cast<const char*>(data), size);
  if (const auto got = upward::ReadSvgSize(svg)) {
    for (const float side : {got->x, got->y})
      if (!std::isfinite(side) || side <= 0 || side > upward::MAX_SVG_SIDE) std::abort();
  }
  return 0;
}
