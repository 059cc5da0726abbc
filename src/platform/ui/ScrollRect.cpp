/*
 * Scrolls by writing the content's anchoredPosition, in the content's own units rather than
 * pixels. OnBeginDrag records where pointer and content started, OnDrag places the content
 * relative to these, and after OnEndDrag LateStep glides or springs it. While a drag lasts,
 * LateStep instead measures the velocity the release will start from, so it must run after the
 * frame's OnDrag. Dragging and gliding both take the distance past the edges from CalculateOffset,
 * which relies on Bounds.
 */
#include "platform/ui/ScrollRect.h"

#include <cmath>
#include <limits>

#include "platform/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace upward {

namespace {

// Turns the distance dragged past an edge into a shorter visible one that approaches viewSize but
// never reaches it: 100 past the edge of a 1000 view shows as about 52.
float RubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0.0f) return 0.0f;
  return (1.0f - 1.0f / ((std::fabs(overStretching) * 0.55f / viewSize) + 1.0f)) * viewSize *
         (overStretching < 0 ? -1.0f : 1.0f);
}

// A critically damped spring towards target (the usual game-engine smooth damp).
float SmoothDamp(float current, float target, float& speed, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * dt;
  // Approximates exp(-x) and stays between 0 and 1 for a positive x, so a long frame cannot make
  // the spring blow up.
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (speed + omega * change) * dt;
  speed = (speed - omega * temp) * e;
  float out = target + (change + temp) * e;
  // Stops at the target when the step would carry past it, which also brings speed to zero.
  if ((target - current > 0.0f) == (out > target)) {
    out = target;
    speed = dt > 0 ? (out - target) / dt : 0.0f;
  }
  return out;
}

}  // namespace

bool ParseMovementType(const nlohmann::json& j, MovementType& out) {
  if (j.is_number_integer()) {
    const auto v = j.get<long long>();
    // Checked before the cast, so a number outside the enum is refused and out keeps its value.
    if (v < 0 || v > 2) return false;
    out = static_cast<MovementType>(v);
    return true;
  }
  if (!j.is_string()) return false;
  const auto& s = j.get_ref<const std::string&>();
  if (s == "Unrestricted")
    out = MovementType::Unrestricted;
  else if (s == "Elastic")
    out = MovementType::Elastic;
  else if (s == "Clamped")
    out = MovementType::Clamped;
  else
    return false;
  return true;
}

void ScrollRect::RemoveAllListeners() {
  onBeginDrag_.clear();
  onDrag_.clear();
  onEndDrag_.clear();
}

RectTransform* ScrollRect::viewRect() const {
  if (RectTransform* v = viewport.Get()) return v;
  return gameObject().GetComponent<RectTransform>();
}

Vec2 ScrollRect::PointerToCanvas(Vec2 screen) const {
  const RectTransform* v = viewRect();
  Canvas* c = v != nullptr ? v->canvas() : nullptr;
  return c != nullptr ? c->ScreenToCanvas(screen) : screen;
}

void ScrollRect::Bounds(UIRect& view, UIRect& bounds) const {
  const RectTransform* v = viewRect();
  const RectTransform* c = content.Get();
  view = v != nullptr ? v->rect() : UIRect{};
  bounds = c != nullptr ? c->rect() : view;
  // In the content's own units, the ones its anchored position moves in, so that a card scaled
  // down with its screen still follows the finger and stops at its edges.
  if (c != nullptr) {
    // ParentScale never returns a zero component, so these divisions are defined.
    const Vec2 s = c->ParentScale();
    for (UIRect* r : {&view, &bounds})
      *r = {r->x / s.x, r->y / s.y, r->width / s.x, r->height / s.y};
  }
  // Content smaller than the view counts as the view's size, grown about its pivot.
  if (c != nullptr) {
    // A 300-wide content in a 500 view with pivot 0.5 grows by 200 and starts 100 further left. It
    // then has no range left to scroll, and its rest position follows from its pivot.
    if (bounds.width < view.width) {
      const float grow = view.width - bounds.width;
      bounds.x -= grow * c->pivot.x;
      bounds.width = view.width;
    }
    if (bounds.height < view.height) {
      const float grow = view.height - bounds.height;
      bounds.y -= grow * c->pivot.y;
      bounds.height = view.height;
    }
  }
}

// With the view at 0 to 500 and the content at 0 to 800, a delta.x of 50 leaves a gap of 50 on the
// left and returns -50. The 0.001 tolerance keeps rounding noise from counting as a gap.
Vec2 ScrollRect::CalculateOffset(Vec2 delta) const {
  Vec2 offset{};
  if (movementType == MovementType::Unrestricted || !content) return offset;
  UIRect view, b;
  Bounds(view, b);
  if (horizontal) {
    const float minX = b.xMin() + delta.x, maxX = b.xMax() + delta.x;
    const float minOffset = view.xMin() - minX, maxOffset = view.xMax() - maxX;
    if (minOffset < -0.001f)
      offset.x = minOffset;
    else if (maxOffset > 0.001f)
      offset.x = maxOffset;
  }
  if (vertical) {
    const float minY = b.yMin() + delta.y, maxY = b.yMax() + delta.y;
    const float maxOffset = view.yMax() - maxY, minOffset = view.yMin() - minY;
    if (maxOffset > 0.001f)
      offset.y = maxOffset;
    else if (minOffset < -0.001f)
      offset.y = minOffset;
  }
  return offset;
}

