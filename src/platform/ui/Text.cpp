/*
 * Holds a label's text and turns it, with the label's fields, into a draw request. SetText limits
 * the length on the way in, so Draw and Settings work on text already cut. Draw converts the
 * laid-out rectangle to pixels, has Settings pack the style for that scale and width, and passes
 * both to the draw list.
 */
#include "platform/ui/Text.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/render/DrawList.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UILayout.h"

namespace upward {

bool ParseTextAnchor(const nlohmann::json& j, TextAnchor& out) {
  static constexpr std::array<std::string_view, 9> NAMES = {
      "UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
      "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
  if (j.is_number_integer()) {
    const auto v = j.get<long long>();
    // The range check comes before the cast, and out is left untouched on failure.
    if (v < 0 || v > 8) return false;
    out = static_cast<TextAnchor>(v);
    return true;
  }
  if (!j.is_string()) return false;
  const auto& name = j.get_ref<const std::string&>();
  // The index becomes the enum value, so NAMES must keep TextAnchor's order.
  for (size_t i = 0; i < NAMES.size(); ++i)
    if (name == NAMES[i]) {
      out = static_cast<TextAnchor>(i);
      return true;
    }
  return false;
}

void Text::SetText(std::string text) {
  // A byte count, not a character count, since resize works in bytes.
  const size_t keep = LabelTextBytes(text);
  if (keep < text.size()) {
    Log("label \"", gameObject().name(), "\": text of ", text.size(), " bytes cut to its first ",
        MAX_LABEL_CHARS, " characters");
    text.resize(keep);
  }
  text_ = std::move(text);
}

TextSettings Text::Settings(float pixelsPerUnit, int maxWidthPixels) const {
  TextSettings s;
  s.text = text_;
  s.font = font;
  s.pixelsPerUnit = pixelsPerUnit;
  s.fontSize = fontSize;
  s.color = color;
  s.bold = bold;
  s.richText = richText;
  s.wrap = wrap;
  s.maxWidth = maxWidthPixels;
  // Anchors run row by row in threes, so the remainder is the column: MiddleRight is 5, and 5 % 3
  // = 2.
  s.align = static_cast<HorizontalAlign>(static_cast<int>(alignment) % 3);
  s.lineSpacing = lineSpacing;
  return s;
}

void Text::Draw(DrawList& list, const UIElement& e, int clip) {
  if (text_.empty()) return;
  const float scale = e.canvas->scaleFactor() * e.textScale;
  const UIRect s = e.canvas->CanvasToScreen(e.rect);
  const TextSettings settings = Settings(scale, std::max(1, RoundPx(s.width)));
  const int col = static_cast<int>(alignment) % 3;
  const int row = static_cast<int>(alignment) / 3;
  // Flips to a top-left origin: an output 1920 high with s.y = 100 and a height of 50 gives 1770.
  const float top = static_cast<float>(list.outputHeight()) - (s.y + s.height);
  list.AddLabel(*this, settings, SDL_FRect{s.x, top, s.width, s.height},
                Vec2{0.5f * static_cast<float>(col), 0.5f * static_cast<float>(row)}, clip);
}

}  // namespace upward
