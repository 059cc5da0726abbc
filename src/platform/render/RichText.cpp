/*
 * Turns marked-up label text into a flat list of styled spans in one pass from left to right.
 * Colour, bold and size each have a stack whose top is the style in force. Plain characters gather
 * in a buffer, and a tag that changes a style first closes that buffer as a span in the style
 * before it, so every span has exactly one style.
 */
#include "platform/render/RichText.h"

#include <charconv>
#include <cmath>

#include "platform/FieldCodec.h"
#include "platform/StdCompat.h"

namespace upward {

namespace {

struct Style {
  Color color;
  bool bold;
  float size;
};

// The match is exact and case-sensitive, so "Red" is not found; out is left alone when nothing
// matches.
bool NamedColor(std::string_view name, Color& out) {
  struct Named {
    std::string_view name;
    Color color;
  };
  static constexpr Named NAMES[] = {
      {"white", {1, 1, 1, 1}},         {"black", {0, 0, 0, 1}},
      {"red", {1, 0, 0, 1}},           {"green", {0, 0.5f, 0, 1}},
      {"blue", {0, 0, 1, 1}},          {"yellow", {1, 0.92f, 0.016f, 1}},
      {"orange", {1, 0.65f, 0, 1}},    {"grey", {0.5f, 0.5f, 0.5f, 1}},
      {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"cyan", {0, 1, 1, 1}},
      {"magenta", {1, 0, 1, 1}},
  };
  for (const Named& n : NAMES)
    if (n.name == name) {
      out = n.color;
      return true;
    }
  return false;
}

}  // namespace

std::vector<RichSpan> ParseRichText(std::string_view text, Color baseColor, bool baseBold,
                                    float baseSize, bool richText) {
  std::vector<RichSpan> spans;
  // Each stack starts with the label's own style and is popped only while it holds more than one
  // entry, so back() always has something to return. The stacks are independent: colour and bold
  // may close in either order.
  std::vector<Color> colors{baseColor};
  std::vector<bool> bolds{baseBold};
  std::vector<float> sizes{baseSize};
  std::vector<int> italics;  // depth only: italic is accepted but not drawn
  std::string current;

  auto flush = [&] {
    if (current.empty()) return;
    spans.push_back({std::move(current), colors.back(), bolds.back(), sizes.back(), false});
    current.clear();
  };
  auto lineBreak = [&] {
    flush();
    RichSpan s;
    s.color = colors.back();
    s.bold = bolds.back();
    s.size = sizes.back();
    s.lineBreak = true;
    spans.push_back(std::move(s));
  };

  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\0') {
      ++i;
      continue;
    }
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lineBreak();
      ++i;
      continue;
    }
    if (c == '\n') {
      lineBreak();
      ++i;
      continue;
    }
    if (richText && c == '<') {
      // If the tag is refused, just the opening bracket becomes text and scanning resumes one
      // character on, so a real tag further along is still found.
      const size_t close = text.find('>', i + 1);
      if (close != std::string_view::npos) {
        const std::string_view tag = text.substr(i + 1, close - i - 1);
        bool taken = true;
        Color col;
        if (tag == "b") {
          flush();
          bolds.push_back(true);
        } else if (tag == "/b" && bolds.size() > 1) {
          flush();
          bolds.pop_back();
        } else if (tag == "i") {
          // No flush: italic changes no span, so the text around it stays in one piece.
          italics.push_back(1);
        } else if (tag == "/i" && !italics.empty()) {
          italics.pop_back();
        } else if (tag.substr(0, 6) == "color=" &&
                   (ParseHexColor(tag.substr(6), col) || NamedColor(tag.substr(6), col))) {
          flush();
          colors.push_back(col);
        } else if (tag == "/color" && colors.size() > 1) {
          flush();
          colors.pop_back();
        } else if (tag.substr(0, 5) == "size=") {
          float v = 0;
          const std::string_view num = tag.substr(5);
          auto [p, ec] = FromChars(num.data(), num.data() + num.size(), v);
          // The number must fill the whole value: 12.5 is taken, while 12px, 0 and 1001 leave the
          // tag as text.
          if (ec == std::errc() && p == num.data() + num.size() && std::isfinite(v) && v > 0 &&
              v <= 1000) {
            flush();
            sizes.push_back(v);
          } else {
            taken = false;
          }
        } else if (tag == "/size" && sizes.size() > 1) {
          flush();
          sizes.pop_back();
        } else {
          taken = false;
        }
        if (taken) {
          i = close + 1;
          continue;
        }
      }
    }
    current.push_back(c);
    ++i;
  }
  flush();
  return spans;
}

}  // namespace upward
