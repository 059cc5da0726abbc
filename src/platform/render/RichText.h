#pragma once
// The rich-text subset labels understand: <color=#RRGGBB[AA]> or a colour name, <b>, <i>
// (accepted, drawn upright), <size=N>, their closing tags, and line breaks. A tag that is not
// one of these, or is malformed, is shown as plain text.
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace upward {

// A piece of text with one style; a span with lineBreak set ends a line and has no text.
struct RichSpan {
  std::string text;
  Color color;
  bool bold = false;
  float size = 0.0f;  // in the label's font-size units
  bool lineBreak = false;
};

// Splits text into styled spans. With richText off every tag is plain text. Carriage returns
// before a line feed and NUL characters are dropped.
std::vector<RichSpan> ParseRichText(std::string_view text, Color baseColor, bool baseBold,
                                    float baseSize, bool richText = true);

}  // namespace upward