void ScrollRect::SetContentPosition(Vec2 p) {
  RectTransform* c = content.Get();
  if (c == nullptr) return;
  if (!horizontal) p.x = c->anchoredPosition.x;
  if (!vertical) p.y = c->anchoredPosition.y;
  c->anchoredPosition = p;
}

void ScrollRect::Notify(const std::vector<DragListener>& ls, const PointerEventData& e) {
  // Iterates over a copy because a listener may add or remove listeners while it runs.
  const auto copy = ls;
  for (const auto& l : copy)
    if (l) l(e);
}

void ScrollRect::OnBeginDrag(const PointerEventData& e) {
  if (!isActiveAndEnabled()) return;
  velocity_ = {};
  pointerStart_ = PointerToCanvas(e.position);
  contentStart_ = content ? content->anchoredPosition : Vec2{};
  dragging_ = true;
  Notify(onBeginDrag_, e);
}

void ScrollRect::OnDrag(const PointerEventData& e) {
  if (!dragging_ || !isActiveAndEnabled()) return;
  if (RectTransform* c = content.Get()) {
    const Vec2 s = c->ParentScale();
    // Measured from the start of the drag, not from the last event, so the resistance applied
    // below does not build up from one event to the next.
    const Vec2 moved = PointerToCanvas(e.position) - pointerStart_;
    const Vec2 delta{moved.x / s.x, moved.y / s.y};
    Vec2 position = contentStart_ + delta;
    const Vec2 offset = CalculateOffset(position - c->anchoredPosition);
    // Brings the content back to the edge first; Elastic then lets it out again by the damped
    // distance. An offset of -100 in a 1000 view ends about 52 past the edge.
    position += offset;
    if (movementType == MovementType::Elastic) {
      UIRect view, b;
      Bounds(view, b);
      if (offset.x != 0.0f) position.x -= RubberDelta(offset.x, view.width);
      if (offset.y != 0.0f) position.y -= RubberDelta(offset.y, view.height);
    }
    SetContentPosition(position);
  }
  Notify(onDrag_, e);
}

void ScrollRect::OnEndDrag(const PointerEventData& e) {
  if (!dragging_) return;
  dragging_ = false;
  Notify(onEndDrag_, e);
}

void ScrollRect::OnDisable() {
  dragging_ = false;
  velocity_ = {};
  // Keeps the first step after enabling from reading a jump since the old position as velocity.
  havePrev_ = false;
}

void ScrollRect::LateStep(float dt) {
  RectTransform* c = content.Get();
  if (c == nullptr || dt <= 0.0f) return;
  const Vec2 offset = CalculateOffset({});
  if (!dragging_ &&
      (offset.x != 0.0f || offset.y != 0.0f || velocity_.x != 0.0f || velocity_.y != 0.0f)) {
    Vec2 position = c->anchoredPosition;
    for (int axis = 0; axis < 2; ++axis) {
      const bool on = axis == 0 ? horizontal : vertical;
      if (!on) continue;
      float& v = axis == 0 ? velocity_.x : velocity_.y;
      float& p = axis == 0 ? position.x : position.y;
      const float off = axis == 0 ? offset.x : offset.y;
      // The spring takes over from inertia past an edge, but starts from the current velocity, so
      // a fast glide still carries on a little before it returns.
      if (movementType == MovementType::Elastic && off != 0.0f) {
        float speed = v;
        p = SmoothDamp(p, p + off, speed, elasticity, dt);
        if (std::fabs(speed) < 1.0f) speed = 0.0f;
        v = speed;
      } else if (inertia) {
        // The power of dt makes the slowdown independent of frame rate: at 0.135, 1000 units per
        // second become 135 after one second, however many steps it took.
        v *= std::pow(decelerationRate, dt);
        if (std::fabs(v) < 1.0f) v = 0.0f;
        p += v * dt;
      } else {
        v = 0.0f;
      }
    }
    if (movementType == MovementType::Clamped) {
      position += CalculateOffset(position - c->anchoredPosition);
    }
    SetContentPosition(position);
  }
  if (dragging_ && inertia && havePrev_) {
    const Vec2 newVelocity = (c->anchoredPosition - prevPosition_) / dt;
    // Blends towards the newest speed to even out jerky pointer input: a dt of 0.02 moves a fifth
    // of the way, and from 0.1 up the new speed replaces the old.
    const float t = std::min(1.0f, dt * 10.0f);
    velocity_ = velocity_ + (newVelocity - velocity_) * t;
  }
  prevPosition_ = c->anchoredPosition;
  havePrev_ = true;
}

float ScrollRect::horizontalNormalizedPosition() const {
  UIRect view, b;
  Bounds(view, b);
  const float range = b.width - view.width;
  // Without a range to scroll the division below would fail, so only the two end values are
  // returned.
  if (range <= 0.0f) return view.xMin() > b.xMin() ? 1.0f : 0.0f;
  return (view.xMin() - b.xMin()) / range;
}

void ScrollRect::SetHorizontalNormalizedPosition(float value) {
  RectTransform* c = content.Get();
  if (c == nullptr) return;
  UIRect view, b;
  Bounds(view, b);
  const float range = b.width - view.width;
  // Inverts the getter: a view starting at 0 with a range of 300 and a value of 0.5 wants the
  // content's left edge at -150. The value is not clamped.
  const float wantedMin = view.xMin() - value * range;
  const float shift = wantedMin - b.xMin();
  if (std::fabs(shift) > 0.001f) c->anchoredPosition.x += shift;
}

}  // namespace upward
