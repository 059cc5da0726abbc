/*
 * Runs the interface from two element lists: elements_, rebuilt at the start of each frame for hit
 * tests and focus, and drawElements_, rebuilt for the output when drawing. BeginFrame lays out
 * first, because Raycast, Pressable and all the focus code read elements_ and the rectangles the
 * layout left on the rect transforms. A press is a small state machine held in members from
 * pointer down to release. The focus is not one stored pointer: it is looked up on demand in
 * focusHistory_, so it changes as buttons become covered or reachable.
 */
#include "platform/ui/UISystem.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/input/Input.h"
#include "platform/render/DrawList.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"

namespace upward {

void UISystem::ComponentEnabled(Component& component) {
  if (auto* canvas = dynamic_cast<Canvas*>(&component)) canvases_.Add(component, *canvas);
  if (auto* button = dynamic_cast<Button*>(&component)) buttons_.Add(component, *button);
  if (auto* scroll = dynamic_cast<ScrollRect*>(&component)) scrollRects_.Add(component, *scroll);
}

// No cast is needed to remove: each list is asked to drop the component, whatever its type.
void UISystem::ComponentDisabled(Component& component) {
  canvases_.Remove(component);
  buttons_.Remove(component);
  scrollRects_.Remove(component);
}

// Besides filling out, this sets the screen shape on each root canvas and the laid-out rectangles
// on the rect transforms. Those are shared by both element lists, so they follow whichever layout
// ran last.
void UISystem::LayoutInto(const Scene& scene, int screenWidth, int screenHeight,
                          std::vector<UIElement>& out) {
  out.clear();
  const SafeArea* insets = scene.Service<SafeArea>();
  const ScreenShape shape = ShapeScreen(screenWidth, screenHeight, insets ? *insets : SafeArea{});
  for (Canvas* canvas : RootCanvases(canvases_)) {
    canvas->SetScreen(shape);
    LayoutCanvas(*canvas, out);
  }
}

const std::vector<UIElement>& UISystem::Layout(Scene& scene, int w, int h) {
  LayoutInto(scene, w, h, elements_);
  return elements_;
}

GameObject* UISystem::Raycast(Vec2 pointer) const {
  for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
    GameObject* o = it->object;
    // An object may have been switched off since the layout that listed it.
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

// The walk starts at the hit itself, so a label inside a button leads to that button. Disabled
// buttons are passed over in favour of one further up.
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

namespace {
// The centre of a button in screen pixels, from its last layout.
bool ScreenRectOf(const Button& b, UIRect& out) {
  const RectTransform* rt = b.gameObject().GetComponent<RectTransform>();
  if (rt == nullptr || rt->laidOutScreenRect.width <= 0 || rt->laidOutScreenRect.height <= 0)
    return false;
  out = rt->laidOutScreenRect;
  return true;
}
}  // namespace

// The ray goes through the centre of the button, so a button whose centre is covered or clipped
// away does not count, even if its edges can still be pressed.
bool UISystem::Pressable(Button& b) const {
  UIRect r;
  if (!b.IsInteractable() || !ScreenRectOf(b, r)) return false;
  return ClickHandler(Raycast(r.center())) == &b;
}

std::vector<Button*> UISystem::PressableButtons() const {
  std::vector<Button*> out;
  for (const UIElement& e : elements_) {
    if (e.object == nullptr) continue;
    Button* b = e.object->GetComponent<Button>();
    if (b != nullptr && std::find(out.begin(), out.end(), b) == out.end() && Pressable(*b))
      out.push_back(b);
  }
  return out;
}

// Any change of focus drops a pending offer, so a later layout cannot move the focus away from
// this choice.
void UISystem::SetFocus(Button* button) {
  offerFrom_ = nullptr;
  offer_.clear();
  if (button == nullptr) {
    focusHistory_.clear();
    return;
  }
  // Takes out the button's old entry and dead references before adding it last: A, B, C with A
  // chosen again becomes B, C, A. So a button appears once, and the cut below drops the oldest
  // choices.
  std::erase_if(focusHistory_, [&](const Ref<Button>& r) { return r.Get() == button || !r; });
  focusHistory_.emplace_back(button);
  constexpr size_t KEPT = 8;
  if (focusHistory_.size() > KEPT)
    focusHistory_.erase(focusHistory_.begin(),
                        focusHistory_.begin() + static_cast<long>(focusHistory_.size() - KEPT));
}

Button* UISystem::focus() const {
  for (auto it = focusHistory_.rbegin(); it != focusHistory_.rend(); ++it)
    if (Button* b = it->Get(); b != nullptr && Pressable(*b)) return b;
  return nullptr;
}

// With y up, the highest centre wins; centres within one pixel of each other count as one row,
// where the left one wins. Of (300, 500) and (100, 499.5) the second is taken.
Button* UISystem::TopmostPressable() const {
  Button* first = nullptr;
  UIRect best;
  for (Button* b : PressableButtons()) {
    UIRect r;
    if (!ScreenRectOf(*b, r)) continue;
    if (first == nullptr || r.center().y > best.center().y + 1.0f ||
        (std::abs(r.center().y - best.center().y) <= 1.0f && r.center().x < best.center().x)) {
      first = b;
      best = r;
    }
  }
  return first;
}

void UISystem::OfferFocus(const Component* from, const std::vector<Ref<Button>>& buttons) {
  offerFrom_ = from;
  offer_ = buttons;
}

// Only the component whose offer is pending can clear it, so one that closes late leaves a newer
// offer from another alone.
void UISystem::WithdrawFocusOffer(const Component* from) {
  if (offerFrom_ != from) return;
  offerFrom_ = nullptr;
  offer_.clear();
}

// Needs a fresh layout, since Pressable tests against it. If no offered button can be pressed, the
// offer stays for the next frame.
void UISystem::TakeOffer() {
  if (offerFrom_ == nullptr) return;
  for (const Ref<Button>& r : offer_)
    if (Button* b = r.Get(); b != nullptr && Pressable(*b)) {
      // SetFocus clears offer_, the list this loop is walking, so the return must follow at once.
      SetFocus(b);
      return;
    }
}

bool UISystem::FocusScreenRect(UIRect& out) const {
  Button* b = focus();
  return menuNavigation && focusVisible_ && b != nullptr && Pressable(*b) && ScreenRectOf(*b, out);
}

void UISystem::Navigate(Vec2 d) {
  const std::vector<Button*> buttons = PressableButtons();
  if (buttons.empty()) return;
  Button* from = focus();
  UIRect fromRect;
  if (from == nullptr || !ScreenRectOf(*from, fromRect)) {
    // No focus a press can reach: the first key shows it on the topmost, then leftmost, button.
    SetFocus(TopmostPressable());
    return;
  }
  // The nearest button whose centre lies that way, distance across the direction counting
  // double, so a button straight ahead wins over a nearer one off to the side.
  const Vec2 c = fromRect.center();
  Button* next = nullptr;
  float bestScore = 0;
  for (Button* b : buttons) {
    UIRect r;
    if (b == from || !ScreenRectOf(*b, r)) continue;
    const Vec2 v = r.center() - c;
    const float along = v.x * d.x + v.y * d.y;
    // Leaves out buttons behind or level with the focused one. A zero direction gives 0 for every
    // button and so moves nothing once there is a focus.
    if (along <= 1.0f) continue;
    const float across = std::abs(v.x * d.y - v.y * d.x);
    // Going right, a button 100 straight ahead scores 100, while one 60 ahead and 40 to the side
    // scores 60 + 2 * 40 = 140 and loses.
    const float score = along + 2.0f * across;
    if (next == nullptr || score < bestScore) {
      next = b;
      bestScore = score;
    }
  }
  if (next != nullptr) SetFocus(next);
}

void UISystem::BeginFrame(Scene& scene) {
  Input* input = scene.GetSystem<Input>();
  if (input == nullptr) return;
  Layout(scene, input->screenWidth(), input->screenHeight());
  TakeOffer();
  const Vec2 pos = input->pointerPosition();

  // Any key or gamepad press, in a menu or in play (Back too: Escape, a gamepad's B), says the
  // player steers by keys.
  const Vec2 nav = input->GetNavigateDown();
  if (input->GetBackDown() || input->GetSubmitDown() || nav.x != 0.0f || nav.y != 0.0f)
    focusVisible_ = true;
  if (menuNavigation) {
    if (nav.x != 0.0f || nav.y != 0.0f) Navigate(nav);
    if (input->GetSubmitDown()) {
      if (Button* b = focus()) {
        b->Click();
      } else {
        // With no focus, the zero direction makes Navigate choose the topmost button: the first
        // submit only places the focus and clicks nothing.
        Navigate({});
      }
    }
  }

  // A new press replaces one still in progress, so the old button is released first. If the
  // pointer also goes up in this frame, the code below ends the press at once and can still click.
  if (input->GetPointerDown()) {
    focusVisible_ = false;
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

  // Built before lastPosition_ is updated, so the third value is the movement since the previous
  // frame; it is zero in the frame of the press.
  PointerEventData e{pos, pressPosition_, pos - lastPosition_};
  const bool moved = pos.x != lastPosition_.x || pos.y != lastPosition_.y;
  ScrollRect* drag = dragTarget_.Get();
  if (drag != nullptr && moved) {
    // Measured from the press, not from the last frame, so slow movement adds up. With the default
    // threshold of 10, a move of (6, 8) has length 10 and begins the drag.
    if (!dragging_ && (pos - pressPosition_).Length() >= dragThreshold) {
      drag->OnBeginDrag(e);
      dragging_ = true;
      // Dragging takes the press away from the button under it.
      if (Button* b = pressButton_.Get(); b != nullptr && &b->gameObject() != &drag->gameObject()) {
        // A button on the scroll view's own object keeps its press; any other loses it and cannot
        // be clicked by this release.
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
      // The release must land on the button that took the press, tested against this frame's
      // layout; sliding off cancels the click.
      if (eligibleForClick_ && ClickHandler(Raycast(pos)) == button) button->Click();
    }
    if (dragging_ && drag != nullptr) drag->OnEndDrag(e);
    pressActive_ = false;
    dragging_ = false;
    pressButton_ = nullptr;
    dragTarget_ = nullptr;
  }
}

// Uses the unscaled time instead of the step passed in, so scroll views do not follow the game's
// time scale.
void UISystem::Animate(Scene& scene, float /*dt*/) {
  const float realDt = scene.time().unscaledDeltaTime;
  scrollRects_.ForEach([&](ScrollRect& s) { s.LateStep(realDt); });
  buttons_.ForEach([](Button& b) { b.UpdateVisual(); });
}

void UISystem::AddDrawItems(DrawList& list) {
  LayoutInto(list.scene(), list.outputWidth(), list.outputHeight(), drawElements_);
  const SDL_Rect vpClip = list.viewportClip();
  for (const UIElement& e : drawElements_) {
    int clip = 0;
    if (e.clipped) {
      // Screen rectangles have y up and SDL's have y down, so the top edge is flipped: in an
      // output 1000 high, y 100 and height 200 give a top of 1000 - 300 = 700.
      const UIRect s = e.canvas->CanvasToScreen(e.clip);
      SDL_Rect r{RoundPx(s.x), list.outputHeight() - RoundPx(s.y + s.height), RoundPx(s.width),
                 RoundPx(s.height)};
      SDL_Rect inter;
      // A mask wholly outside the viewport gives an empty clip, not the unclipped viewport.
      if (!SDL_IntersectRect(&r, &vpClip, &inter)) inter = {0, 0, 0, 0};
      clip = list.Clip(inter);
    } else {
      clip = list.Clip(vpClip);
    }
    // Image before text, so an object's label lies over its own picture.
    if (Image* img = e.object->GetComponent<Image>(); img != nullptr && img->enabled())
      img->Draw(list, e, clip);
    if (RawImage* raw = e.object->GetComponent<RawImage>(); raw != nullptr && raw->enabled())
      raw->Draw(list, e, clip);
    if (Text* txt = e.object->GetComponent<Text>(); txt != nullptr && txt->enabled())
      txt->Draw(list, e, clip);
  }
  AddFocusRing(list);
}

void UISystem::AddFocusRing(DrawList& list) const {
  UIRect r;
  if (!FocusScreenRect(r)) return;
  // A ring just outside the button, thick enough to see from a sofa.
  const int outW = list.outputWidth();
  const int outH = list.outputHeight();
  // One 180th of the shorter side, but at least 3 pixels: 1080 gives 6, while 360 would give 2 and
  // is raised to 3.
  const float t = std::max(3.0f, static_cast<float>(std::min(outW, outH)) / 180.0f);
  const float top = static_cast<float>(outH) - r.yMax();
  // The top and bottom bars take in the corners and the side bars span only the button's height,
  // so no corner is painted twice.
  const SDL_FRect sides[4] = {{r.x - t, top - t, r.width + 2 * t, t},
                              {r.x - t, top + r.height, r.width + 2 * t, t},
                              {r.x - t, top, t, r.height},
                              {r.x + r.width, top, t, r.height}};
  for (const SDL_FRect& side : sides) {
    DrawItem item;
    item.dst = side;
    item.color = {255, 255, 255, 235};
    item.clip = 0;
    list.AddScreen(item);
  }
}

}  // namespace upward
