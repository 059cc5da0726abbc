#include "world/PlayFraming.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Template.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "world/GameManager.h"
#include "world/PlayScreens.h"
#include "world/PlayerController.h"
#include "world/SkinController.h"
#include "world/StageController.h"

namespace upward {
namespace {

Vec2 Vec2Field(const nlohmann::json& fields, const char* name, Vec2 fallback) {
  auto it = fields.find(name);
  if (it == fields.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() ||
      !(*it)[1].is_number())
    return fallback;
  return {(*it)[0].get<float>(), (*it)[1].get<float>()};
}

}  // namespace

void PlayFraming::Start() {
  game_ = GameManager::Instance();
  camera_ = gameObject().GetComponent<Camera>();
  if (camera_ == nullptr) return;
  baseMin_ = camera_->playAreaMin;
  baseMax_ = camera_->playAreaMax;
  baseClearTop_ = camera_->clearTop;
  Refresh();
}

void PlayFraming::Update() {
  if (camera_ != nullptr && !(Current() == framed_)) Refresh();
}

PlayFraming::Inputs PlayFraming::Current() const {
  Inputs in;
  GameManager* gm = game_;
  if (StageController* stages = gm != nullptr ? gm->GetStageSystem() : nullptr)
    in.stages = static_cast<int>(std::count_if(stages->preStage.begin(), stages->preStage.end(),
                                               [](const Template* t) { return t != nullptr; }));
  if (SkinController* skins = gm != nullptr ? gm->GetSkinSystem() : nullptr)
    in.characters = static_cast<int>(
        std::count_if(skins->characterControl.begin(), skins->characterControl.end(),
                      [](const Ref<PlayerController>& c) { return static_cast<bool>(c); }));
  const PlayScreens* screens = scene().Service<PlayScreens>();
  in.hud = screens != nullptr && screens->HasHud();
  if (screens != nullptr) in.hudBand = screens->HudBandHeight().value_or(-1.0f);
  return in;
}

void PlayFraming::Refresh() {
  if (camera_ == nullptr) return;
  framed_ = Current();
  camera_->playAreaMin = baseMin_;
  camera_->playAreaMax = baseMax_;
  camera_->clearTop = baseClearTop_;
  GameManager* gm = game_;

  // How far above a finish line's bottom a character's picture gets: it touches the line with its
  // collider's top while rising at most at its jump speed, and goes on rising until gravity stops
  // it.
  climbHeadroom_ = 0.0f;
  const PhysicsWorld* physics = scene().GetSystem<PhysicsWorld>();
  const float g = physics != nullptr ? std::abs(physics->gravity().y) : 9.81f;
  if (SkinController* skins = gm != nullptr ? gm->GetSkinSystem() : nullptr) {
    for (const Ref<PlayerController>& ref : skins->characterControl) {
      PlayerController* pc = ref.Get();
      if (pc == nullptr) continue;
      GameObject& o = pc->gameObject();
      const Rigidbody2D* rb = o.GetComponent<Rigidbody2D>();
      const float pull = g * (rb != nullptr ? std::abs(rb->gravityScale) : 1.0f);
      const float rise = pull > 0.0f ? pc->jumpVelocity * pc->jumpVelocity / (2.0f * pull) : 0.0f;
      const BoxCollider2D* box = o.GetComponent<BoxCollider2D>();
      const float colliderTop = box != nullptr ? box->offset.y + box->size.y * 0.5f : 0.0f;
      // The picture's top above the collider's, over every sprite of the character.
      float pictureTop = colliderTop;
      std::vector<SpriteRenderer*> sprites;
      o.GetComponentsInChildren<SpriteRenderer>(sprites, true);
      for (const SpriteRenderer* s : sprites) {
        const Vec2 at = s->transform().position() - o.transform().position();
        const float h = s->size.y * std::abs(s->transform().lossyScale().y);
        pictureTop = std::max(pictureTop, at.y + h * (1.0f - s->pivot.y));
      }
      // A jump that lands in the last physics step before the line adds that step's rise; the
      // idle animation's small stretch is within the margin below.
      const float step = pc->jumpVelocity / 120.0f;
      climbHeadroom_ = std::max(climbHeadroom_, rise + step + (pictureTop - colliderTop) + 0.05f);
    }
  }
  if (StageController* stages = gm != nullptr ? gm->GetStageSystem() : nullptr)
    for (const Template* t : stages->preStage)
      if (t != nullptr) IncludeStage(t->root);

  // The HUD band, from the in-game screen's top pills and buttons as its template lays them out,
  // and the hint under them: it shows while a player waits, so no stage may lie beneath it.
  if (const PlayScreens* screens = scene().Service<PlayScreens>())
    if (const std::optional<float> band = screens->HudBandHeight(); band && *band > 0.0f)
      camera_->clearTop = std::max(baseClearTop_, *band + hudMargin);
}

void PlayFraming::IncludeStage(const ObjectDef& root) {
  struct Item {
    const ObjectDef* def;
    Vec2 at;
  };
  std::vector<Item> todo{{&root, {}}};
  while (!todo.empty()) {
    const Item item = todo.back();
    todo.pop_back();
    const ObjectDef& def = *item.def;
    const Vec2 at = item.at + def.position;
    // An object built from another template takes that template's components and children.
    const ObjectDef& body = def.nested != nullptr ? def.nested->root : def;
    for (const ComponentDef& c : body.components) {
      if (c.type == nullptr) continue;
      const bool box = c.type->name == "BoxCollider2D";
      if (!box && c.type->name != "SpriteRenderer") continue;
      const Vec2 size = Vec2Field(c.fields, "size", {});
      if (size.x <= 0.0f || size.y <= 0.0f) continue;
      const Vec2 scale{std::abs(def.scale.x), std::abs(def.scale.y)};
      const Vec2 s{size.x * scale.x, size.y * scale.y};
      const Vec2 pivot = box ? Vec2{0.5f, 0.5f} : Vec2Field(c.fields, "pivot", {0.5f, 0.5f});
      const Vec2 offset = box ? Vec2Field(c.fields, "offset", {}) : Vec2{};
      const Vec2 min{at.x + offset.x - s.x * pivot.x, at.y + offset.y - s.y * pivot.y};
      const Vec2 max{min.x + s.x, min.y + s.y};
      // Only the height is taken in: the play column's width stays as it is, and what reaches
      // past its sides is scenery at the screen's edge.
      camera_->IncludeInPlayArea({camera_->playAreaMin.x, min.y}, {camera_->playAreaMax.x, max.y});
      if (def.name == "Finish")
        camera_->IncludeInPlayArea({camera_->playAreaMin.x, min.y},
                                   {camera_->playAreaMax.x, min.y + climbHeadroom_});
    }
    for (const ObjectDef& child : body.children) todo.push_back({&child, at});
    if (&body != &def)
      for (const ObjectDef& child : def.children) todo.push_back({&child, at});
  }
}

}  // namespace upward
