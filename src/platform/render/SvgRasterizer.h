#pragma once
// SVG documents drawn into pixels. Safe to call from any thread: each call owns its document.
#include <string>

#include "platform/Math.h"

struct SDL_Surface;

namespace upward {

// The document's own size in pixels (its width and height, else its viewBox); false when the text
// is not a readable SVG or gives no size.
bool SvgIntrinsicSize(const std::string& svg, Vec2& out);

// The document drawn to fit w × h with its aspect kept, as a straight-alpha 32-bit surface of the
// fitted size, or with stretch drawn to fill exactly w × h, as a picture stretched to a rectangle
// looks; null (with SDL_GetError set) when it cannot be read or drawn.
SDL_Surface* RasterizeSvg(const std::string& svg, int w, int h, bool stretch = false);

}  // namespace upward
