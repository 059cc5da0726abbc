#pragma once
// A particle burst: when its object becomes active it emits burstCount particles (at most
// maxParticles) at its world position, each with a lifetime, speed and direction drawn from
// ranges by its own seeded random engine; they fall with gravity, and fade and shrink from the
// start to the end values over their life. Simulated on game time, so it stands still while the
// game is paused. Activating an object that is already active does not restart it. Drawn in the
// world, each particle a square of the sprite (or filled) sorted by layer then order.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/render/Drawable.h"

namespace upward {

struct Particle {
  Vec2 position{};  // world units
  Vec2 velocity{};  // world units per second
  float age = 0.0f;
  float lifetime = 1.0f;
  float rotation = 0.0f;  // degrees
};

class ParticleSystem : public Component, public Drawable {
 public:
  // Emitted at each activation (and by Play).
  int burstCount = 20;
  // The most particles alive at once.
  int maxParticles = 100;
  // Seconds each particle lives, drawn from [lifetimeMin, lifetimeMax].
  float lifetimeMin = 0.5f;
  float lifetimeMax = 1.0f;
  // World units per second, drawn from [speedMin, speedMax].
  float speedMin = 1.0f;
  float speedMax = 3.0f;
  // Direction in degrees counter-clockwise from +x, relative to the object's rotation.
  float angleMin = 0.0f;
  float angleMax = 360.0f;
  // Acceleration in world units per second squared.
  Vec2 gravity{0.0f, 0.0f};
  Color startColor;
  Color endColor{1.0f, 1.0f, 1.0f, 0.0f};
  // World size (the side of the square) at birth and at death.
  float startSize = 0.2f;
  float endSize = 0.0f;
  // Sprite drawn for each particle; empty draws a filled square.
  std::string sprite;
  int sortingLayer = 0;
  int sortingOrder = 0;
  // Seed of this system's random engine.
  int seed = 1;
  // Plays when the object becomes active.
  bool playOnEnable = true;

  // Emits a burst now (keeping particles already alive, up to the cap).
  void Play();
  // Removes every particle.
  void Clear();
  // Advances the particles by dt game seconds.
  void Simulate(float dt);

  int particleCount() const { return static_cast<int>(particles_.size()); }
  // True while particles are alive.
  bool isPlaying() const { return !particles_.empty(); }
  const std::vector<Particle>& particles() const { return particles_; }
  // A particle's colour and size at its age.
  Color ColorOf(const Particle& p) const;
  float SizeOf(const Particle& p) const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void AddDrawItems(DrawList& list) override;

 private:
  std::vector<Particle> particles_;
  std::mt19937 random_{1};
};

}  // namespace upward
