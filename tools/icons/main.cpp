// Writes the game's icon as PNG at the sizes a desktop's icon theme holds, drawn from its SVG by
// the game's own rasteriser: upward_icons SVG OUT-FOLDER SIZE... writes OUT-FOLDER/SIZE.png.
// With --maskable RRGGBB first, each SIZE.png is instead a maskable icon (an installed web app's):
// the whole square filled with that colour and the icon drawn inside the middle 80 % circle, the
// part a launcher's mask of any shape keeps.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/render/SvgRasterizer.h"

namespace {

// The icon on a full square of colour. The game's icon is a disc whose farthest pixel lies 46 %
// of its side from the middle: drawn at 86 % of the square it stays inside the safe circle
// (radius 40 %).
SDL_Surface* Maskable(const std::string& svg, int size, Uint32 rgb) {
  const int inner = static_cast<int>(std::floor(size * 0.86));
  SDL_Surface* icon = upward::RasterizeSvg(svg, inner, inner);
  if (icon == nullptr) return nullptr;
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
  if (out != nullptr) {
    SDL_FillRect(out, nullptr, SDL_MapRGB(out->format, (rgb >> 16) & 255, (rgb >> 8) & 255,
                                          rgb & 255));
    SDL_SetSurfaceBlendMode(icon, SDL_BLENDMODE_BLEND);
    SDL_Rect at{(size - icon->w) / 2, (size - icon->h) / 2, icon->w, icon->h};
    if (SDL_BlitSurface(icon, nullptr, out, &at) != 0) {
      SDL_FreeSurface(out);
      out = nullptr;
    }
  }
  SDL_FreeSurface(icon);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  bool maskable = false;
  Uint32 colour = 0;
  if (argc > 2 && std::string(argv[1]) == "--maskable") {
    char* end = nullptr;
    colour = static_cast<Uint32>(std::strtoul(argv[2], &end, 16));
    if (end == argv[2] || *end != '\0' || std::string(argv[2]).size() != 6) {
      std::fprintf(stderr, "upward_icons: %s is not an RRGGBB colour\n", argv[2]);
      return 2;
    }
    maskable = true;
    first = 3;
  }
  if (argc < first + 3) {
    std::fprintf(stderr, "usage: upward_icons [--maskable RRGGBB] SVG OUT-FOLDER SIZE...\n");
    return 2;
  }
  const char* svgFile = argv[first];
  const std::string folder = argv[first + 1];
  std::ifstream in(svgFile, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "upward_icons: cannot read %s\n", svgFile);
    return 1;
  }
  for (int i = first + 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0 || size > 4096) {
      std::fprintf(stderr, "upward_icons: %s is not an icon size\n", argv[i]);
      return 2;
    }
    SDL_Surface* icon =
        maskable ? Maskable(text.str(), size, colour) : upward::RasterizeSvg(text.str(), size, size);
    if (icon == nullptr) {
      std::fprintf(stderr, "upward_icons: cannot draw %s: %s\n", svgFile, SDL_GetError());
      return 1;
    }
    const std::string out = folder + "/" + argv[i] + ".png";
    const bool ok = IMG_SavePNG(icon, out.c_str()) == 0;
    SDL_FreeSurface(icon);
    if (!ok) {
      std::fprintf(stderr, "upward_icons: cannot write %s: %s\n", out.c_str(), SDL_GetError());
      return 1;
    }
  }
  return 0;
}
