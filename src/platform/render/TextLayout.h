#pragma once
// Lays a label's text out in lines: rich-text spans, script runs (Devanagari code points go to
// the Devanagari face, shaped as "Deva"), word wrapping at spaces (a word wider than the line is
// broken between clusters), then draws the lines into one surface.
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

struct SDL_Surface;
struct _TTF_Font;

namespace upward {

class FontLibrary;

// Horizontal placement of lines inside the label.
enum class HorizontalAlign : int { Left = 0, Center = 1, Right = 2 };

// Everything that decides how a label looks, in pixels.
struct TextSettings {
  std::string text;
  std::string font = "Fonts/NotoSans-Regular";
  float pixelsPerUnit = 1.0f;  // pixels per font-size unit (the canvas scale)
  float fontSize = 36.0f;      // in font-size units
  Color color;
  bool bold = false;
  bool richText = true;
  bool wrap = true;
  int maxWidth = 0;  // pixels; lines wrap at this width when wrap is on and it is above 0
  HorizontalAlign align = HorizontalAlign::Left;
  float lineSpacing = 1.0f;
};

// A stretch of one line in one face and colour.
struct TextRun {
  std::string text;
  _TTF_Font* font = nullptr;
  Color color;
  bool devanagari = false;
  int x = 0;  // from the line's left edge
  int width = 0;
  int ascent = 0;
  int pixelSize = 0;
};

struct TextLine {
  std::vector<TextRun> runs;
  int x = 0;  // the line's left edge inside the layout, after alignment
  int y = 0;  // the line's top inside the layout
  int width = 0;
  int height = 0;
  int ascent = 0;
};

struct TextLayoutResult {
  std::vector<TextLine> lines;
  int width = 0;
  int height = 0;
};

// The most characters (code points) a label lays out; the rest of a longer text is dropped.
inline constexpr size_t MAX_LABEL_CHARS = 4096;
// The largest side, in pixels, of a label's surface; text beyond it is cut off.
inline constexpr int MAX_LABEL_SIDE = 4096;

// The bytes of text that hold its first MAX_LABEL_CHARS code points (all of it when shorter).
size_t LabelTextBytes(std::string_view text);

// True for the code points the Devanagari face draws.
bool IsDevanagari(char32_t cp);

TextLayoutResult LayoutText(const TextSettings& settings, FontLibrary& fonts);

// Draws a layout into a new ARGB8888 surface of its size (at least 1×1); the caller frees it.
SDL_Surface* RasterizeText(const TextLayoutResult& layout);

}  // namespace upward
