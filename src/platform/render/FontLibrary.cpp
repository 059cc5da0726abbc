/*
 * Reads font files through DataFolder and opens them with SDL_ttf, keeping both the bytes and the
 * open fonts until destruction. Get looks for a font already open, otherwise picks a face, fetches
 * its bytes through File and opens them from memory. Sizes and styles of one face share one copy
 * of the bytes, which must stay in place while a font opened from them is in use.
 */
#include "platform/render/FontLibrary.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

#include "platform/DataFolder.h"
#include "platform/Log.h"

namespace upward {

struct FontLibrary::FileData {
  bool ok = false;
  std::string bytes;
};

FontLibrary::FontLibrary(const DataFolder& data) : data_(&data) {
  if (TTF_Init() != 0) Log("text: SDL_ttf did not start (", TTF_GetError(), ")");
}

FontLibrary::~FontLibrary() {
  // Fonts are closed before TTF_Quit and before the file bytes they read from are destroyed with
  // the members.
  for (auto& [key, font] : fonts_)
    if (font != nullptr) TTF_CloseFont(font);
  fonts_.clear();
  TTF_Quit();
}

std::string FontLibrary::FileOf(const std::string& resourcePath) {
  // The length test keeps the subtraction from wrapping around on a path shorter than an
  // extension.
  if (resourcePath.size() >= 4 && (resourcePath.compare(resourcePath.size() - 4, 4, ".ttf") == 0 ||
                                   resourcePath.compare(resourcePath.size() - 4, 4, ".otf") == 0))
    return resourcePath;
  return resourcePath + ".ttf";
}

std::string FontLibrary::DevanagariFontFor(const std::string& fontPath) {
  if (fontPath.find("Devanagari") != std::string::npos) return fontPath;
  const size_t slash = fontPath.rfind('/');
  // The folder keeps its slash: "Fonts/NotoSans-Bold" leads to "Fonts/NotoSansDevanagari-Regular".
  const std::string folder = slash == std::string::npos ? "Fonts/" : fontPath.substr(0, slash + 1);
  return folder + "NotoSansDevanagari-Regular";
}

const FontLibrary::FileData* FontLibrary::File(const std::string& path) {
  auto& slot = files_[path];
  if (slot) return slot.get();
  // The entry is made before reading, so a file that fails is remembered with ok false and not
  // read or logged again.
  slot = std::make_unique<FileData>();
  std::string error;
  if (auto bytes = data_->Read(FileOf(path), &error)) {
    slot->bytes = std::move(*bytes);
    slot->ok = true;
  } else {
    Log("font \"", path, "\": ", error);
  }
  return slot.get();
}

TTF_Font* FontLibrary::Get(const std::string& path, int pixelSize, bool bold, bool devanagari) {
  // Clamping before the key is built lets out-of-range sizes share an entry: 0 and -3 both become
  // 1.
  pixelSize = std::clamp(pixelSize, 1, 1024);
  const auto key = std::make_tuple(path, pixelSize, bold, devanagari);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  // This stores a null at once, and the failures below leave it there, so a later call returns
  // null without another attempt.
  TTF_Font*& font = fonts_[key];

  // Prefer the family's own bold face; embolden the regular one only when there is none.
  std::string face = path;
  bool synthesizeBold = false;
  if (bold) {
    // "Fonts/NotoSans-Regular" becomes "Fonts/NotoSans-Bold"; a path without "-Regular" has no
    // bold face to look for and is emboldened.
    const size_t at = path.rfind("-Regular");
    std::string boldFace = at == std::string::npos ? std::string() : path;
    if (!boldFace.empty()) boldFace.replace(at, 8, "-Bold");
    if (!boldFace.empty() && data_->Exists(FileOf(boldFace))) {
      face = boldFace;
    } else {
      synthesizeBold = true;
    }
  }
  const FileData* file = File(face);
  if (!file->ok) return font = nullptr;
  SDL_RWops* rw = SDL_RWFromConstMem(file->bytes.data(), static_cast<int>(file->bytes.size()));
  // The 1 hands the stream to SDL_ttf, which closes it even when opening fails.
  font = rw != nullptr ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
  if (font == nullptr) {
    Log("font \"", face, "\": cannot open (", TTF_GetError(), ")");
    return nullptr;
  }
  if (synthesizeBold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  if (devanagari) {
    // Without the script HarfBuzz keeps the logical order, leaving the vowel sign I after its
    // consonant instead of in front of it.
    if (TTF_SetFontScriptName(font, "Deva") != 0 ||
        TTF_SetFontDirection(font, TTF_DIRECTION_LTR) != 0)
      Log("font \"", face, "\": no HarfBuzz shaping (", TTF_GetError(), ")");
  }
  return font;
}

}  // namespace upward
