#pragma once
// A look at an SVG document's text before it is drawn, so that a document built to cost without
// bound (hundreds of thousands of elements, a <use> tree of 10^8 copies, nesting thousands deep)
// is refused in time linear in its length instead of keeping the rasteriser busy for minutes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace upward {

// The most elements a document may hold (the game's own sprites hold at most a few hundred).
inline constexpr size_t MAX_SVG_ELEMENTS = 10000;
// The most elements it may draw, counting each copy a <use> or a url(#...) reference makes.
inline constexpr size_t MAX_SVG_INSTANCES = 20000;
// The deepest nesting of elements.
inline constexpr size_t MAX_SVG_DEPTH = 64;
// The most pixels a document is rasterised into (4096 × 4096, 64 MiB of surface).
inline constexpr size_t MAX_SVG_PIXELS = 4096u * 4096u;
// The longest a rasterisation may be expected to take, judged from a small preview drawn first;
// the largest of the game's own sprites takes about 0.3 s at 1080 × 1920.
inline constexpr double RASTER_BUDGET_SECONDS = 4.0;

// Why the document would cost too much to draw (over one of the bounds above, or a reference
// that reaches itself); nullopt when it may be drawn.
std::optional<std::string> SvgTooCostly(std::string_view svg);

}  // namespace upward
