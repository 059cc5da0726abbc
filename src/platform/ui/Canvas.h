#pragma once
// The root of a user interface: lays its rect transforms out in a reference resolution that
// scales with the screen. The canvas covers the screen's portrait column (its safe area, at most
// of the portrait aspect wide), so the interface keeps its composition and stays out of a phone's
// insets in any window; elements that fill the screen reach past it to the screen's edges.
//
// Scale: with s_w = viewport width / reference width and s_h = viewport height / reference
// height, the scale factor is 2^lerp(log2 s_w, log2 s_h, matchWidthOrHeight): 0 follows the
// width, 1 the height, between them a geometric blend. The canvas is then viewport / scale
// canvas units wide and high.
//
// On a landscape screen (ScreenShape::wide) the canvas covers the whole safe area instead, scaled
// to be WIDE_LAYOUT_HEIGHT units high, and elements that have a place of their own for it take
// that place (RectTransform's wide placement).
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/render/Viewport.h"
#include "platform/ui/UIRect.h"

namespace upward {

class Canvas : public Component {
 public:
  // The screen size the interface is designed for, in canvas units.
  Vec2 referenceResolution{1080.0f, 1920.0f};
  // 0: scale with the width, 1: with the height, between: a blend of the two.
  float matchWidthOrHeight = 0.5f;
  // Canvases are drawn by ascending order, above the world; ties keep hierarchy order.
  int sortingOrder = 0;

  // Places the canvas on a screen: its viewport (top-left pixels) inside a screen this high.
  void SetScreen(const Viewport& viewport, int screenHeight);
  // Places the canvas in the portrait column of a screen of this shape, or across its safe area
  // when the screen is a landscape one.
  void SetScreen(const ScreenShape& shape);
  // Laid out across a landscape screen's safe area.
  bool wide() const { return wide_; }
  // The portrait column the world is framed in, in canvas units, and screen pixels per reference
  // unit in it: the canvas itself and its scale, but for a wide canvas.
  UIRect columnRect() const { return columnRect_; }
  float columnScale() const { return columnScale_; }

  // Screen pixels per canvas unit.
  float scaleFactor() const { return scale_; }
  // The canvas's own rectangle in canvas units (origin bottom-left).
  UIRect rect() const { return {0.0f, 0.0f, size_.x, size_.y}; }
  // The whole screen in canvas units (it reaches past rect() on a wide screen or over insets).
  UIRect screenRect() const { return screenRect_; }
  // A canvas-unit point in screen pixels from the bottom-left, and back.
  Vec2 CanvasToScreen(Vec2 p) const { return {origin_.x + p.x * scale_, origin_.y + p.y * scale_}; }
  Vec2 ScreenToCanvas(Vec2 p) const {
    return {(p.x - origin_.x) / scale_, (p.y - origin_.y) / scale_};
  }
  UIRect CanvasToScreen(const UIRect& r) const;
  int screenHeight() const { return screenHeight_; }
  const Viewport& viewport() const { return viewport_; }

 private:
  float scale_ = 1.0f;
  Vec2 size_{1080.0f, 1920.0f};
  Vec2 origin_{};  // bottom-left of the viewport in pixels from the screen's bottom-left
  Viewport viewport_{0, 0, 1080, 1920};
  UIRect screenRect_{0.0f, 0.0f, 1080.0f, 1920.0f};
  int screenHeight_ = 1920;
  bool wide_ = false;
  UIRect columnRect_{0.0f, 0.0f, 1080.0f, 1920.0f};
  float columnScale_ = 1.0f;
};

}  // namespace upward
