/*
 * Builds the scenery from templates, then switches it on request. Preload comes first: it fills
 * the references that the other methods check, so a piece that is not built yet or failed to build
 * is passed over. Backgrounds start hidden, and ChangeBackground shows at most one.
 */
#include "world/BackgroundController.h"

#include <string>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Template.h"
#include "world/Rope.h"

namespace upward {

Task BackgroundController::Preload(Transform* p) {
  TemplateLibrary* templates = scene().templates();
  GameObject* parent = p ? &p->gameObject() : nullptr;
  auto make = [&](const std::string& path) -> GameObject* {
    std::string error = "no templates";
    GameObject* made = templates ? templates->Instantiate(path, scene(), parent, &error) : nullptr;
    // Only the first failure is kept; loading goes on with the remaining templates.
    if (made == nullptr && loadError.empty())
      loadError = "world template " + path + " could not be built: " + error;
    return made;
  };
  for (int i = 0; i < MAX_SKIN; ++i) {
    GameObject* bg = make(std::string(BG_PATH) + "BG" + std::to_string(i + 1));
    background[static_cast<size_t>(i)] = bg;
    if (bg != nullptr) bg->SetActive(false);
    // Building one template per physics step spreads the work instead of stalling a single step.
    co_await NextPhysicsStep{};
  }
  make(std::string(PROP_PATH) + "DisplayBox");
  co_await NextPhysicsStep{};
  diamond = make(std::string(PROP_PATH) + "Diamond");
  co_await NextPhysicsStep{};
  GameObject* r = make(std::string(PROP_PATH) + "Rope");
  rope = r;
  ropeAnim = r ? r->GetComponent<Rope>() : nullptr;
}

// Hides all backgrounds first, so an index outside 0 to 4 leaves none shown.
void BackgroundController::ChangeBackground(int skin) {
  for (auto& bg : background)
    if (bg) bg->SetActive(false);
  if (skin >= 0 && skin < MAX_SKIN)
    if (GameObject* bg = background[static_cast<size_t>(skin)].Get()) bg->SetActive(true);
}

void BackgroundController::DiamondEnabler(bool act) {
  if (diamond) diamond->SetActive(act);
}

void BackgroundController::MoveRope(bool var) {
  if (ropeAnim) ropeAnim->MoveRope(var);
}

}  // namespace upward
