#pragma once
// The layout of one interface element inside its parent's rectangle: anchors (fractions of the
// parent), a pivot (fraction of itself), a position of the pivot relative to the anchors and a
// size relative to the anchors' span. The object's local scale scales the rectangle about its
// pivot, children included. Sibling order is draw order.
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/ui/UIRect.h"

namespace upward {

class Canvas;

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  // The pivot's offset from the anchor reference point, in canvas units.
  Vec2 anchoredPosition{};
  // The size minus the anchors' span, in canvas units (the size itself when the anchors meet).
  Vec2 sizeDelta{100.0f, 100.0f};
  // Covers the whole screen whatever the fields above say: backgrounds, dims and fades reach
  // over the insets and the sides of a wide screen, which the canvas itself keeps out of.
  bool fillScreen = false;
  // Reaches from the screen's left edge to its right whatever the fields say, keeping its height
  // and place: scrims across the top or bottom of a wide screen.
  bool fillScreenWidth = false;

  // Where the element goes instead when its canvas is laid out across a landscape screen
  // (Canvas::wide), if it has a place of its own there: the fields above for that layout, and a
  // scale of the rectangle about its pivot, children included (a card that would not fit the
  // screen's height). Code that moves an element (a scroll view's content) moves the fields above,
  // so such an element takes no wide place.
  struct Placement {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 sizeDelta{100.0f, 100.0f};
    float scale = 1.0f;
  };
  bool hasWide = false;
  Vec2 wideAnchorMin{0.5f, 0.5f};
  Vec2 wideAnchorMax{0.5f, 0.5f};
  Vec2 widePivot{0.5f, 0.5f};
  Vec2 widePosition{};
  Vec2 wideSize{100.0f, 100.0f};
  float wideScale = 1.0f;

  // The placement in use on a canvas laid out as given.
  Placement PlacementFor(bool wideCanvas) const {
    if (wideCanvas && hasWide)
      return {wideAnchorMin, wideAnchorMax, widePivot, widePosition, wideSize, wideScale};
    return {anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta, 1.0f};
  }

  // The rectangle in the parent's space for a given parent rectangle (before any scale), on a
  // portrait canvas or a wide one.
  UIRect LocalRect(const UIRect& parentRect, bool wideCanvas = false) const;

  // The rectangle in canvas units, scales of the chain applied; computed now from the fields.
  UIRect rect() const;
  // The same in screen pixels from the bottom-left (the pointer's space).
  UIRect screenRect() const;
  // How much the parents' scales shrink or grow this element's own units (its anchored position)
  // on the canvas: 1 unless a parent is scaled.
  Vec2 ParentScale() const;
  // The canvas this element belongs to (the topmost one above it), or null.
  Canvas* canvas() const;
  // The rectangle's size in canvas units, before scale.
  Vec2 size() const;
  // Sets sizeDelta so that the size becomes s with the current (portrait) anchors.
  void SetSize(Vec2 s);

  // Filled by the layout pass: the rectangle in canvas units and in screen pixels.
  UIRect laidOutRect;
  UIRect laidOutScreenRect;

 private:
  // The parent's rectangle and how the parent's space maps to canvas space.
  bool ParentSpace(UIRect& parentRect, Vec2& offset, Vec2& scale, Canvas*& canvas) const;
};

}  // namespace upward
