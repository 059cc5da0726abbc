// Writes the game's icon as PNG at the sizes a desktop's icon theme holds, drawn from its SVG by
// the game's own rasteriser: upward_icons SVG OUT-FOLDER SIZE... writes OUT-FOLDER/SIZE.png.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/render/SvgRasterizer.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: upward_icons SVG OUT-FOLDER SIZE...\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "upward_icons: cannot read %s\n", argv[1]);
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0 || size > 1024) {
      std::fprintf(stderr, "upward_icons: %s is not an icon size\n", argv[i]);
      return 2;
    }
    SDL_Surface* icon = upward::RasterizeSvg(text.str(), size, size);
    if (icon == nullptr) {
      std::fprintf(stderr, "upward_icons: cannot draw %s: %s\n", argv[1], SDL_GetError());
      return 1;
    }
    const std::string out = std::string(argv[2]) + "/" + argv[i] + ".png";
    const bool ok = IMG_SavePNG(icon, out.c_str()) == 0;
    SDL_FreeSurface(icon);
    if (!ok) {
      std::fprintf(stderr, "upward_icons: cannot write %s: %s\n", out.c_str(), SDL_GetError());
      return 1;
    }
  }
  return 0;
}
