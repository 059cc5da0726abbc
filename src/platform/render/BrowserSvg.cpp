#include "platform/render/BrowserSvg.h"

#include <SDL.h>
#include <emscripten/emscripten.h>

namespace upward::browser_svg {
namespace {

// The page keeps each drawing in Module.upwardSvg until the game takes it. The document's own
// size is drawn stretched onto w × h, or scaled evenly and centred in it, as librsvg draws it.
// A document that refers to
// anything outside itself cannot fetch it: an image decoded from SVG loads nothing.
EM_JS(int, upward_svg_start,
      (const char* text, int length, double nw, double nh, int w, int h, int stretch), {
  var jobs = Module.upwardSvg || (Module.upwardSvg = {next: 1, list: {}});
  var id = jobs.next++;
  var job = jobs.list[id] = {state: 0, dropped: false};
  var url;
  try {
    var svg = UTF8ToString(text, length);
    url = URL.createObjectURL(new Blob([svg], {type: "image/svg+xml"}));
  } catch (e) {
    job.state = 2;
    return id;
  }
  var image = new Image();
  image.decoding = "async";
  image.src = url;
  image.decode().then(function () {
    if (job.dropped) return;
    var canvas = typeof OffscreenCanvas !== "undefined" ? new OffscreenCanvas(w, h)
                                                       : document.createElement("canvas");
    canvas.width = w;
    canvas.height = h;
    var g = canvas.getContext("2d");
    if (stretch) {
      g.scale(w / nw, h / nh);
    } else {
      var scale = Math.min(w / nw, h / nh);
      g.translate((w - nw * scale) / 2, (h - nh * scale) / 2);
      g.scale(scale, scale);
    }
    g.drawImage(image, 0, 0, nw, nh);
    job.pixels = g.getImageData(0, 0, w, h).data;
    job.state = 1;
  }).catch(function () {
    job.state = 2;
  }).finally(function () {
    URL.revokeObjectURL(url);
    if (job.dropped) delete jobs.list[id];
  });
  return id;
});

// 0 pending, 1 done, 2 failed or unknown.
EM_JS(int, upward_svg_state, (int id), {
  var job = Module.upwardSvg && Module.upwardSvg.list[id];
  return job ? job.state : 2;
});

// The canvas's bytes (R, G, B, A, straight alpha) into dst, and the drawing forgotten.
EM_JS(void, upward_svg_copy, (int id, unsigned char* dst, int size), {
  var job = Module.upwardSvg.list[id];
  if (job.pixels && job.pixels.length === size) HEAPU8.set(job.pixels, dst);
  delete Module.upwardSvg.list[id];
});

EM_JS(void, upward_svg_drop, (int id), {
  var job = Module.upwardSvg && Module.upwardSvg.list[id];
  if (!job) return;
  if (job.state === 0) {
    job.dropped = true;
  } else {
    delete Module.upwardSvg.list[id];
  }
});

}  // namespace

int Start(const std::string& svg, float naturalW, float naturalH, int w, int h, bool stretch) {
  if (w <= 0 || h <= 0 || !(naturalW > 0) || !(naturalH > 0)) return 0;
  return upward_svg_start(svg.data(), static_cast<int>(svg.size()), naturalW, naturalH, w, h,
                          stretch ? 1 : 0);
}

State Take(int id, int w, int h, SDL_Surface** out) {
  *out = nullptr;
  const int state = upward_svg_state(id);
  if (state == 0) return State::Pending;
  if (state != 1) {
    upward_svg_drop(id);
    return State::Failed;
  }
  SDL_Surface* rgba = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
  if (rgba == nullptr || rgba->pitch != w * 4) {
    if (rgba != nullptr) SDL_FreeSurface(rgba);
    upward_svg_drop(id);
    return State::Done;
  }
  // ABGR8888 is R, G, B, A in memory on the page's little-endian machine: the canvas's order.
  upward_svg_copy(id, static_cast<unsigned char*>(rgba->pixels), w * h * 4);
  *out = SDL_ConvertSurfaceFormat(rgba, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(rgba);
  return State::Done;
}

void Drop(int id) { upward_svg_drop(id); }

}  // namespace upward::browser_svg
