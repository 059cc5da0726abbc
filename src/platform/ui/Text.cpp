#include "platform/ui/Text.h"

#include <array>
#include <string_view>

namespace upward {

bool ParseTextAnchor(const nlohmann::json& j, TextAnchor& out) {
  static constexpr std::array<std::string_view, 9> kNames = {
      "UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
      "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
  if (j.is_number_integer()) {
    const auto v = j.get<long long>();
    if (v < 0 || v > 8) return false;
    out = static_cast<TextAnchor>(v);
    return true;
  }
  if (!j.is_string()) return false;
  const auto& name = j.get_ref<const std::string&>();
  for (size_t i = 0; i < kNames.size(); ++i)
    if (name == kNames[i]) {
      out = static_cast<TextAnchor>(i);
      return true;
    }
  return false;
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
  s.align = static_cast<HorizontalAlign>(static_cast<int>(alignment) % 3);
  s.lineSpacing = lineSpacing;
  return s;
}

}  // namespace upward
