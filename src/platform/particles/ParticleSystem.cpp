/*
 * Runs a burst of short-lived squares held in one vector: Play appends to it, Simulate moves and
 * expires its entries, and AddDrawItems turns the survivors into draw items. Colour and size are
 * not stored but worked out from age over lifetime whenever asked. Awake has to seed the engine
 * before the first Play for the configured seed to shape that burst.
 */
#include "platform/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/DrawList.h"
#include "platform/render/SpriteCache.h"

namespace upward {

namespace {

// Equal or reversed bounds give a without drawing a number, so fixing one range shifts the values
// later draws get from the same seed.
float Range(std::mt19937& rng, float a, float b) {
  if (!(b > a)) return a;
  return std::uniform_real_distribution<float>(a, b)(rng);
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

void ParticleSystem::Awake() { random_.seed(static_cast<std::uint32_t>(seed)); }

void ParticleSystem::OnEnable() {
  if (playOnEnable) Play();
}

void ParticleSystem::OnDisable() { Clear(); }

void ParticleSystem::Update() { Simulate(scene().time().deltaTime); }

void ParticleSystem::Play() {
  const int cap = std::max(0, maxParticles);
  const Vec2 origin = transform().position();
  const float baseAngle = transform().rotation();
  // Particles already alive count towards the cap: with 90 alive, a cap of 100 and a burst of 20,
  // only 10 are added.
  for (int i = 0; i < burstCount && static_cast<int>(particles_.size()) < cap; ++i) {
    Particle p;
    p.position = origin;
    const float angle = (baseAngle + Range(random_, angleMin, angleMax)) * DEG_TO_RAD;
    const float speed = Range(random_, speedMin, speedMax);
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    // The floor keeps the later division by lifetime away from zero.
    p.lifetime = std::max(0.001f, Range(random_, lifetimeMin, lifetimeMax));
    particles_.push_back(p);
  }
}

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Simulate(float dt) {
  if (dt <= 0.0f) return;
  for (Particle& p : particles_) {
    p.age += dt;
    // Velocity changes first, so the move already uses it: from rest, gravity -10 and dt 0.1 give
    // velocity -1 and a move of -0.1.
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.lifetime; }),
                   particles_.end());
}

Color ParticleSystem::ColorOf(const Particle& p) const {
  const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  return {Lerp(startColor.r, endColor.r, t), Lerp(startColor.g, endColor.g, t),
          Lerp(startColor.b, endColor.b, t), Lerp(startColor.a, endColor.a, t)};
}

float ParticleSystem::SizeOf(const Particle& p) const {
  const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  return std::max(0.0f, Lerp(startSize, endSize, t));
}

void ParticleSystem::AddDrawItems(DrawList& list) {
  if (particles_.empty()) return;
  const CameraView& view = list.view();
  const float ppu = view.pixelsPerUnit;
  SpriteTexture tex;
  if (!sprite.empty()) {
    // One texture serves all particles, requested at the larger end size: 0.2 at 100 pixels per
    // unit asks for 20.
    const int px = std::max(1, RoundPx(std::max(startSize, endSize) * ppu));
    tex = list.sprites().Get(sprite, px, px, true);
  }
  for (const Particle& p : particles_) {
    const float size = SizeOf(p);
    if (size <= 0.0f) continue;
    const Vec2 half{size * 0.5f, size * 0.5f};
    if (!view.Overlaps(p.position - half, p.position + half)) continue;
    const Vec2 sc = view.WorldToScreen(p.position);
    DrawItem item;
    item.texture = tex.texture;
    item.dst = {sc.x - size * ppu * 0.5f, sc.y - size * ppu * 0.5f, size * ppu, size * ppu};
    item.color = ToSdlColor(ColorOf(p));
    item.layer = sortingLayer;
    item.order = sortingOrder;
    list.AddWorld(item);
    ++list.stats().particlesDrawn;
  }
}

}  // namespace upward
