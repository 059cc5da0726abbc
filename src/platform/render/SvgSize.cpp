/*
 * Scans the text for the root start tag, gathers width, height and viewBox in a RootSizes, then
 * settles one size from whichever of them were usable. The views all point into the caller's text,
 * so nothing is copied and the text must outlive the call. A malformed tag gives no size, while an
 * unusable value only counts as absent.
 */
#include "platform/render/SvgSize.h"

#include <algorithm>
#include <cmath>

#include "platform/StdCompat.h"

namespace upward {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// A positive finite number, alone or followed by "px"; 0 for anything else (a percentage, em...).
float Length(std::string_view text) {
  text = Trim(text);
  if (text.size() >= 2 && text.substr(text.size() - 2) == "px") {
    text.remove_suffix(2);
  }
  float v = 0;
  const auto [end, ec] = FromChars(text.data(), text.data() + text.size(), v);
  // The whole text must be used up: "12px" gives 12, but "50%" stops at the percent sign and "12
  // px" at the space left before the suffix, so both give 0.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v <= 0)
    return 0;
  return v;
}

// The viewBox's width and height: four numbers apart by spaces and/or commas, the last two
// positive.
std::optional<Vec2> ViewBoxSize(std::string_view text) {
  float values[4] = {};
  size_t at = 0;
  for (float& value : values) {
    while (at < text.size() && (IsSpace(text[at]) || text[at] == ',')) ++at;
    const auto [end, ec] = FromChars(text.data() + at, text.data() + text.size(), value);
    if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    at = static_cast<size_t>(end - text.data());
  }
  while (at < text.size() && (IsSpace(text[at]) || text[at] == ',')) ++at;
  // Text left over, such as a fifth number, rejects the viewBox.
  if (at != text.size() || values[2] <= 0 || values[3] <= 0) return std::nullopt;
  return Vec2{values[2], values[3]};
}

// A side of 0 means absent or unusable, which lets the viewBox step in.
struct RootSizes {
  float width = 0;
  float height = 0;
  std::optional<Vec2> viewBox;
};

// Reads the attributes of the root start tag; false when there is none or it is cut short.
bool ReadRoot(std::string_view svg, RootSizes& out) {
  size_t at = 0;
  for (;;) {
    at = svg.find("<svg", at);
    if (at == std::string_view::npos) return false;
    at += 4;
    // The next character must end the name, so a longer name that merely starts with "svg" is
    // passed over.
    if (at < svg.size() && (IsSpace(svg[at]) || svg[at] == '>' || svg[at] == '/')) break;
  }
  for (;;) {
    while (at < svg.size() && IsSpace(svg[at])) ++at;
    if (at >= svg.size()) return false;
    if (svg[at] == '>' || svg[at] == '/') return true;
    const size_t nameStart = at;
    while (at < svg.size() && !IsSpace(svg[at]) && svg[at] != '=' && svg[at] != '>' &&
           svg[at] != '/')
      ++at;
    const std::string_view name = svg.substr(nameStart, at - nameStart);
    while (at < svg.size() && IsSpace(svg[at])) ++at;
    if (at >= svg.size() || svg[at] != '=') return false;
    ++at;
    while (at < svg.size() && IsSpace(svg[at])) ++at;
    if (at >= svg.size() || (svg[at] != '"' && svg[at] != '\'')) return false;
    const char quote = svg[at++];
    // Searching for the same quote lets a value hold '>', '/' or the other kind of quote without
    // ending the tag.
    const size_t close = svg.find(quote, at);
    if (close == std::string_view::npos) return false;
    const std::string_view value = svg.substr(at, close - at);
    at = close + 1;
    if (name == "width") out.width = Length(value);
    if (name == "height") out.height = Length(value);
    if (name == "viewBox") out.viewBox = ViewBoxSize(value);
  }
}

}  // namespace

std::optional<Vec2> ReadSvgSize(std::string_view svg) {
  RootSizes root;
  if (!ReadRoot(svg, root)) return std::nullopt;
  Vec2 size;
  if (root.width > 0 && root.height > 0) {
    size = {root.width, root.height};
  } else if (root.viewBox) {
    const Vec2 box = *root.viewBox;
    if (root.width > 0) {
      // With width 50 and a viewBox of 200 × 100, the height becomes 25.
      size = {root.width, root.width * box.y / box.x};
    } else if (root.height > 0) {
      size = {root.height * box.x / box.y, root.height};
    } else {
      size = box;
    }
  } else {
    return std::nullopt;
  }
  const float longest = std::max(size.x, size.y);
  // Multiplying a huge side by the viewBox can overflow to infinity.
  if (!std::isfinite(longest)) return std::nullopt;
  if (longest > MAX_SVG_SIDE) {
    // Dividing first keeps the ratio at most 1: 8192 × 2048 becomes 4096 × 1024.
    size.x = size.x / longest * MAX_SVG_SIDE;
    size.y = size.y / longest * MAX_SVG_SIDE;
  }
  // An extreme aspect can round the shorter side down to 0.
  if (!(size.x > 0) || !(size.y > 0)) return std::nullopt;
  return size;
}

}  // namespace upward
