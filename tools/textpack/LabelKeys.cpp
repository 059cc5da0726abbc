/*
 * Finds every object in the JSON files of a content folder that ends up carrying the label
 * component, with its final name and its place. The files are gathered and sorted, then one
 * Scanner walks each from its root down through the children. For each object it first follows the
 * chain of template references, so inherited names and components count. Parsed documents are
 * cached for both uses, and unreadable files go to the caller's error list while the scan goes on.
 */
#include "LabelKeys.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

namespace upward::textpack {
namespace {

constexpr const char* LABEL_COMPONENT = "UiTextAutoSetup";
// Ends a chain of templates that refer back to themselves; references are followed at depths 0 to
// 16.
constexpr int MAX_TEMPLATE_DEPTH = 16;

class Scanner {
 public:
  Scanner(std::filesystem::path root, std::vector<std::string>& errors)
      : root_(std::move(root)), errors_(&errors) {}

  void ScanFile(const std::filesystem::path& file) {
    const nlohmann::json* doc = Load(file);
    if (doc != nullptr) Walk(*doc, Relative(file), "");
  }

  std::vector<LabelUse> uses;

 private:
  std::string Relative(const std::filesystem::path& file) const {
    return std::filesystem::relative(file, root_).generic_string();
  }

  // The pointer stays valid while further templates are loaded, because map nodes do not move.
  // Normalising the path lets different spellings of it share one entry.
  const nlohmann::json* Load(const std::filesystem::path& file) {
    const std::string key = file.lexically_normal().string();
    if (auto it = docs_.find(key); it != docs_.end()) return &it->second;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    if (!in || j.is_discarded()) {
      errors_->push_back(Relative(file) + ": not readable JSON");
      return nullptr;
    }
    return &docs_.emplace(key, std::move(j)).first->second;
  }

  static bool HasLabel(const nlohmann::json& object) {
    auto comps = object.find("components");
    if (comps == object.end() || !comps->is_array()) return false;
    return std::any_of(comps->begin(), comps->end(), [](const nlohmann::json& c) {
      auto type = c.is_object() ? c.find("type") : c.end();
      return type != c.end() && type->is_string() && *type == LABEL_COMPONENT;
    });
  }

  // The root object of the template a resource path names, or null when it is not in content/.
  const nlohmann::json* NestedRoot(const nlohmann::json& object, int depth) {
    auto ref = object.find("template");
    if (ref == object.end() || !ref->is_string() || depth > MAX_TEMPLATE_DEPTH) return nullptr;
    const std::filesystem::path file = root_ / (ref->get<std::string>() + ".json");
    std::error_code ec;
    // A reference to no existing file is not reported here; the object is then judged by its own
    // fields.
    if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
    const nlohmann::json* doc = Load(file);
    return doc != nullptr && doc->is_object() ? doc : nullptr;
  }

  // Name and label flag of an object, following its template chain.
  void Resolve(const nlohmann::json& object, std::string& name, bool& labelled, int depth) {
    // The template is resolved first so that the object's own name overwrites the inherited one.
    // The label flag only accumulates: an inherited label cannot be taken away.
    if (const nlohmann::json* nested = NestedRoot(object, depth)) {
      Resolve(*nested, name, labelled, depth + 1);
    }
    if (auto n = object.find("name"); n != object.end() && n->is_string()) name = *n;
    labelled = labelled || HasLabel(object);
  }

  // Only children written in this file are visited; those of a referenced template are reported
  // from that template's own file. The second child of the root gets the pointer /children/1.
  void Walk(const nlohmann::json& object, const std::string& file, const std::string& pointer) {
    if (!object.is_object()) return;
    std::string name = "Object";
    bool labelled = false;
    Resolve(object, name, labelled, 0);
    if (labelled) uses.push_back({name, file + ":" + (pointer.empty() ? "/" : pointer)});
    auto children = object.find("children");
    if (children == object.end() || !children->is_array()) return;
    for (size_t i = 0; i < children->size(); ++i)
      Walk((*children)[i], file, pointer + "/children/" + std::to_string(i));
  }

  std::filesystem::path root_;
  std::vector<std::string>* errors_;
  std::map<std::string, nlohmann::json> docs_;
};

}  // namespace

std::vector<LabelUse> FindLabelKeys(const std::filesystem::path& contentDir,
                                    std::vector<std::string>& errors) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(contentDir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
  }
  if (ec) errors.push_back(contentDir.string() + ": " + ec.message());
  // A stable order, so that reports read the same on every machine.
  std::sort(files.begin(), files.end());
  Scanner scanner(contentDir, errors);
  for (const auto& file : files) scanner.ScanFile(file);
  // A member is not moved implicitly on return, so the move avoids copying the list.
  return std::move(scanner.uses);
}

}  // namespace upward::textpack
