/*
 * Turns a canvas's object tree into a flat list of elements with their rectangles in canvas units.
 * RootCanvases picks and orders the canvases, and LayoutCanvas starts Walk at one of them. Walk
 * goes depth first, stepping the rectangle and frame through AdvanceFrame and appending a parent
 * before its children. Rectangle, frame and clip are passed by value, so what one child changes
 * does not reach its siblings.
 */
#include "platform/ui/UILayout.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"

namespace upward {

void AdvanceFrame(const RectTransform& rt, UIRect& rect, UIFrame& frame, const Canvas* canvas) {
  const bool wide = canvas != nullptr && canvas->wide();
  UIRect local = rt.LocalRect(rect, wide);
  if (rt.fillScreen && canvas != nullptr && frame.scale.x != 0.0f && frame.scale.y != 0.0f) {
    // The screen in canvas units, brought back into the parent's space.
    const UIRect screen = canvas->screenRect();
    // Undoes frame.Apply: with offset 100 and scale 0.5, a screen x of -50 becomes (-50 - 100) /
    // 0.5 = -300, which Apply maps back to -50. The zero tests above keep the division defined.
    local = {(screen.x - frame.offset.x) / frame.scale.x,
             (screen.y - frame.offset.y) / frame.scale.y, screen.width / frame.scale.x,
             screen.height / frame.scale.y};
  } else if (rt.fillScreenWidth && canvas != nullptr && frame.scale.x != 0.0f) {
    const UIRect screen = canvas->screenRect();
    local.x = (screen.x - frame.offset.x) / frame.scale.x;
    local.width = screen.width / frame.scale.x;
  }
  const RectTransform::Placement at = rt.PlacementFor(wide);
  const Vec2 s = rt.transform().localScale() * at.scale;
  if (s.x != 1.0f || s.y != 1.0f) {
    // From an identity frame, x 100, width 200, pivot 0.5 and scale 0.5 give a pivot at 200 and an
    // offset of 100, so the edges 100 and 300 map to 150 and 250. The offset needs the parent's
    // scale, so it is worked out before frame.scale changes.
    const Vec2 pivot{local.x + local.width * at.pivot.x, local.y + local.height * at.pivot.y};
    // Children live in the unscaled rectangle; the scale about the pivot maps them out.
    const Vec2 offset = frame.Apply(Vec2{pivot.x * (1.0f - s.x), pivot.y * (1.0f - s.y)});
    frame.offset = offset;
    frame.scale = {frame.scale.x * s.x, frame.scale.y * s.y};
    frame.textScale *= at.scale;
  }
  rect = local;
}

std::vector<Canvas*> RootCanvases(ComponentList<Canvas>& canvases) {
  std::vector<Canvas*> roots;
  canvases.ForEach([&](Canvas& c) {
    bool nested = false;
    for (GameObject* o = c.gameObject().parentObject(); o != nullptr && !nested;
         o = o->parentObject())
      nested = o->GetComponent<Canvas>() != nullptr;
    if (!nested) roots.push_back(&c);
  });
  // Stable, so canvases with equal sortingOrder keep the order of the live list.
  std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
    return a->sortingOrder < b->sortingOrder;
  });
  return roots;
}

namespace {

void Walk(GameObject& object, Canvas& canvas, UIRect parentRect, UIFrame frame, bool clipped,
          UIRect clip, std::vector<UIElement>& out) {
  UIRect rect = parentRect;
  // The canvas's own object keeps canvas.rect() and the identity frame; only objects below it are
  // placed by their rect transform.
  if (RectTransform* rt = object.GetComponent<RectTransform>();
      rt != nullptr && &object != &canvas.gameObject()) {
    AdvanceFrame(*rt, rect, frame, &canvas);
  }
  const UIRect canvasRect = frame.Apply(rect);
  if (RectTransform* rt = object.GetComponent<RectTransform>()) {
    rt->laidOutRect = canvasRect;
    rt->laidOutScreenRect = canvas.CanvasToScreen(canvasRect);
  }
  out.push_back({&object, &canvas, canvasRect, clipped, clip, frame.textScale});
  // The element is already listed, so a mask clips its descendants and not itself; nested masks
  // narrow the clip to their overlap.
  if (RectMask2D* mask = object.GetComponent<RectMask2D>(); mask != nullptr && mask->enabled()) {
    clip = clipped ? clip.Intersect(canvasRect) : canvasRect;
    clipped = true;
  }
  for (Transform* child : object.transform().children()) {
    GameObject& c = child->gameObject();
    if (c.activeInHierarchy()) Walk(c, canvas, rect, frame, clipped, clip, out);
  }
}

}  // namespace

void LayoutCanvas(Canvas& canvas, std::vector<UIElement>& out) {
  if (!canvas.gameObject().activeInHierarchy()) return;
  Walk(canvas.gameObject(), canvas, canvas.rect(), UIFrame{}, false, UIRect{}, out);
}

}  // namespace upward
