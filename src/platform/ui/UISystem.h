#pragma once
// Pointer handling for the interface: each frame, right after input, it lays the canvases out
// and sends the primary pointer to the topmost element under it (reverse draw order; an image
// or label with raycastTarget takes the hit). The hit's nearest enabled button gets the press
// and, on release over it, the click; its nearest scroll view gets the drag once the pointer
// has moved dragThreshold pixels (which cancels the click). After the frame's tasks it moves
// scroll views (inertia, elasticity) and updates button visuals. At draw time it is the
// renderer's screen layer: it lays the canvases out again for the output and hands over each
// element's image and label in draw order. Canvases, buttons and scroll views are found from
// the lists it keeps as they go live.
//
// Without a pointer, a focus stands in for it: arrows or a D-pad move the focus to the nearest
// pressable button that way, and submit (Enter, Space, a gamepad's A) clicks the focused button.
// A button is pressable when it is interactable and is what a press at its centre would reach.
// The focus is always kept, but its ring shows only once a key or gamepad has been used, and
// hides again at the next press of a pointer: a player who taps never sees it.
//
// Add it to the scene after the Input system, so it sees this frame's pointer.
#include <vector>

#include "platform/ComponentList.h"
#include "platform/EngineSystem.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/render/Drawable.h"
#include "platform/render/Viewport.h"
#include "platform/ui/PointerEvent.h"
#include "platform/ui/UILayout.h"

namespace upward {

class Button;
class Canvas;
class GameObject;
class ScrollRect;

class UISystem : public EngineSystem, public Drawable {
 public:
  // Pixels the pointer must move from the press before a drag begins.
  float dragThreshold = 10.0f;

  void BeginFrame(Scene& scene) override;
  void Animate(Scene& scene, float dt) override;
  void AddDrawItems(DrawList& list) override;
  void ComponentEnabled(Component& component) override;
  void ComponentDisabled(Component& component) override;

  // Lays every canvas out for a screen of the given size (its portrait column, inside the insets
  // of the scene's SafeArea service when there is one) and
  // keeps the elements in draw order for hit tests.
  const std::vector<UIElement>& Layout(Scene& scene, int screenWidth, int screenHeight);
  // The topmost element that takes a press at a pointer position (pixels from the bottom-left),
  // from the last layout; null when none.
  GameObject* Raycast(Vec2 pointer) const;
  // The button and scroll view a press on an element goes to (walking up from it).
  static Button* ClickHandler(GameObject* hit);
  static ScrollRect* DragHandler(GameObject* hit);

  // Off while the game itself takes submit and the arrows (play): the focus then neither moves
  // nor clicks, and it is not shown.
  bool menuNavigation = true;
  // Puts the focus on a button (a screen's first choice); null clears it.
  void SetFocus(Button* button);
  // The button the focus is on: the latest chosen one a press can reach (one that is hidden or
  // covered, as by a full-screen advertisement, gives way to the one chosen before it); null
  // when none of them can be pressed.
  Button* focus() const;
  // A first choice offered by an object that opens: after the next layout the focus goes to the
  // first of the buttons a press can reach (retried each frame until one can); withdrawn when the
  // object closes before that.
  void OfferFocus(const Component* from, const std::vector<Ref<Button>>& buttons);
  void WithdrawFocusOffer(const Component* from);
  // The focused button's screen rectangle (pixels from the bottom-left) when the focus is shown.
  bool FocusScreenRect(UIRect& out) const;
  // Whether the ring would show on a focused button: a key or gamepad was used last.
  bool focusVisible() const { return focusVisible_; }
  // The buttons a press can reach now, in draw order.
  std::vector<Button*> PressableButtons() const;

 private:
  // Lays the root canvases out into out.
  void LayoutInto(const Scene& scene, int screenWidth, int screenHeight,
                  std::vector<UIElement>& out);

  ComponentList<Canvas> canvases_;
  ComponentList<Button> buttons_;
  ComponentList<ScrollRect> scrollRects_;
  std::vector<UIElement> elements_;
  std::vector<UIElement> drawElements_;
  bool pressActive_ = false;
  bool dragging_ = false;
  bool eligibleForClick_ = false;
  Vec2 pressPosition_{};
  Vec2 lastPosition_{};
  Ref<Button> pressButton_;
  Ref<ScrollRect> dragTarget_;
  // Chosen focus, latest last; a few are kept so that a closed panel gives the focus back.
  std::vector<Ref<Button>> focusHistory_;
  bool focusVisible_ = false;
  const Component* offerFrom_ = nullptr;
  std::vector<Ref<Button>> offer_;
  void TakeOffer();
  Button* TopmostPressable() const;

  bool Pressable(Button& b) const;
  // The menu focus, drawn over the interface.
  void AddFocusRing(DrawList& list) const;
  void Navigate(Vec2 direction);
};

}  // namespace upward
