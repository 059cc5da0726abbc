#pragma once
// The layout pass: walks each canvas in hierarchy order, giving every rect transform its
// rectangle, and lists the drawable and clickable elements in draw order.
#include <vector>

#include "platform/ComponentList.h"
#include "platform/Math.h"
#include "platform/ui/UIRect.h"

namespace upward {

class Canvas;
class Component;
class GameObject;
class RectTransform;

// How a space maps into canvas units: p → offset + p × scale.
struct UIFrame {
  Vec2 offset{};
  Vec2 scale{1.0f, 1.0f};
  // The part of the scale that wide placements give (RectTransform::wideScale): labels are drawn
  // that much smaller too. Other scales (an animation's) squash or grow the rectangle alone.
  float textScale = 1.0f;
  Vec2 Apply(Vec2 p) const { return {offset.x + p.x * scale.x, offset.y + p.y * scale.y}; }
  UIRect Apply(const UIRect& r) const {
    const Vec2 a = Apply(r.min());
    return {a.x, a.y, r.width * scale.x, r.height * scale.y};
  }
};

// Steps from a parent's rectangle and frame to an element's: rect becomes the element's local
// rectangle and frame the mapping of its children's space (its scale about the pivot applied).
// The canvas gives the screen's rectangle to an element that fills the screen.
void AdvanceFrame(const RectTransform& rt, UIRect& rect, UIFrame& frame,
                  const Canvas* canvas = nullptr);

// One element in draw order, with the clip rectangle (canvas units) that masks above it set.
struct UIElement {
  GameObject* object = nullptr;
  Canvas* canvas = nullptr;
  UIRect rect;  // canvas units
  bool clipped = false;
  UIRect clip;  // canvas units
  // How much smaller than the canvas's scale its labels are drawn (UIFrame::textScale).
  float textScale = 1.0f;
};

// The root canvases among the live ones (those not under another canvas), by sorting order.
std::vector<Canvas*> RootCanvases(ComponentList<Canvas>& canvases);

// Lays out every active element of the canvas and appends them to out in draw order.
void LayoutCanvas(Canvas& canvas, std::vector<UIElement>& out);

}  // namespace upward
