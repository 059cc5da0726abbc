/*
 * Computes an element's rectangle on demand from the current fields. ParentSpace finds the topmost
 * canvas and carries its rectangle down to the direct parent, and the public queries then place
 * this element in the result. With no canvas above, ParentSpace returns false and its callers fall
 * back to values of their own.
 */
#include "platform/ui/RectTransform.h"

#include <vector>

#include "platform/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UILayout.h"

namespace upward {

// For a parent 1000 wide at x = 0, anchors 0 to 1, pivot 0.5 and a sizeDelta of -100, the width is
// 900, ref.x is 500 and the left edge lands at 50.
UIRect RectTransform::LocalRect(const UIRect& p, bool wideCanvas) const {
  const Placement at = PlacementFor(wideCanvas);
  const Vec2 size{p.width * (at.anchorMax.x - at.anchorMin.x) + at.sizeDelta.x,
                  p.height * (at.anchorMax.y - at.anchorMin.y) + at.sizeDelta.y};
  const Vec2 ref{
      p.x + p.width * (at.anchorMin.x + (at.anchorMax.x - at.anchorMin.x) * at.pivot.x),
      p.y + p.height * (at.anchorMin.y + (at.anchorMax.y - at.anchorMin.y) * at.pivot.y)};
  return {ref.x + at.anchoredPosition.x - size.x * at.pivot.x,
          ref.y + at.anchoredPosition.y - size.y * at.pivot.y, size.x, size.y};
}

// Keeps climbing after a hit, so an outer canvas wins over a nested one.
Canvas* RectTransform::canvas() const {
  Canvas* top = nullptr;
  for (GameObject* o = &gameObject(); o != nullptr; o = o->parentObject())
    if (Canvas* c = o->GetComponent<Canvas>()) top = c;
  return top;
}

bool RectTransform::ParentSpace(UIRect& parentRect, Vec2& offset, Vec2& scale,
                                Canvas*& canvas) const {
  // The chain from this element's parent up to the root; the topmost canvas in it is the root
  // of the layout.
  std::vector<GameObject*> chain;
  for (GameObject* o = gameObject().parentObject(); o != nullptr; o = o->parentObject())
    chain.push_back(o);
  int top = -1;
  for (int i = 0; i < static_cast<int>(chain.size()); ++i)
    if (chain[static_cast<size_t>(i)]->GetComponent<Canvas>() != nullptr) top = i;
  if (top < 0) return false;
  canvas = chain[static_cast<size_t>(top)]->GetComponent<Canvas>();
  UIFrame frame;
  parentRect = canvas->rect();
  // Runs from just below the root canvas down to the direct parent, since each step needs the
  // rectangle and frame of the one above it.
  for (int i = top - 1; i >= 0; --i)
    if (const RectTransform* rt = chain[static_cast<size_t>(i)]->GetComponent<RectTransform>())
      AdvanceFrame(*rt, parentRect, frame, canvas);
  offset = frame.offset;
  scale = frame.scale;
  return true;
}

UIRect RectTransform::rect() const {
  // The root canvas's own object takes its rectangle from the screen, not from its anchors.
  if (Canvas* own = gameObject().GetComponent<Canvas>(); own != nullptr && canvas() == own)
    return own->rect();
  UIRect parentRect;
  Vec2 offset, scale;
  Canvas* c = nullptr;
  if (!ParentSpace(parentRect, offset, scale, c)) return LocalRect({});
  UIFrame frame{offset, scale};
  UIRect local = parentRect;
  AdvanceFrame(*this, local, frame, c);
  return frame.Apply(local);
}

UIRect RectTransform::screenRect() const {
  Canvas* c = canvas();
  const UIRect r = rect();
  return c != nullptr ? c->CanvasToScreen(r) : r;
}

Vec2 RectTransform::ParentScale() const {
  UIRect parentRect;
  Vec2 offset, scale;
  Canvas* c = nullptr;
  // A zero scale is reported as 1 because ScrollRect divides by this result.
  if (!ParentSpace(parentRect, offset, scale, c) || scale.x == 0.0f || scale.y == 0.0f)
    return {1.0f, 1.0f};
  return scale;
}

Vec2 RectTransform::size() const {
  UIRect parentRect;
  Vec2 offset, scale;
  Canvas* c = nullptr;
  if (!ParentSpace(parentRect, offset, scale, c)) return sizeDelta;
  return LocalRect(parentRect, c != nullptr && c->wide()).size();
}

void RectTransform::SetSize(Vec2 s) {
  UIRect parentRect;
  Vec2 offset, scale;
  Canvas* c = nullptr;
  if (!ParentSpace(parentRect, offset, scale, c)) parentRect = {};
  // Inverts LocalRect's size formula: 900 wanted in a 1000-wide parent with anchors 0 to 1 stores
  // -100.
  sizeDelta = {s.x - parentRect.width * (anchorMax.x - anchorMin.x),
               s.y - parentRect.height * (anchorMax.y - anchorMin.y)};
}

}  // namespace upward
