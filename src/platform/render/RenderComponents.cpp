#include "platform/render/RenderComponents.h"

#include "platform/ComponentRegistry.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIComponents.h"

namespace upward {

void RegisterRenderComponents(ComponentRegistry& registry) {
  registry.Register<Camera>("Camera")
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("backgroundColor", &Camera::backgroundColor);

  registry.Register<SpriteRenderer>("SpriteRenderer")
      .Field("sprite", &SpriteRenderer::sprite)
      .Field("color", &SpriteRenderer::color)
      .Field("flipX", &SpriteRenderer::flipX)
      .Field("flipY", &SpriteRenderer::flipY)
      .Field("sortingLayer", &SpriteRenderer::sortingLayer)
      .Field("sortingOrder", &SpriteRenderer::sortingOrder)
      .Field("pixelsPerUnit", &SpriteRenderer::pixelsPerUnit)
      .Field("size", &SpriteRenderer::size)
      .Field("pivot", &SpriteRenderer::pivot)
      .Field("frame", &SpriteRenderer::frame)
      .Field("frames", &SpriteRenderer::frames)
      .Field("sheetColumns", &SpriteRenderer::sheetColumns)
      .Field("sheetRows", &SpriteRenderer::sheetRows)
      .Operation("SetSprite", &SpriteRenderer::SetSprite)
      .Operation("SetFrame", &SpriteRenderer::SetFrame);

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

  RegisterUIComponents(registry);
}

}  // namespace upward
