#pragma once
// The label keys the object templates use: the names of objects that carry UiTextAutoSetup.
#include <filesystem>
#include <string>
#include <vector>

namespace upward::textpack {

struct LabelUse {
  std::string key;    // the object's name, the key its label is shown by
  std::string where;  // template file and JSON pointer of the object
};

// Every labelled object in the JSON files under contentDir. An object built from another
// template ("template": path) takes that template's root components and, unless it overrides it,
// its root name. A file that cannot be read or parsed is appended to errors.
std::vector<LabelUse> FindLabelKeys(const std::filesystem::path& contentDir,
                                    std::vector<std::string>& errors);

}  // namespace upward::textpack
