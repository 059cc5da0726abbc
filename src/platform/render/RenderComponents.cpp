/*
 * Makes Camera and SpriteRenderer known to the registry by pairing text names with pointers to
 * their members. The names are plain strings apart from the C++ identifiers, so renaming a member
 * leaves its registered name as it was.
 */
#include "platform/render/RenderComponents.h"

#include "platform/ComponentRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"

namespace upward {

void RegisterRenderComponents(ComponentRegistry& registry) {
  // The play area is registered as two separate corners; until max is above min on both axes,
  // ViewFor falls back to orthographicSize.
  registry.Register<Camera>("Camera")
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("playAreaMin", &Camera::playAreaMin)
      .Field("playAreaMax", &Camera::playAreaMax)
      .Field("clearTop", &Camera::clearTop)
      .Field("clearBottom", &Camera::clearBottom);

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
}

}  // namespace upward
