#pragma once
// A text label: rich text (colour, bold, size, line breaks) in a Noto font, wrapped to its
// rectangle and placed by its alignment. Devanagari is shaped with its own face.
#include <string>

#include "platform/Component.h"
#include "platform/FieldCodec.h"
#include "platform/Math.h"
#include "platform/render/TextLayout.h"

namespace upward {

class ComponentRegistry;
class DrawList;
struct UIElement;

// Where the text block sits in the label's rectangle.
enum class TextAnchor : int {
  UpperLeft = 0,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

// Reads a TextAnchor from its name ("MiddleCenter") or its number; false for anything else.
bool ParseTextAnchor(const nlohmann::json& j, TextAnchor& out);

template <>
struct FieldCodec<TextAnchor, void> {
  static bool Read(const nlohmann::json& j, TextAnchor& out, FieldContext& ctx) {
    if (ParseTextAnchor(j, out)) return true;
    ctx.error = "expected a text anchor name (UpperLeft ... LowerRight) or 0..8";
    return false;
  }
};

class Text : public Component {
 public:
  // Font resource path: "Fonts/NotoSans-Regular" is "Fonts/NotoSans-Regular.ttf".
  std::string font = "Fonts/NotoSans-Regular";
  // Size in canvas units (pixels at the reference resolution).
  float fontSize = 36.0f;
  Color color;
  TextAnchor alignment = TextAnchor::UpperLeft;
  // Wraps lines at the rectangle's width; off, only line breaks start new lines.
  bool wrap = true;
  bool bold = false;
  // Reads the tags; off, they are shown as written.
  bool richText = true;
  float lineSpacing = 1.0f;
  // Takes pointer presses (handed on to a button above it).
  bool raycastTarget = false;

  // The text shown.
  const std::string& text() const { return text_; }
  // Sets the text shown; past MAX_LABEL_CHARS characters it is cut.
  void SetText(std::string text);

  // The settings to lay the label out at a canvas scale and a width in pixels.
  TextSettings Settings(float pixelsPerUnit, int maxWidthPixels) const;

  // Hands the renderer this label as laid out in element, under the clip the layout gives it.
  void Draw(DrawList& list, const UIElement& element, int clip);

 private:
  friend void RegisterUIComponents(ComponentRegistry& registry);
  std::string text_;
};

}  // namespace upward
