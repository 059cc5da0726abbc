#pragma once
// TrueType fonts from the data folder, opened once per pixel size and face. Devanagari faces are
// set up for HarfBuzz's Indic shaping, so vowel signs land where they are read.
#include <map>
#include <memory>
#include <string>
#include <tuple>

struct _TTF_Font;
typedef struct _TTF_Font TTF_Font;  // NOLINT: SDL_ttf's own spelling

namespace upward {

class DataFolder;

class FontLibrary {
 public:
  explicit FontLibrary(const DataFolder& data);
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // The file a font resource path names: "Fonts/NotoSans-Regular" is "Fonts/NotoSans-Regular.ttf".
  static std::string FileOf(const std::string& resourcePath);
  // The face used for Devanagari code points in text set in the given font.
  static std::string DevanagariFontFor(const std::string& fontPath);

  // The font at a pixel size, bold either as the family's bold face or emboldened; Devanagari
  // faces shape as script "Deva". Null (logged once) when the file cannot be opened.
  TTF_Font* Get(const std::string& path, int pixelSize, bool bold, bool devanagari);

 private:
  struct FileData;
  const FileData* File(const std::string& path);

  const DataFolder* data_;
  std::map<std::string, std::unique_ptr<FileData>> files_;
  std::map<std::tuple<std::string, int, bool, bool>, TTF_Font*> fonts_;
};

}  // namespace upward
