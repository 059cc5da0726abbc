// The text packer: turns the one text table into the six language folders of the data folder
// ("dbs.txt" plus a base64 JSON data file each), after checking that every key has all its
// languages and that every label in the templates has a key. Any fault fails the build.
//
//   upward_textpack --table content/text/texts.tsv --templates content --out <data folder>
//                   [--json-out <folder for the plain JSON of each language>]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LabelKeys.h"
#include "TextTable.h"
#include "text/B_UIs.h"
#include "text/DataFile.h"
#include "text/DbsIndex.h"
#include "text/Language.h"

namespace upward::textpack {
namespace {

// The data file of the text collection in each language folder.
constexpr const char* COLLECTION_FILE = "ui.txt";

struct Args {
  std::filesystem::path table, templates, out;
  std::filesystem::path jsonOut;  // when set, also the plain JSON of each collection (fuzz seeds)
};

bool ReadWhole(const std::filesystem::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

// Writes a file only when its content changes, so that an unchanged table rebuilds nothing.
bool WriteIfChanged(const std::filesystem::path& file, const std::string& content) {
  std::string old;
  if (ReadWhole(file, old) && old == content) return true;
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << content;
  return static_cast<bool>(out.flush());
}

std::string CollectionJson(const TextTable& table, int language) {
  nlohmann::json entries = nlohmann::json::array();
  for (const TextRow& row : table.rows)
    entries.push_back(B_UI{row.key, row.texts[static_cast<size_t>(language)]});
  return nlohmann::json{{"c", entries}}.dump();
}

// Reads a written folder back the way the game does and checks every key's text.
void Verify(const std::filesystem::path& folder, const TextTable& table, int language,
            std::vector<std::string>& errors) {
  auto fail = [&](const std::string& what) { errors.push_back(folder.string() + ": " + what); };
  std::string indexText, fileText, why;
  if (!ReadWhole(folder / std::string(DBS_INDEX_FILE), indexText)) return fail("index not written");
  const DbsIndex index = ParseDbsIndex(indexText);
  const std::string* file = index.Find(B_UIs::RECORD_NAME);
  if (file == nullptr || !ReadWhole(folder / *file, fileText))
    return fail("collection not written");
  std::optional<std::string> json = DecodeDataFile(fileText, &why);
  std::optional<B_UIs> uis = json ? MapCollection(*json, &why) : std::nullopt;
  if (!uis) return fail("collection does not read back: " + why);
  for (const TextRow& row : table.rows) {
    std::string expected = row.texts[static_cast<size_t>(language)];
    for (size_t at = expected.find(B_UIs::LINE_BREAK_ESCAPE); at != std::string::npos;
         at = expected.find(B_UIs::LINE_BREAK_ESCAPE, at + 1))
      expected.replace(at, B_UIs::LINE_BREAK_ESCAPE.size(), B_UIs::LINE_SEPARATOR);
    if (uis->GetContentByName(row.key) != expected) fail("key " + row.key + " reads back wrong");
  }
}

int Run(const Args& args) {
  std::vector<std::string> errors;
  std::string tableText;
  if (!ReadWhole(args.table, tableText)) {
    std::fprintf(stderr, "textpack: cannot read %s\n", args.table.string().c_str());
    return 1;
  }
  const TextTable table = ParseTextTable(tableText, args.table.filename().string(), errors);
  for (const LabelUse& use : FindLabelKeys(args.templates, errors)) {
    if (table.Find(use.key) == nullptr)
      errors.push_back(use.where + ": label key \"" + use.key + "\" has no row in " +
                       args.table.filename().string());
  }
  if (errors.empty()) {
    for (int language = 0; language < LANGUAGE_COUNT; ++language) {
      std::string folderName(LanguageDataFolder(language));
      while (!folderName.empty() && folderName.front() == '/') folderName.erase(0, 1);
      const std::filesystem::path folder = args.out / folderName;
      const std::string index =
          std::string(COLLECTION_FILE) + "|" + std::string(B_UIs::RECORD_NAME) + "\n";
      if (!WriteIfChanged(folder / std::string(DBS_INDEX_FILE), index) ||
          !WriteIfChanged(folder / COLLECTION_FILE,
                          EncodeDataFile(CollectionJson(table, language)))) {
        errors.push_back(folder.string() + ": cannot write");
        continue;
      }
      Verify(folder, table, language, errors);
      if (!args.jsonOut.empty() &&
          !WriteIfChanged(
              args.jsonOut / (std::string(LANGUAGE_CODES[static_cast<size_t>(language)]) + ".json"),
              CollectionJson(table, language)))
        errors.push_back(args.jsonOut.string() + ": cannot write");
    }
  }
  for (const std::string& e : errors) std::fprintf(stderr, "textpack: %s\n", e.c_str());
  return errors.empty() ? 0 : 1;
}

}  // namespace
}  // namespace upward::textpack

int main(int argc, char** argv) {
  upward::textpack::Args args;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--table")
      args.table = argv[i + 1];
    else if (flag == "--templates")
      args.templates = argv[i + 1];
    else if (flag == "--out")
      args.out = argv[i + 1];
    else if (flag == "--json-out")
      args.jsonOut = argv[i + 1];
  }
  if (args.table.empty() || args.templates.empty() || args.out.empty()) {
    std::fputs(
        "usage: upward_textpack --table FILE --templates DIR --out DATA_DIR [--json-out DIR]\n",
        stderr);
    return 2;
  }
  return upward::textpack::Run(args);
}
