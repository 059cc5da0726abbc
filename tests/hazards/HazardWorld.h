#pragma once
// A stage-sized scene for hazard tests: the real engine headless on the simulated clock, the
// real physics, animation and audio systems, the game's templates from the build's data folder,
// the game controller, screen manager and audio manager, and an empty stage object to put
// hazards in.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "effects/AudioManager.h"
#include "platform/DataFolder.h"
#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/Template.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/haptics/HeadlessVibration.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"
#include "screens/UIManager.h"
#include "support/TestScene.h"
#include "world/GameManager.h"

namespace upward::test {

struct HazardWorld {
  explicit HazardWorld(std::uint32_t seed = 1) : random(seed) {
    Scene& s = scene();
    s.SetTemplates(&templates);
    s.AddSystem(std::make_unique<PhysicsWorld>());
    s.AddSystem(std::make_unique<AnimationSystem>());
    audio = &s.AddSystem(std::make_unique<AudioSystem>(data, false));
    // A phone's vibrator, headless.
    vibration = &s.AddSystem<Vibration>(std::make_unique<HeadlessVibration>(true));
    s.ProvideService<Random>(&random);
    GameObject& managers = s.CreateObject("Managers");
    ui = &managers.AddComponent<UIManager>();
    ui->runStartUp = false;
    gm = &managers.AddComponent<GameManager>();
    audioManager = &managers.AddComponent<AudioManager>();
    sfx = &managers.AddComponent<AudioSource>();
    audioManager->audioSourceSFX = sfx;
    stage = &s.CreateObject("Stage");
  }

  Scene& scene() { return *world.scene; }
  double gameTime() { return scene().time().gameTime; }
  double realTime() { return scene().time().realTime; }

  // Builds a template of the game under the stage (or under parent) at a position.
  GameObject* Spawn(const std::string& path, Vec2 at, GameObject* parent = nullptr) {
    std::string error;
    GameObject* o = templates.Instantiate(path, scene(), parent ? parent : stage, &error);
    EXPECT_NE(o, nullptr) << error;
    if (o != nullptr) o->transform().SetPosition(at);
    return o;
  }
  // Builds a template given as JSON text under the stage.
  GameObject* SpawnText(const std::string& path, const std::string& json, Vec2 at = {}) {
    std::string error;
    const Template* t = templates.LoadFromText(path, json, &error);
    EXPECT_NE(t, nullptr) << error;
    if (t == nullptr) return nullptr;
    GameObject* o = templates.Instantiate(*t, scene(), stage, &error);
    EXPECT_NE(o, nullptr) << error;
    if (o != nullptr) o->transform().SetPosition(at);
    return o;
  }
  // A stand-in for the character: a dynamic box tagged "Player" that floats where it is put.
  GameObject& Character(Vec2 at, Vec2 size = {0.3f, 0.3f}) {
    GameObject& c = scene().CreateObject("Character");
    c.SetTag("Player");
    c.transform().SetPosition(at);
    auto& rb = c.AddComponent<Rigidbody2D>();
    rb.gravityScale = 0.0f;
    auto& box = c.AddComponent<BoxCollider2D>();
    box.size = size;
    return c;
  }

  // A run under way, as the game controller reports it to the hazards.
  void StartRun() {
    gm->isGameStarted = true;
    gm->isGameEnded = false;
  }
  // What the pause screen does to the game.
  void SetPaused(bool paused) {
    scene().time().timeScale = paused ? 0.0f : 1.0f;
    ui->isGamePaused = paused;
  }

  void Frames(int n) { world.Frames(n); }
  void RunFor(double seconds) { world.RunFor(seconds); }

  TestWorld world;
  DataFolder data{DataDir()};
  TemplateLibrary templates{data, world.registry};
  Random random;
  AudioSystem* audio = nullptr;
  Vibration* vibration = nullptr;
  UIManager* ui = nullptr;
  GameManager* gm = nullptr;
  AudioManager* audioManager = nullptr;
  AudioSource* sfx = nullptr;
  GameObject* stage = nullptr;
};

}  // namespace upward::test
