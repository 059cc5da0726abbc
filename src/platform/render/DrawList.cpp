/*
 * Collects one frame's draw items and keeps the textures of labels and pictures from frame to
 * frame. Begin empties the item and clip lists, AddLabel and AddPicture append screen items that
 * point at cached textures, SortWorld orders the world items, and EndFrame advances the counter by
 * which the caches age. Draw items carry plain texture pointers; the two caches own theirs and
 * destroy them.
 */
#include "platform/render/DrawList.h"

#include <algorithm>

#include "platform/Component.h"
#include "platform/render/FontLibrary.h"

namespace upward {

namespace {

// Clamping comes first so the result fits a byte; 0.5 gives 127.5, which rounds to 128.
Uint8 Channel(float v) {
  return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Frames a label's texture may go unused before it is freed.
constexpr std::uint64_t KEEP_LABEL_FRAMES = 240;

// The float's raw bytes go into the key, so the slightest change of value makes a different key
// and no digits are lost to formatting.
void AppendNumber(std::string& key, float v) {
  key.append(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace

SDL_Color ToSdlColor(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

DrawList::DrawList(SDL_Renderer* renderer, SpriteCache& sprites, FontLibrary& fonts)
    : renderer_(renderer), sprites_(&sprites), fonts_(&fonts) {}

DrawList::~DrawList() { ReleaseLabels(); }

void DrawList::ReleaseLabels() {
  for (auto& [owner, entry] : labels_)
    if (entry.texture != nullptr) SDL_DestroyTexture(entry.texture);
  labels_.clear();
  for (auto& [owner, entry] : pictures_)
    if (entry.texture != nullptr) SDL_DestroyTexture(entry.texture);
  pictures_.clear();
}

void DrawList::Begin(Scene& scene, int outputW, int outputH) {
  scene_ = &scene;
  outputW_ = outputW;
  outputH_ = outputH;
  // This count runs across frames, and RenderSystem compares it with the last shown frame's to
  // notice new label textures, so the reset must not lose it.
  const std::uint64_t rasterBefore = stats_.textRasterizations;
  stats_ = DrawStats{};
  stats_.textRasterizations = rasterBefore;
  world_.clear();
  screen_.clear();
  // With the list empty, the Clip call below gets index 0, which is also the clip a DrawItem has
  // by default.
  clips_.clear();
  // The world and the interface both reach every pixel of the screen.
  Clip({0, 0, outputW_, outputH_});
}

int DrawList::Clip(const SDL_Rect& r) {
  // The last clip alone is compared, so a rectangle that comes back after a different one gets a
  // new index.
  if (!clips_.empty()) {
    const SDL_Rect& last = clips_.back();
    if (last.x == r.x && last.y == r.y && last.w == r.w && last.h == r.h)
      return static_cast<int>(clips_.size()) - 1;
  }
  clips_.push_back(r);
  return static_cast<int>(clips_.size()) - 1;
}

void DrawList::SortWorld() {
  // The sort must be stable, or overlapping items of equal layer and order could swap places as
  // other items come and go.
  std::stable_sort(world_.begin(), world_.end(), [](const DrawItem& a, const DrawItem& b) {
    return a.layer != b.layer ? a.layer < b.layer : a.order < b.order;
  });
}

bool DrawList::AddLabel(Component& owner, const TextSettings& settings, const SDL_FRect& box,
                        Vec2 align, int clip) {
  std::string key;
  key.reserve(settings.text.size() + settings.font.size() + 48);
  key += settings.text;
  // The separator keeps text "ab" with font "c" apart from text "a" with font "bc".
  key += '\x1f';
  key += settings.font;
  key += '\x1f';
  AppendNumber(key, settings.pixelsPerUnit * settings.fontSize);
  AppendNumber(key, settings.color.r);
  AppendNumber(key, settings.color.g);
  AppendNumber(key, settings.color.b);
  AppendNumber(key, settings.color.a);
  AppendNumber(key, settings.lineSpacing);
  AppendNumber(key, settings.pixelsPerUnit);
  // Three switches share one byte: bold and wrap without rich text give 1 + 4 = 5.
  key += static_cast<char>((settings.bold ? 1 : 0) | (settings.richText ? 2 : 0) |
                           (settings.wrap ? 4 : 0));
  key += static_cast<char>(settings.align);
  // The width matters to the key only when wrapping, so an unwrapped label keeps its texture when
  // its maximum width changes.
  if (settings.wrap)
    key.append(reinterpret_cast<const char*>(&settings.maxWidth), sizeof settings.maxWidth);

  LabelEntry& entry = labels_[&owner];
  // The map is keyed by address, which a later component can reuse, so the stored owner is
  // compared as well as the key.
  if (entry.owner.Get() != &owner || entry.key != key) {
    if (entry.texture != nullptr) SDL_DestroyTexture(entry.texture);
    entry.texture = nullptr;
    entry.owner = &owner;
    // The key is stored before rasterising, so a text that yields no texture is remembered too and
    // not laid out again on the next frame.
    entry.key = std::move(key);
    const TextLayoutResult layout = LayoutText(settings, *fonts_);
    if (SDL_Surface* surface = RasterizeText(layout)) {
      entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
      if (entry.texture != nullptr) SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
      entry.w = surface->w;
      entry.h = surface->h;
      SDL_FreeSurface(surface);
    }
    ++stats_.textRasterizations;
  }
  entry.lastUsed = frame_;
  if (entry.texture == nullptr) return false;

  // The spare space is shared out by align: a label 60 wide in a box 100 wide at x 20, aligned
  // 0.5, starts at 20 + 40 * 0.5 = 40.
  const float x = box.x + (box.w - static_cast<float>(entry.w)) * align.x;
  const float y = box.y + (box.h - static_cast<float>(entry.h)) * align.y;
  DrawItem item;
  item.texture = entry.texture;
  // Whole-pixel positions at the texture's own size let the glyphs be copied without resampling.
  item.dst = {static_cast<float>(RoundPx(x)), static_cast<float>(RoundPx(y)),
              static_cast<float>(entry.w), static_cast<float>(entry.h)};
  item.clip = clip;
  screen_.push_back(item);
  ++stats_.labelsDrawn;
  return true;
}

namespace {
// A picture's bytes are red, green, blue, unused, whatever the machine's byte order.
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
constexpr Uint32 PICTURE_FORMAT = SDL_PIXELFORMAT_RGBX8888;
#else
// Packed formats are named from the highest byte down and a little-endian machine stores the
// lowest first, so XBGR lies in memory as red, green, blue, unused.
constexpr Uint32 PICTURE_FORMAT = SDL_PIXELFORMAT_XBGR8888;
#endif
}  // namespace

bool DrawList::AddPicture(Component& owner, const std::uint8_t* pixels, int width, int height,
                          std::uint64_t serial, const SDL_FRect& dst, int clip) {
  if (pixels == nullptr || width <= 0 || height <= 0 || dst.w <= 0.0f || dst.h <= 0.0f)
    return false;
  PictureEntry& entry = pictures_[&owner];
  if (entry.owner.Get() != &owner || entry.w != width || entry.h != height) {
    if (entry.texture != nullptr) SDL_DestroyTexture(entry.texture);
    entry = PictureEntry{};
    entry.owner = &owner;
    entry.texture =
        SDL_CreateTexture(renderer_, PICTURE_FORMAT, SDL_TEXTUREACCESS_STREAMING, width, height);
    entry.w = width;
    entry.h = height;
    // Any value other than serial would do: the difference makes the new, still unfilled texture
    // get its pixels below.
    entry.serial = serial - 1;
  }
  entry.lastUsed = frame_;
  if (entry.texture == nullptr) return false;
  if (entry.serial != serial) {
    SDL_UpdateTexture(entry.texture, nullptr, pixels, width * 4);
    entry.serial = serial;
  }
  DrawItem item;
  item.texture = entry.texture;
  item.dst = dst;
  item.clip = clip;
  screen_.push_back(item);
  ++stats_.imagesDrawn;
  return true;
}

void DrawList::EndFrame() {
  ++frame_;
  // The sweep runs on every 60th frame, so a texture can outlive its limit a little: one last used
  // in frame 10 is 230 frames old at 240 and stays, then 290 old at 300 and goes.
  if (frame_ % 60 != 0) return;
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    if (!it->second.owner || frame_ - it->second.lastUsed > KEEP_LABEL_FRAMES) {
      if (it->second.texture != nullptr) SDL_DestroyTexture(it->second.texture);
      it = pictures_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = labels_.begin(); it != labels_.end();) {
    if (!it->second.owner || frame_ - it->second.lastUsed > KEEP_LABEL_FRAMES) {
      if (it->second.texture != nullptr) SDL_DestroyTexture(it->second.texture);
      it = labels_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace upward
