#include "platform/render/SvgRasterizer.h"

#include <SDL.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/render/SvgGuard.h"

namespace upward {
namespace {

// Pictures larger than this many pixels are timed on a preview of this size first.
constexpr double PREVIEW_PIXELS = 128.0 * 128.0;

// A document read from memory: with no base address librsvg refuses every outside reference, so
// a sprite can never pull in another file.
RsvgHandle* OpenSvg(const std::string& svg) {
  GError* error = nullptr;
  RsvgHandle* handle =
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
  if (handle == nullptr) {
    SDL_SetError("%s", error != nullptr ? error->message : "not an SVG document");
    if (error != nullptr) g_error_free(error);
    return nullptr;
  }
  return handle;
}

bool SizeOf(RsvgHandle* handle, double& w, double& h) {
  w = h = 0;
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) && w > 0 && h > 0) return true;
  // Only a viewBox: its size in user units is the size.
  gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
  RsvgLength width{}, height{};
  RsvgRectangle viewBox{};
  rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &width, &hasHeight, &height, &hasViewBox,
                                       &viewBox);
  if (hasViewBox && viewBox.width > 0 && viewBox.height > 0) {
    w = viewBox.width;
    h = viewBox.height;
    return true;
  }
  return false;
}

}  // namespace

bool SvgIntrinsicSize(const std::string& svg, Vec2& out) {
  RsvgHandle* handle = OpenSvg(svg);
  if (handle == nullptr) return false;
  double w = 0, h = 0;
  const bool ok = SizeOf(handle, w, h) && std::isfinite(w) && std::isfinite(h);
  g_object_unref(handle);
  if (!ok) {
    SDL_SetError("the SVG gives no size");
    return false;
  }
  out = {static_cast<float>(w), static_cast<float>(h)};
  return true;
}

SDL_Surface* RasterizeSvg(const std::string& svg, int w, int h, bool stretch) {
  if (w <= 0 || h <= 0) {
    SDL_SetError("no pixels to draw into (%dx%d)", w, h);
    return nullptr;
  }
  if (static_cast<size_t>(w) * static_cast<size_t>(h) > MAX_SVG_PIXELS) {
    SDL_SetError("%dx%d is over the %zu pixels a picture may take", w, h, MAX_SVG_PIXELS);
    return nullptr;
  }
  if (const auto why = SvgTooCostly(svg)) {
    SDL_SetError("refused: %s", why->c_str());
    return nullptr;
  }
  RsvgHandle* handle = OpenSvg(svg);
  if (handle == nullptr) return nullptr;
  double nw = 0, nh = 0;
  if (!SizeOf(handle, nw, nh)) {
    g_object_unref(handle);
    SDL_SetError("the SVG gives no size");
    return nullptr;
  }
  // Fit inside w × h keeping the sprite's aspect, unless it is to be stretched to fill it.
  const double scale = std::min(w / nw, h / nh);
  const int fw = stretch ? w : std::clamp(static_cast<int>(std::lround(nw * scale)), 1, w);
  const int fh = stretch ? h : std::clamp(static_cast<int>(std::lround(nh * scale)), 1, h);

  // A large picture is first drawn at two small sizes and timed: drawing time is a fixed part
  // plus a part that grows with the area filled, so the two tell what the whole would cost, and
  // a document over the budget (thousands of elements each filling the picture) is refused
  // before it can hold the rasteriser for seconds.
  const double area = static_cast<double>(fw) * fh;
  if (area > PREVIEW_PIXELS) {
    auto timed = [&](double pixels, double& drawnArea) {
      const double k = std::sqrt(pixels / area);
      const int pw = std::max(1, static_cast<int>(fw * k));
      const int ph = std::max(1, static_cast<int>(fh * k));
      drawnArea = static_cast<double>(pw) * ph;
      cairo_surface_t* preview = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
      cairo_t* pcr = cairo_create(preview);
      if (stretch) cairo_scale(pcr, pw / nw, ph / nh);
      const RsvgRectangle small{0, 0, stretch ? nw : static_cast<double>(pw),
                                stretch ? nh : static_cast<double>(ph)};
      const auto started = std::chrono::steady_clock::now();
      rsvg_handle_render_document(handle, pcr, &small, nullptr);
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      cairo_destroy(pcr);
      cairo_surface_destroy(preview);
      return seconds;
    };
    double smallArea = 0, largeArea = 0;
    const double smallTime = timed(PREVIEW_PIXELS / 4, smallArea);
    const double largeTime = timed(PREVIEW_PIXELS, largeArea);
    // The first drawing also pays for the libraries' own start, so a slope below zero is none.
    const double perPixel = std::max(0.0, (largeTime - smallTime) / (largeArea - smallArea));
    const double estimate = largeTime + perPixel * (area - largeArea);
    if (estimate > RASTER_BUDGET_SECONDS) {
      g_object_unref(handle);
      SDL_SetError("refused: drawing it at %dx%d would take about %.1f s", fw, fh, estimate);
      return nullptr;
    }
  }

  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, fw, fh, 32, SDL_PIXELFORMAT_ARGB8888);
  if (out == nullptr) {
    g_object_unref(handle);
    return nullptr;
  }
  SDL_memset(out->pixels, 0, static_cast<size_t>(out->pitch) * fh);
  // Cairo's ARGB32 is SDL's ARGB8888 (both native-endian words), so cairo draws straight into the
  // surface's pixels.
  cairo_surface_t* target = cairo_image_surface_create_for_data(
      static_cast<unsigned char*>(out->pixels), CAIRO_FORMAT_ARGB32, fw, fh, out->pitch);
  cairo_t* cr = cairo_create(target);
  // Stretched: the document at its own size, scaled unevenly onto the surface (a viewport alone
  // would keep its aspect).
  if (stretch) cairo_scale(cr, fw / nw, fh / nh);
  const RsvgRectangle viewport{0, 0, stretch ? nw : static_cast<double>(fw),
                               stretch ? nh : static_cast<double>(fh)};
  GError* error = nullptr;
  const gboolean drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
  cairo_destroy(cr);
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
  g_object_unref(handle);
  if (!drawn) {
    SDL_SetError("%s", error != nullptr ? error->message : "the SVG could not be drawn");
    if (error != nullptr) g_error_free(error);
    SDL_FreeSurface(out);
    return nullptr;
  }
  // Cairo leaves colour multiplied by alpha; SDL's blending wants it straight.
  for (int y = 0; y < fh; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + y * out->pitch);
    for (int x = 0; x < fw; ++x) {
      const Uint32 p = row[x];
      const Uint32 a = p >> 24;
      if (a == 0 || a == 255) continue;
      auto un = [a](Uint32 c) { return std::min<Uint32>(255, (c * 255 + a / 2) / a); };
      row[x] = (a << 24) | (un((p >> 16) & 0xff) << 16) | (un((p >> 8) & 0xff) << 8) | un(p & 0xff);
    }
  }
  return out;
}

}  // namespace upward
