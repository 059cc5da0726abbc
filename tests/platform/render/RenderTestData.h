/*
 * Copies four Noto faces and writes five small SVG sprites into a temporary folder laid out as
 * Fonts/ and Sprites/, so a test can open that folder as its data. Fonts are written first, so a
 * false return leaves no sprites and perhaps a few of the fonts. The byte reader serves this copy
 * and also tests that need a sprite's raw text.
 */
#pragma once
// A data folder for drawing tests: the build's Noto fonts and a few small SVG sprites.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/TestScene.h"

namespace upward::test {

// A file that cannot be opened gives an empty string, just like an empty file, so a caller that
// cares must check that it exists first.
inline std::string ReadFileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes the fonts and sprites into dir; false when a font is nowhere to be found.
inline bool WriteRenderData(const TempDir& dir) {
  for (const char* font : {"NotoSans-Regular", "NotoSans-Bold", "NotoSansDevanagari-Regular",
                           "NotoSansDevanagari-Bold"}) {
    std::filesystem::path src =
        std::filesystem::path(DataDir()) / "Fonts" / (std::string(font) + ".ttf");
    // The data folder's own copy wins; the system folder is tried only when that one is missing.
    if (!std::filesystem::exists(src))
      src = std::filesystem::path("/usr/share/fonts/truetype/noto") / (std::string(font) + ".ttf");
    if (!std::filesystem::exists(src)) return false;
    dir.Write(std::string("Fonts/") + font + ".ttf", ReadFileBytes(src));
  }
  dir.Write("Sprites/square.svg",
            "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
            "<rect width='100' height='100' fill='#ffffff'/></svg>");
  dir.Write("Sprites/disc.svg",
            "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
            "<circle cx='50' cy='50' r='48' fill='#ffcc00'/></svg>");
  dir.Write("Sprites/arrow.svg",
            "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='50'>"
            "<rect width='50' height='50' fill='#ff0000'/><rect x='50' width='50' height='50' "
            "fill='#0000ff'/></svg>");
  dir.Write("Sprites/panel.svg",
            "<svg xmlns='http://www.w3.org/2000/svg' width='60' height='60'>"
            "<rect width='60' height='60' fill='#203040'/><rect x='10' y='10' width='40' "
            "height='40' fill='#8090a0'/></svg>");
  dir.Write("Sprites/pressed.svg",
            "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
            "<rect width='100' height='100' fill='#00ff00'/></svg>");
  return true;
}

}  // namespace upward::test
