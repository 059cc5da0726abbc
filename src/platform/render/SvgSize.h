#pragma once
// The size an SVG sprite is laid out at, read from the text of its root element alone: the
// rasteriser never runs to learn it, so a sprite's size costs nothing however large it claims to
// be, and no size it gives can ask for more than MAX_SVG_SIDE pixels a side.
#include <optional>
#include <string_view>

#include "platform/Math.h"

namespace upward {

// The largest side, in pixels, a sprite is sized or rasterised at.
inline constexpr float MAX_SVG_SIDE = 4096.0f;

// The root <svg> element's width and height (plain numbers or px); where either is missing or in
// another unit, the viewBox gives it (keeping the other one's aspect when only one is given).
// The result is scaled down, keeping its aspect, until neither side exceeds MAX_SVG_SIDE.
// Nullopt when the text has no root start tag or no usable size.
std::optional<Vec2> ReadSvgSize(std::string_view svg);

}  // namespace upward
