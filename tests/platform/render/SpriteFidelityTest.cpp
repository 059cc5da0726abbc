// Every shipped sprite, rasterised the way the game rasterises it, against an independent
// rasteriser (cairosvg): gradients, patterns, opacity and strokes must come out as authored.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/render/RenderTestData.h"
#include "platform/render/SvgRasterizer.h"
#include "support/TestScene.h"

namespace upward::test {
namespace {

namespace fs = std::filesystem;

// Sprites are drawn at a whole multiple of their authored size with the longer side at least this
// long: whole multiples keep pattern tiles on whole pixels, where two rasterisers can agree on
// where a tile's edge falls, so what is compared is the drawing, not the resampling.
constexpr float MIN_SIDE = 256;
// Largest mean absolute difference allowed in any channel, as a fraction of full scale.
constexpr double MAX_MEAN_DIFFERENCE = 0.03;

// Sprites cairosvg itself draws wrongly, with why. These are held to the same bound on their mean
// colour over the whole sprite instead of pixel by pixel: still enough to catch a pattern or a
// gradient that is not drawn at all.
struct ReferenceFault {
  const char* sprite;
  const char* why;
};
constexpr ReferenceFault REFERENCE_FAULTS[] = {
    {"Stages/Finish",
     "cairosvg repeats this 30-unit user-space pattern tile about every 30.3 pixels at any scale, "
     "so its checks drift across the line; librsvg and the SVG rules put them every 30"},
};

const ReferenceFault* FaultOf(const std::string& sprite) {
  for (const ReferenceFault& f : REFERENCE_FAULTS)
    if (sprite == f.sprite) return &f;
  return nullptr;
}

struct Sprite {
  fs::path file;
  std::string name;
  int w = 0;
  int h = 0;
};

// Mean absolute difference per channel (premultiplied R, G, B and A) as fractions of 255, so a
// transparent pixel's colour, which nobody sees, does not count.
std::array<double, 4> MeanDifference(SDL_Surface* a, SDL_Surface* b) {
  SDL_Surface* pa = SDL_ConvertSurfaceFormat(a, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_Surface* pb = SDL_ConvertSurfaceFormat(b, SDL_PIXELFORMAT_RGBA32, 0);
  std::array<double, 4> sum{};
  for (int y = 0; y < pa->h; ++y) {
    const auto* ra = static_cast<const Uint8*>(pa->pixels) + y * pa->pitch;
    const auto* rb = static_cast<const Uint8*>(pb->pixels) + y * pb->pitch;
    for (int x = 0; x < pa->w; ++x) {
      const Uint8* p = ra + 4 * x;
      const Uint8* q = rb + 4 * x;
      for (int c = 0; c < 3; ++c) sum[c] += std::abs(p[c] * p[3] / 255.0 - q[c] * q[3] / 255.0);
      sum[3] += std::abs(p[3] - q[3]);
    }
  }
  const double n = 255.0 * pa->w * pa->h;
  for (double& s : sum) s /= n;
  SDL_FreeSurface(pa);
  SDL_FreeSurface(pb);
  return sum;
}

// Absolute difference of the mean premultiplied R, G, B and A over the whole sprite, as fractions
// of 255.
std::array<double, 4> MeanColourDifference(SDL_Surface* a, SDL_Surface* b) {
  std::array<double, 4> mean[2] = {};
  SDL_Surface* both[2] = {a, b};
  for (int k = 0; k < 2; ++k) {
    SDL_Surface* p = SDL_ConvertSurfaceFormat(both[k], SDL_PIXELFORMAT_RGBA32, 0);
    for (int y = 0; y < p->h; ++y) {
      const auto* row = static_cast<const Uint8*>(p->pixels) + y * p->pitch;
      for (int x = 0; x < p->w; ++x) {
        const Uint8* px = row + 4 * x;
        for (int c = 0; c < 3; ++c) mean[k][c] += px[c] * px[3] / 255.0;
        mean[k][3] += px[3];
      }
    }
    for (double& m : mean[k]) m /= 255.0 * p->w * p->h;
    SDL_FreeSurface(p);
  }
  std::array<double, 4> d{};
  for (int c = 0; c < 4; ++c) d[c] = std::abs(mean[0][c] - mean[1][c]);
  return d;
}

std::vector<Sprite> ShippedSprites() {
  std::vector<Sprite> out;
  const fs::path root = fs::path(DataDir()) / "Sprites";
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".svg") continue;
    Sprite s;
    s.file = entry.path();
    s.name = fs::relative(entry.path(), root).replace_extension().generic_string();
    out.push_back(std::move(s));
  }
  std::sort(out.begin(), out.end(),
            [](const Sprite& a, const Sprite& b) { return a.name < b.name; });
  return out;
}

TEST(SpriteFidelity, EveryShippedSpriteDrawsAsAnIndependentRasteriserDrawsIt) {
  std::vector<Sprite> sprites = ShippedSprites();
  ASSERT_GT(sprites.size(), 50u) << "the data folder holds no sprites";
  TempDir out;
  std::ofstream jobs(out.path() / "jobs.tsv");
  std::vector<SDL_Surface*> ours;
  for (size_t i = 0; i < sprites.size(); ++i) {
    Sprite& s = sprites[i];
    const std::string svg = ReadFileBytes(s.file);
    Vec2 natural{};
    ASSERT_TRUE(SvgIntrinsicSize(svg, natural)) << s.name << ": no size";
    const float scale = std::max(1.0f, std::ceil(MIN_SIDE / std::max(natural.x, natural.y)));
    SDL_Surface* mine = RasterizeSvg(svg, static_cast<int>(std::lround(natural.x * scale)),
                                     static_cast<int>(std::lround(natural.y * scale)));
    ASSERT_NE(mine, nullptr) << s.name << ": " << SDL_GetError();
    s.w = mine->w;
    s.h = mine->h;
    ours.push_back(mine);
    jobs << s.file.string() << '\t' << s.w << '\t' << s.h << '\t'
         << (out.path() / (std::to_string(i) + ".png")).string() << '\n';
  }
  jobs.close();
  // Debian's own interpreter: python3-cairosvg is installed for it, not for any other on PATH.
  const std::string command = std::string("/usr/bin/python3 ") + UPWARD_TEST_SOURCE_DIR +
                              "/platform/render/cairosvg_raster.py " +
                              (out.path() / "jobs.tsv").string();
  ASSERT_EQ(std::system(command.c_str()), 0)
      << "cairosvg could not draw the sprites (scripts/install-deps installs python3-cairosvg)";

  std::vector<std::string> differing;
  for (size_t i = 0; i < sprites.size(); ++i) {
    const Sprite& s = sprites[i];
    SDL_Surface* theirs = IMG_Load((out.path() / (std::to_string(i) + ".png")).string().c_str());
    ASSERT_NE(theirs, nullptr) << s.name;
    std::ostringstream line;
    if (theirs->w != s.w || theirs->h != s.h) {
      line << s.name << ": drawn " << s.w << "x" << s.h << ", cairosvg " << theirs->w << "x"
           << theirs->h;
      differing.push_back(line.str());
    } else {
      const ReferenceFault* fault = FaultOf(s.name);
      const auto d = fault != nullptr ? MeanColourDifference(ours[i], theirs)
                                      : MeanDifference(ours[i], theirs);
      const double worst = *std::max_element(d.begin(), d.end());
      std::printf("%-28s %s R %.4f G %.4f B %.4f A %.4f\n", s.name.c_str(),
                  fault != nullptr ? "mean colour" : "per pixel  ", d[0], d[1], d[2], d[3]);
      if (worst > MAX_MEAN_DIFFERENCE) {
        line << s.name << (fault != nullptr ? ": mean colour" : ": mean") << " difference R "
             << d[0] << " G " << d[1] << " B " << d[2] << " A " << d[3];
        differing.push_back(line.str());
      }
    }
    SDL_FreeSurface(theirs);
    SDL_FreeSurface(ours[i]);
  }
  std::string named;
  for (const std::string& d : differing) named += "\n  " + d;
  EXPECT_TRUE(differing.empty()) << differing.size() << " of " << sprites.size()
                                 << " sprites differ:" << named;
}

}  // namespace
}  // namespace upward::test
