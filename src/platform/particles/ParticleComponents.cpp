/*
 * Ties text names to the settings and two actions of one component through member pointers, so
 * that the registry can reach them by name. The whole table is one chained expression that starts
 * from the type's own name.
 */
#include "platform/particles/ParticleComponents.h"

#include "platform/ComponentRegistry.h"
#include "platform/particles/ParticleSystem.h"

namespace upward {

void RegisterParticleComponents(ComponentRegistry& registry) {
  // Each string is written apart from the member it is paired with, so renaming a member leaves
  // its registered name unchanged. Live particles and Simulate stay out of the table.
  registry.Register<ParticleSystem>("ParticleSystem")
      .Field("burstCount", &ParticleSystem::burstCount)
      .Field("maxParticles", &ParticleSystem::maxParticles)
      .Field("lifetimeMin", &ParticleSystem::lifetimeMin)
      .Field("lifetimeMax", &ParticleSystem::lifetimeMax)
      .Field("speedMin", &ParticleSystem::speedMin)
      .Field("speedMax", &ParticleSystem::speedMax)
      .Field("angleMin", &ParticleSystem::angleMin)
      .Field("angleMax", &ParticleSystem::angleMax)
      .Field("gravity", &ParticleSystem::gravity)
      .Field("startColor", &ParticleSystem::startColor)
      .Field("endColor", &ParticleSystem::endColor)
      .Field("startSize", &ParticleSystem::startSize)
      .Field("endSize", &ParticleSystem::endSize)
      .Field("sprite", &ParticleSystem::sprite)
      .Field("sortingLayer", &ParticleSystem::sortingLayer)
      .Field("sortingOrder", &ParticleSystem::sortingOrder)
      .Field("seed", &ParticleSystem::seed)
      .Field("playOnEnable", &ParticleSystem::playOnEnable)
      .Operation("Play", &ParticleSystem::Play)
      .Operation("Clear", &ParticleSystem::Clear);
}

}  // namespace upward
