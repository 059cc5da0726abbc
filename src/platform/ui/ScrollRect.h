#pragma once
// A scroll view: the pointer drags its content; on release the content glides on with its
// velocity (inertia, slowed by decelerationRate per second) and, when Elastic, springs back
// inside the viewport. Drag begin/move/end go to listeners. Times are real (unscaled) seconds.
#include <functional>
#include <vector>

#include "platform/Component.h"
#include "platform/FieldCodec.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/ui/PointerEvent.h"
#include "platform/ui/UIRect.h"

namespace upward {

class RectTransform;

// How far the content may go past the viewport's edges.
enum class MovementType : int { Unrestricted = 0, Elastic = 1, Clamped = 2 };

// Reads a MovementType from its name or its number.
bool ParseMovementType(const nlohmann::json& j, MovementType& out);

template <>
struct FieldCodec<MovementType, void> {
  static bool Read(const nlohmann::json& j, MovementType& out, FieldContext& ctx) {
    if (ParseMovementType(j, out)) return true;
    ctx.error = "expected Unrestricted, Elastic, Clamped or 0..2";
    return false;
  }
};

class ScrollRect : public Component {
 public:
  using DragListener = std::function<void(const PointerEventData&)>;

  // The rectangle that moves.
  Ref<RectTransform> content;
  // The visible window; the scroll view's own rectangle when empty.
  Ref<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = false;
  MovementType movementType = MovementType::Elastic;
  // Seconds the spring back into the viewport takes, roughly.
  float elasticity = 0.1f;
  bool inertia = true;
  // Fraction of the velocity left after one second.
  float decelerationRate = 0.135f;

  // Canvas units per second the content moves at.
  Vec2 velocity() const { return velocity_; }
  void SetVelocity(Vec2 v) { velocity_ = v; }
  bool dragging() const { return dragging_; }

  // 0 with the content's left edge at the viewport's, 1 with its right edge there.
  float horizontalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float value);

  void AddBeginDragListener(DragListener l) { onBeginDrag_.push_back(std::move(l)); }
  void AddDragListener(DragListener l) { onDrag_.push_back(std::move(l)); }
  void AddEndDragListener(DragListener l) { onEndDrag_.push_back(std::move(l)); }
  void RemoveAllListeners();

  // Pointer handling, called by the UI system.
  void OnBeginDrag(const PointerEventData& e);
  void OnDrag(const PointerEventData& e);
  void OnEndDrag(const PointerEventData& e);
  // Moves the content after the frame's drag: inertia and elasticity over dt real seconds.
  void LateStep(float dt);

  void OnDisable() override;

 private:
  RectTransform* viewRect() const;
  Vec2 PointerToCanvas(Vec2 screen) const;
  // The shift that would bring the content (moved by delta) back inside the viewport.
  Vec2 CalculateOffset(Vec2 delta) const;
  void Bounds(UIRect& view, UIRect& contentBounds) const;
  void SetContentPosition(Vec2 p);
  static void Notify(const std::vector<DragListener>& ls, const PointerEventData& e);

  Vec2 velocity_{};
  bool dragging_ = false;
  Vec2 pointerStart_{};
  Vec2 contentStart_{};
  Vec2 prevPosition_{};
  bool havePrev_ = false;
  std::vector<DragListener> onBeginDrag_;
  std::vector<DragListener> onDrag_;
  std::vector<DragListener> onEndDrag_;
};

}  // namespace upward
