#include "platform/ui/UISystem.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/input/Input.h"
#include "platform/render/DrawList.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"

namespace upward {

void UISystem::ComponentEnabled(Component& component) {
  if (auto* canvas = dynamic_cast<Canvas*>(&component)) canvases_.Add(component, *canvas);
  if (auto* button = dynamic_cast<Button*>(&component)) buttons_.Add(component, *button);
  if (auto* scroll = dynamic_cast<ScrollRect*>(&component)) scrollRects_.Add(component, *scroll);
}

void UISystem::ComponentDisabled(Component& component) {
  canvases_.Remove(component);
  buttons_.Remove(component);
  scrollRects_.Remove(component);
}

void UISystem::LayoutInto(int screenWidth, int screenHeight, std::vector<UIElement>& out) {
  out.clear();
  const Viewport vp = FitAspect(screenWidth, screenHeight);
  for (Canvas* canvas : RootCanvases(canvases_)) {
    canvas->SetScreen(vp, screenHeight);
    LayoutCanvas(*canvas, out);
  }
}

const std::vector<UIElement>& UISystem::Layout(Scene& /*scene*/, int w, int h) {
  LayoutInto(w, h, elements_);
  return elements_;
}

GameObject* UISystem::Raycast(Vec2 pointer) const {
  for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
    GameObject* o = it->object;
    if (o == nullptr || !o->activeInHierarchy()) continue;
    bool takes = false;
    if (const Image* img = o->GetComponent<Image>();
        img != nullptr && img->enabled() && img->raycastTarget)
      takes = true;
    if (const Text* txt = o->GetComponent<Text>();
        txt != nullptr && txt->enabled() && txt->raycastTarget)
      takes = true;
    if (!takes) continue;
    const Vec2 p = it->canvas->ScreenToCanvas(pointer);
    if (!it->rect.Contains(p)) continue;
    if (it->clipped && !it->clip.Contains(p)) continue;
    return o;
  }
  return nullptr;
}

Button* UISystem::ClickHandler(GameObject* hit) {
  for (GameObject* o = hit; o != nullptr; o = o->parentObject())
    if (Button* b = o->GetComponent<Button>(); b != nullptr && b->isActiveAndEnabled()) return b;
  return nullptr;
}

ScrollRect* UISystem::DragHandler(GameObject* hit) {
  for (GameObject* o = hit; o != nullptr; o = o->parentObject())
    if (ScrollRect* s = o->GetComponent<ScrollRect>(); s != nullptr && s->isActiveAndEnabled())
      return s;
  return nullptr;
}

void UISystem::BeginFrame(Scene& scene) {
  Input* input = scene.GetSystem<Input>();
  if (input == nullptr) return;
  Layout(scene, input->screenWidth(), input->screenHeight());
  const Vec2 pos = input->pointerPosition();

  if (input->GetPointerDown()) {
    if (Button* old = pressButton_.Get()) old->SetPressed(false);
    GameObject* hit = Raycast(pos);
    Button* button = ClickHandler(hit);
    pressButton_ = button;
    dragTarget_ = DragHandler(hit);
    if (button != nullptr) button->SetPressed(true);
    pressActive_ = true;
    dragging_ = false;
    eligibleForClick_ = true;
    pressPosition_ = pos;
    lastPosition_ = pos;
  }
  if (!pressActive_) return;

  PointerEventData e{pos, pressPosition_, pos - lastPosition_};
  const bool moved = pos.x != lastPosition_.x || pos.y != lastPosition_.y;
  ScrollRect* drag = dragTarget_.Get();
  if (drag != nullptr && moved) {
    if (!dragging_ && (pos - pressPosition_).Length() >= dragThreshold) {
      drag->OnBeginDrag(e);
      dragging_ = true;
      // Dragging takes the press away from the button under it.
      if (Button* b = pressButton_.Get(); b != nullptr && &b->gameObject() != &drag->gameObject()) {
        b->SetPressed(false);
        pressButton_ = nullptr;
        eligibleForClick_ = false;
      }
    }
    if (dragging_) drag->OnDrag(e);
  }
  lastPosition_ = pos;

  // A pointer that is no longer down without an up event (a lost touch) ends the press too.
  if (input->GetPointerUp() || (!input->GetPointerHeld() && !input->GetPointerDown())) {
    Button* button = pressButton_.Get();
    if (button != nullptr) {
      button->SetPressed(false);
      if (eligibleForClick_ && ClickHandler(Raycast(pos)) == button) button->Click();
    }
    if (dragging_ && drag != nullptr) drag->OnEndDrag(e);
    pressActive_ = false;
    dragging_ = false;
    pressButton_ = nullptr;
    dragTarget_ = nullptr;
  }
}

void UISystem::Animate(Scene& scene, float /*dt*/) {
  const float realDt = scene.time().unscaledDeltaTime;
  scrollRects_.ForEach([&](ScrollRect& s) { s.LateStep(realDt); });
  buttons_.ForEach([](Button& b) { b.UpdateVisual(); });
}

void UISystem::AddDrawItems(DrawList& list) {
  LayoutInto(list.outputWidth(), list.outputHeight(), drawElements_);
  const SDL_Rect vpClip = list.viewportClip();
  for (const UIElement& e : drawElements_) {
    int clip = 0;
    if (e.clipped) {
      const UIRect s = e.canvas->CanvasToScreen(e.clip);
      SDL_Rect r{RoundPx(s.x), list.outputHeight() - RoundPx(s.y + s.height), RoundPx(s.width),
                 RoundPx(s.height)};
      SDL_Rect inter;
      if (!SDL_IntersectRect(&r, &vpClip, &inter)) inter = {0, 0, 0, 0};
      clip = list.Clip(inter);
    } else {
      clip = list.Clip(vpClip);
    }
    if (Image* img = e.object->GetComponent<Image>(); img != nullptr && img->enabled())
      img->Draw(list, e, clip);
    if (Text* txt = e.object->GetComponent<Text>(); txt != nullptr && txt->enabled())
      txt->Draw(list, e, clip);
  }
}

}  // namespace upward
