// Any bytes as an object template, checked against every registered component type: loading
// never crashes, and a template that loads is built under an inactive parent (every field and
// reference set, no hook run) and taken down again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "app/GameComponents.h"
#include "platform/ComponentRegistry.h"
#include "platform/DataFolder.h"
#include "platform/GameObject.h"
#include "platform/PlatformComponents.h"
#include "platform/Scene.h"
#include "platform/Template.h"

namespace {

struct World {
  World() {
    upward::RegisterPlatformComponents(registry);
    upward::RegisterGameComponents(registry);
    scene = std::make_unique<upward::Scene>(registry);
    parent = &scene->CreateObject("Parent");
    parent->SetActive(false);
  }
  upward::ComponentRegistry registry;
  // Nested templates are the game's own, from its content folder.
  upward::DataFolder data{UPWARD_FUZZ_CONTENT_DIR};
  std::unique_ptr<upward::Scene> scene;
  upward::GameObject* parent = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // A library per input, so that no input sees another's templates.
  upward::TemplateLibrary library(world.data, world.registry);
  std::string error;
  const upward::Template* t = library.LoadFromText("Prefabs/Fuzz", text, &error);
  if (t == nullptr) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (t->height < 1 || t->height > upward::MAX_TEMPLATE_DEPTH) std::abort();
  if (upward::GameObject* built = library.Instantiate(*t, *world.scene, world.parent, &error)) {
    world.scene->Destroy(*built);
    world.scene->CollectGarbage();
  }
  return 0;
}
