#pragma once
// A gun with a laser sight: it aims with the sight shown, fires one straight shot at a fixed aim
// point, keeps the shot out for a while, withdraws it and starts again, all on its own timer of
// running game time.
//
// Warm-up: a stage can be started as if it had been shown, with a run under way, for some seconds
// of game time. Everything else in a stage moves whenever the stage is shown; a turret moves only
// during a run, so SetWarmUp(true) lets it run its cycle as if a run were going on (the pause
// still stops it) until SetWarmUp(false). SetStageWarmUp in hazards/HazardWarmUp.h does this for
// every turret of a stage.
#include <string_view>

#include "hazards/HazardCycle.h"
#include "hazards/HazardState.h"
#include "platform/Component.h"
#include "platform/Random.h"
#include "platform/Ref.h"

namespace upward {

class Animator;
class AudioManager;
class Bullet;
class GameManager;
class GameObject;
class PlayScreens;

class Turret : public Component, public HazardCycle, public HazardState {
 public:
  // The muzzle: the shot starts at its world position.
  Ref<GameObject> barrel;
  // The aim point: the shot flies to its (x, y).
  Ref<GameObject> direction;
  // The laser sight, shown while aiming.
  Ref<GameObject> laserPoint;
  // Aims 0.75 s, then keeps each shot out for a random 0.25 to 1.25 s, instead of 1 s and 1 s.
  bool isIntervalRandom = false;

  // Aim and flight lengths of the fixed mode, and the aim length of the random mode, seconds.
  static constexpr float FIXED_INTERVAL = 1.0f;
  static constexpr float RANDOM_AIM = 0.75f;
  static constexpr float RANDOM_FLIGHT_MIN = 0.25f;
  static constexpr float RANDOM_FLIGHT_MAX = 1.25f;

  void Start() override;
  void Update() override;
  // The turret's shot goes with its stage: a shot still out when the stage is hidden would
  // otherwise hang at the scene root, deadly, into the next climb. The turret is then aiming
  // again, from the start of its aim.
  void OnDisable() override;

  // Runs the cycle as if a run were under way, for a stage's warm-up (see above).
  void SetWarmUp(bool on) { warmUp = on; }

  // Seconds of running game time of one aim and one flight (the longest flight when random).
  float CycleLength() const override {
    return isIntervalRandom ? RANDOM_AIM + RANDOM_FLIGHT_MAX : 2.0f * FIXED_INTERVAL;
  }

  void WriteState(nlohmann::json& into, const StateWriter& write) const override;

  // Read-only views for tests and tools.
  float GetTimer() const { return timer; }
  float GetTemp() const { return temp; }
  bool IsAlreadyShoot() const { return isAlreadyShoot; }
  GameObject* GetBullet() const { return bullet.Get(); }

 private:
  static constexpr std::string_view PROP_PATH = "Prefabs/Property/";

  void Fire();
  void Withdraw();

  GameManager* gameMaster = nullptr;
  PlayScreens* screens_ = nullptr;
  AudioManager* audioMaster = nullptr;
  Ref<GameObject> bullet;
  Ref<Animator> anim;
  Ref<Bullet> bulletProperties;
  float timer = 0.0f;
  float temp = 0.0f;
  bool isAlreadyShoot = false;
  bool warmUp = false;
  // Draws only when the game has not provided its seeded engine (a bare test scene).
  Random fallbackRandom_{0x7475u};
};

}  // namespace upward
