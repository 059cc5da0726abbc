// Drawing costs: preparing a frame of 300 sprites and 40 labels (transforms, culling, sorting,
// layout, label cache, draw calls queued), and whole software-rendered frames against a bare SDL
// loop that draws the same 300 alpha-blended sprites.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "platform/ComponentRegistry.h"
#include "platform/DataFolder.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderComponents.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/SvgRasterizer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UISystem.h"

namespace upward {
namespace {

// Measures drawing cost at several depths, so that the figures can be set against each other:
// frame preparation alone, preparation plus issued draw calls, whole frames, a plain SDL loop, and
// SVG rasterising by itself. The scene benchmarks share one temporary data folder through Data()
// and each build their own BenchScene, whose constructor draws a few frames before timing starts.
// Counters that show caching or skipped drawing are read before and after the timed loop, so the
// warm-up does not count. The last benchmark needs no scene and reads its SVG files straight from
// the build's data directory.
constexpr int SPRITES = 300;
constexpr int LABELS = 40;

// A data folder with the build's fonts and three sprites.
struct BenchData {
  std::filesystem::path root;
  std::unique_ptr<DataFolder> data;
  BenchData() {
    // The random suffix keeps two runs at the same time from sharing a folder, which the
    // destructor of either would delete.
    root = std::filesystem::temp_directory_path() /
           ("upward-render-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(root / "Sprites");
    std::filesystem::create_directories(root / "Fonts");
    for (const char* f : {"NotoSans-Regular", "NotoSans-Bold", "NotoSansDevanagari-Regular",
                          "NotoSansDevanagari-Bold"}) {
      const auto src =
          std::filesystem::path(UPWARD_BENCH_DATA_DIR) / "Fonts" / (std::string(f) + ".ttf");
      // This overload throws when the source is missing, so a wrong data directory stops the
      // program here instead of giving figures without fonts.
      std::filesystem::copy_file(src, root / "Fonts" / (std::string(f) + ".ttf"));
    }
    const char* svgs[] = {
        "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'><circle cx='32' cy='32' "
        "r='30' fill='#ffcc00' fill-opacity='0.8'/></svg>",
        "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'><rect x='4' y='4' "
        "width='56' height='56' rx='8' fill='#44aaff'/></svg>",
        "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'><path d='M32 2 L62 62 L2 "
        "62 Z' fill='#ff5566'/></svg>",
    };
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before the DataFolder below is made.
    for (int i = 0; i < 3; ++i)
      std::ofstream(root / "Sprites" / ("s" + std::to_string(i) + ".svg")) << svgs[i];
    data = std::make_unique<DataFolder>(root.string());
  }
  ~BenchData() {
    std::error_code ec;
    // The error_code form reports failure without throwing, which matters in a destructor.
    std::filesystem::remove_all(root, ec);
  }
};

// Built on the first call and kept until the program exits, so copying the fonts is paid once and
// outside the timed loops.
BenchData& Data() {
  static BenchData d;
  return d;
}

// A scene with its render system, camera and sprites at hand. The registry is declared before the
// scene and so outlives it; the raw pointers refer to things the scene holds and are good only as
// long as it is.
struct BenchScene {
  ComponentRegistry registry;
  std::unique_ptr<Scene> scene;
  RenderSystem* render = nullptr;
  GameObject* camera = nullptr;
  std::vector<SpriteRenderer*> sprites;

