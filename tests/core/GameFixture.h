#pragma once
// A small game scene for tests: the real store on a temporary file, the real engine headless, and
// the game controller with its world controllers wired as the scene template wires them.
#include <memory>
#include <string>

#include "core/Currency.h"
#include "core/ScoreSystem.h"
#include "effects/ParticleController.h"
#include "platform/DataFolder.h"
#include "platform/Template.h"
#include "platform/store/SqliteStore.h"
#include "support/TestScene.h"
#include "world/BackgroundController.h"
#include "world/GameManager.h"
#include "world/SkinController.h"
#include "world/StageController.h"

namespace upward::test {

struct GameFixture {
  explicit GameFixture(const std::string& prefDir = "") {
    store = SqliteStore::Open(prefDir.empty() ? prefs.str() : prefDir);
    world.scene->ProvideService<PreferenceStore>(store.get());
    world.scene->SetTemplates(&templates);
  }

  // Adds the game object with its controllers; Start runs at the next frame.
  GameManager& BuildGame() {
    GameObject& game = world.scene->CreateObject("Game");
    obstacles = &world.scene->CreateObject("Obstacles", &game);
    stageControl = &game.AddComponent<StageController>();
    skinControl = &game.AddComponent<SkinController>();
    particleControl = &game.AddComponent<ParticleController>();
    backgroundControl = &game.AddComponent<BackgroundController>();
    scoreSystem = &game.AddComponent<ScoreSystem>();
    currency = &game.AddComponent<Currency>();
    gm = &game.AddComponent<GameManager>();
    gm->obstacleParent = obstacles;
    gm->stageControl = stageControl;
    gm->skinControl = skinControl;
    gm->particleControl = particleControl;
    gm->backgroundControl = backgroundControl;
    gm->scoreSystem = scoreSystem;
    gm->currency = currency;
    return *gm;
  }

  // Fixture stages: StageN is an empty object named after its number.
  void AddFixtureStages(int count) {
    for (int i = 1; i <= count; ++i) {
      const std::string path = "Prefabs/Stages/Stage" + std::to_string(i);
      templates.LoadFromText(path, R"({"name": "Stage)" + std::to_string(i) + R"("})");
    }
  }

  TempDir prefs;
  TempDir dataDir;
  TestWorld world;
  DataFolder data{dataDir.str()};
  TemplateLibrary templates{data, world.registry};
  std::unique_ptr<SqliteStore> store;
  GameObject* obstacles = nullptr;
  StageController* stageControl = nullptr;
  SkinController* skinControl = nullptr;
  ParticleController* particleControl = nullptr;
  BackgroundController* backgroundControl = nullptr;
  ScoreSystem* scoreSystem = nullptr;
  Currency* currency = nullptr;
  GameManager* gm = nullptr;
};

}  // namespace upward::test
