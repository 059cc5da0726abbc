#pragma once
// The interface languages and the data folder each one's texts are loaded from.
#include <string_view>

namespace upward {

// An interface language; the value is what the preference store keeps under "SAVEDLANG".
enum Language : int {
  ENGLISH = 0,
  FRANCE = 1,
  ITALIAN = 2,
  GERMAN = 3,
  SPANISH = 4,
  PORTUGUESE = 5,
};

// Number of interface languages; valid ids are 0 to LANGUAGE_COUNT - 1.
inline constexpr int LANGUAGE_COUNT = 6;

// The folder the text database uses when it is given an empty folder argument.
inline constexpr std::string_view DEFAULT_DB_FOLDER = "/DB/";

// The folder argument that loads a language: empty for English and for any id outside the table.
constexpr std::string_view LanguageFolder(int language) {
  switch (language) {
    case FRANCE:
      return "/DB_france/";
    case ITALIAN:
      return "/DB_italia/";
    case GERMAN:
      return "/DB_germany/";
    case SPANISH:
      return "/DB_espanol/";
    case PORTUGUESE:
      return "/DB_portuguese/";
    default:
      return "";
  }
}

// The folder a language's files are actually stored in (the default folder for English).
constexpr std::string_view LanguageDataFolder(int language) {
  const std::string_view folder = LanguageFolder(language);
  return folder.empty() ? DEFAULT_DB_FOLDER : folder;
}

}  // namespace upward