  BenchScene(std::unique_ptr<RenderSystem> system, bool labels) {
    RegisterRenderComponents(registry);
    scene = std::make_unique<Scene>(registry);
    render = &scene->AddSystem(std::move(system));
    scene->AddSystem(std::make_unique<UISystem>());
    camera = &scene->CreateObject("Camera");
    camera->AddComponent<Camera>().orthographicSize = 5.0f;
    // The fixed seed gives every BenchScene the same sprite places, so figures from different
    // benchmarks describe the same picture.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(-2.5f, 2.5f), y(-4.5f, 4.5f);
    GameObject& world = scene->CreateObject("World");
    for (int i = 0; i < SPRITES; ++i) {
      GameObject& o = scene->CreateObject("S", &world);
      // Braces evaluate left to right, so x is drawn before y each time; as plain function
      // arguments the order would be open.
      o.transform().SetPosition({x(rng), y(rng)});
      auto& sr = o.AddComponent<SpriteRenderer>();
      // Textures repeat every 3 sprites and sorting orders every 7, so all 21 pairings occur, 14
      // or 15 times each. Within order 0, sprites 0, 7, 14 and 21 use textures 0, 1, 2 and 0, so
      // one order does not mean one texture.
      sr.sprite = "Sprites/s" + std::to_string(i % 3);
      sr.size = {0.6f, 0.6f};
      sr.sortingOrder = i % 7;
      sr.color = {1, 1, 1, 0.9f};
      sprites.push_back(&sr);
    }
    if (labels) {
      GameObject& canvas = scene->CreateObject("Canvas");
      canvas.AddComponent<Canvas>();
      for (int i = 0; i < LABELS; ++i) {
        GameObject& o = scene->CreateObject("L", &canvas);
        auto& rt = o.AddComponent<RectTransform>();
        rt.anchorMin = rt.anchorMax = {0.5f, 1.0f};
        // Two columns 500 apart, each label 45 lower than the one before: label 0 is at (-250,
        // -40), label 1 at (250, -85), label 39 at (250, -1795).
        rt.anchoredPosition = {static_cast<float>((i % 2) * 500 - 250),
                               -40.0f - 45.0f * static_cast<float>(i)};
        rt.sizeDelta = {480, 44};
        auto& t = o.AddComponent<Text>();
        t.fontSize = 36;
        // The index is part of the text, so the 40 strings all differ and no label can reuse
        // another's; label 2 reads "Score 74 best 2", with the number coloured.
        t.SetText("Score <color=#FFD700FF>" + std::to_string(i * 37) + "</color> best " +
                  std::to_string(i));
      }
    }
    for (int i = 0; i < 3; ++i) render->Draw(*scene);  // textures and labels made and settled
  }
};

// The CPU work of a frame before anything is rasterised: the draw list with labels cached.
void BM_PrepareFrame(benchmark::State& state) {
  BenchScene s(RenderSystem::CreateHeadless(*Data().data, 540, 960), true);
  // Taken after the constructor's warm-up draws, so newTextRasters covers the timed loop alone. It
  // is a total over all iterations, and 0 means no label was rasterised again.
  const auto before = s.render->stats().textRasterizations;
  for (auto _ : state) {
    s.render->PrepareFrame(*s.scene);
    benchmark::DoNotOptimize(s.render->stats().drawCalls);
  }
  state.counters["sprites"] = s.render->stats().spritesDrawn;
  state.counters["labels"] = s.render->stats().labelsDrawn;
  state.counters["newTextRasters"] =
      static_cast<double>(s.render->stats().textRasterizations - before);
}
BENCHMARK(BM_PrepareFrame)->Unit(benchmark::kMicrosecond);

// Preparing plus issuing every draw call into a batching renderer (queued, not yet rasterised).
void BM_PrepareAndIssueFrame(benchmark::State& state) {
  // Set before the renderer is created, because SDL reads this hint at creation.
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 540, 960, SDL_WINDOW_HIDDEN);
  if (window == nullptr) {
    state.SkipWithError("no window (set SDL_VIDEODRIVER=dummy)");
    return;
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  {
    // The inner block ends the scene and its RenderSystem before the renderer they use is
    // destroyed below.
    BenchScene s(std::make_unique<RenderSystem>(renderer, *Data().data), true);
    for (auto _ : state) {
      s.render->PrepareFrame(*s.scene);
      s.render->SubmitFrame();
      // Presenting flushes the queued calls, so it runs in every iteration to start the next with
      // an empty queue, but off the clock to keep rasterising out of the figure.
      state.PauseTiming();
      s.render->Present();
      state.ResumeTiming();
    }
    state.counters["drawCalls"] = s.render->stats().drawCalls;
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
}
BENCHMARK(BM_PrepareAndIssueFrame)->Unit(benchmark::kMicrosecond);

// Whole frames on the software renderer at 540×960. The camera moves a little every frame: a
// picture that would not change is kept rather than drawn, and a moved camera changes all of it.
void DrawMovingFrames(benchmark::State& state, BenchScene& s) {
  bool shifted = false;
  const std::uint64_t keptBefore = s.render->framesKept();
  const std::uint64_t partlyBefore = s.render->framesPartlyDrawn();
  for (auto _ : state) {
    // Flipping between 0.01 and 0 makes each frame differ from the last without the camera
    // drifting over a long run.
    shifted = !shifted;
    s.camera->transform().SetPosition({shifted ? 0.01f : 0.0f, 0.0f});
    s.render->Draw(*s.scene);
  }
  // Either counter moving means some frames cost less than a whole one, so the run is reported as
  // an error rather than as a fast time.
  if (s.render->framesKept() != keptBefore || s.render->framesPartlyDrawn() != partlyBefore)
    state.SkipWithError("frames were kept or drawn in part, not drawn whole");
}

void BM_WholeFrameSprites(benchmark::State& state) {
  BenchScene s(RenderSystem::CreateHeadless(*Data().data, 540, 960), false);
  DrawMovingFrames(state, s);
}
BENCHMARK(BM_WholeFrameSprites)->Unit(benchmark::kMicrosecond);

void BM_WholeFrameSpritesAndLabels(benchmark::State& state) {
  // The sprites match those of BM_WholeFrameSprites, so the difference between the two times is
  // the cost of the labels.
  BenchScene s(RenderSystem::CreateHeadless(*Data().data, 540, 960), true);
  DrawMovingFrames(state, s);
}
BENCHMARK(BM_WholeFrameSpritesAndLabels)->Unit(benchmark::kMicrosecond);

// The same 300 sprites (same textures, places and tints) drawn by a bare SDL loop.
void BM_BareSdlLoop(benchmark::State& state) {
  // The scene supplies the renderer, textures and places, and must outlive the quads, which only
  // borrow its textures. Everything is worked out before the loop, leaving SDL calls alone to be
  // timed.
  BenchScene s(RenderSystem::CreateHeadless(*Data().data, 540, 960), false);
  SDL_Renderer* r = s.render->renderer();
  const CameraView& view = s.render->cameraView();
  struct Quad {
    SDL_Texture* texture;
    SDL_Rect dst;
  };
  std::vector<Quad> quads;
  for (SpriteRenderer* sr : s.sprites) {
    // The 0.6 repeats the sprite size set in BenchScene and must change with it. At 96 pixels per
    // unit, 57.6 rounds to 58.
    const int px = static_cast<int>(std::lround(0.6f * view.pixelsPerUnit));
    const SpriteTexture t = s.render->sprites().Get(sr->sprite, px, px, false);
    const Vec2 c = view.WorldToScreen(sr->transform().position());
    // SDL places a rectangle by its top left corner, so half the side is taken off the centre: a
    // centre at 270 with a side of 58 gives 241. Quads keep creation order; sortingOrder is not
    // applied.
    quads.push_back({t.texture,
                     {static_cast<int>(std::lround(c.x - px * 0.5f)),
                      static_cast<int>(std::lround(c.y - px * 0.5f)), t.w, t.h}});
  }
  for (auto _ : state) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (const Quad& q : quads) {
      SDL_SetTextureBlendMode(q.texture, SDL_BLENDMODE_BLEND);
      SDL_SetTextureColorMod(q.texture, 255, 255, 255);
      // The scene's alpha of 0.9 as a byte: 0.9 × 255 = 229.5, rounded to 230.
      SDL_SetTextureAlphaMod(q.texture, 230);
      SDL_RenderCopy(r, q.texture, nullptr, &q.dst);
    }
    // Inside the timing, because queued copies may not be rasterised until the present.
    SDL_RenderPresent(r);
  }
}
BENCHMARK(BM_BareSdlLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
// Every shipped sprite rasterised once at the size it takes on a 1080×1920 screen (its longer
// side 512 px): what the worker thread does for a start-up's sprites.
void BM_RasterizeShippedSprites(benchmark::State& state) {
  // The files are read into memory first, so disk access stays out of the timed loop.
  std::vector<std::string> svgs;
  const auto root = std::filesystem::path(UPWARD_BENCH_DATA_DIR) / "Sprites";
  for (const auto& f : std::filesystem::recursive_directory_iterator(root)) {
    if (f.path().extension() != ".svg") continue;
    std::ifstream in(f.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    svgs.push_back(text.str());
  }
  for (auto _ : state) {
    for (const std::string& svg : svgs) {
      Vec2 size{};
      if (!SvgIntrinsicSize(svg, size)) continue;
      // Scales the longer side to 512 and keeps the proportions, enlarging small drawings too:
      // 64×128 gives a scale of 4 and a 256×512 surface.
      const float scale = 512.0f / std::max(size.x, size.y);
      SDL_Surface* s =
          RasterizeSvg(svg, static_cast<int>(size.x * scale), static_cast<int>(size.y * scale));
      // The caller owns the surface; freeing it at once keeps memory level over the iterations,
      // and its small cost is part of the time.
      if (s != nullptr) SDL_FreeSurface(s);
    }
  }
  state.counters["sprites"] = static_cast<double>(svgs.size());
}
BENCHMARK(BM_RasterizeShippedSprites)->Unit(benchmark::kMillisecond);

}  // namespace upward

BENCHMARK_MAIN();
