#include "platform/ui/WorldPin.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/RectTransform.h"

namespace upward {

void WorldPin::OnEnable() {
  const RectTransform* rt = target.Get();
  const RenderSystem* render = scene().GetSystem<RenderSystem>();
  // Before the first framed picture there is no view to place it by: it stays where it is.
  if (rt == nullptr || render == nullptr || !render->hadCamera()) return;
  const UIRect r = rt->screenRect();
  if (r.width <= 0.0f || r.height <= 0.0f) return;
  const Vec2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
  transform().SetPosition(render->cameraView().ScreenToWorld(centre, render->outputHeight()));
}

}  // namespace upward
