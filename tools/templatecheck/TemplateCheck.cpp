// Loads every template in the data folder and checks that each names only component types and
// fields that exist (the loader's own checks) and only sprites, clips and templates that are there,
// then builds each one, asleep, so that its references resolve and every operation its animation
// events call exists on the object they call it on.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/GameComponents.h"
#include "platform/ComponentRegistry.h"
#include "platform/DataFolder.h"
#include "platform/PlatformComponents.h"
#include "platform/Scene.h"
#include "platform/Template.h"

namespace fs = std::filesystem;

namespace {

// Every string in the tree that names a resource by its folder prefix must exist.
void CheckResources(const nlohmann::json& j, const upward::DataFolder& data,
                    const std::string& file, const std::string& at, int& failures) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    auto missing = [&](const char* what) {
      std::fprintf(stderr, "%s: %s: %s \"%s\" does not exist\n", file.c_str(), at.c_str(), what,
                   s.c_str());
      ++failures;
    };
    if (s.rfind("Sprites/", 0) == 0 && !data.Exists(s + ".svg")) missing("sprite");
    if (s.rfind("Audio/", 0) == 0 && !data.Exists(s + ".wav") && !data.Exists(s + ".ogg"))
      missing("clip");
    if (s.rfind("Prefabs/", 0) == 0 && !data.Exists(s + ".json")) missing("template");
    if (s.rfind("Fonts/", 0) == 0 && !data.Exists(s + ".ttf")) missing("font");
    return;
  }
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it)
      CheckResources(*it, data, file, at + "/" + it.key(), failures);
  } else if (j.is_array()) {
    for (size_t i = 0; i < j.size(); ++i)
      CheckResources(j[i], data, file, at + "/" + std::to_string(i), failures);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: upward_templatecheck DATA_DIR\n");
    return 2;
  }
  const std::string root = argv[1];
  upward::ComponentRegistry registry;
  upward::RegisterPlatformComponents(registry);
  upward::RegisterGameComponents(registry);
  upward::DataFolder data(root);
  upward::TemplateLibrary library(data, registry);
  int failures = 0;
  int checked = 0;
  // Built under an inactive object, nothing wakes: no hook of any component runs.
  upward::Scene scene(registry);
  upward::GameObject& asleep = scene.CreateObject("TemplateCheck");
  asleep.SetActive(false);
  for (const char* folder : {"Prefabs", "Scenes"}) {
    const fs::path base = fs::path(root) / folder;
    if (!fs::exists(base)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(base)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
      std::string rel = fs::relative(entry.path(), root).generic_string();
      rel.resize(rel.size() - 5);
      std::string error;
      const upward::Template* t = library.Load(rel, &error);
      if (t == nullptr) {
        std::fprintf(stderr, "%s\n", error.c_str());
        ++failures;
        continue;
      }
      if (upward::GameObject* built = library.Instantiate(*t, scene, &asleep, &error)) {
        scene.Destroy(*built);
        scene.CollectGarbage();
      } else {
        std::fprintf(stderr, "%s\n", error.c_str());
        ++failures;
      }
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      const auto j = nlohmann::json::parse(text.str(), nullptr, false);
      CheckResources(j, data, rel + ".json", "", failures);
      ++checked;
    }
  }
  if (failures > 0) {
    std::fprintf(stderr, "%d problem(s) in the templates\n", failures);
    return 1;
  }
  std::printf("%d templates checked\n", checked);
  return 0;
}
