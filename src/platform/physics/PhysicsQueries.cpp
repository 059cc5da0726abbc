// Point, box and ray queries against the physics world, and the debug outlines.
#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace upward {
namespace {

// Raycast accepts an infinite distance and cuts it to this, because the ray's end point must be
// finite.
constexpr float MAX_RAY_DISTANCE = 1.0e6f;

// Box2D reports fixtures whose bounding boxes overlap the query box, so what is gathered here is
// only a candidate list and callers must test the real shapes.
struct Collector final : b2QueryCallback {
  std::vector<b2Fixture*> found;
  bool ReportFixture(b2Fixture* f) override {
    found.push_back(f);
    return true;
  }
};

// CreateFixture stores the collider in the user data of each fixture it makes.
Collider2D* ColliderOf(b2Fixture* f) {
  return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}

bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

std::vector<Collider2D*> PhysicsWorld::OverlapPointAll(Vec2 point, bool includeTriggers) {
  std::vector<Collider2D*> out;
  if (!Finite(point)) {
    Log("physics: OverlapPoint with a point that is not finite");
    return out;
  }
  // Brings fields and transforms changed since the last step into Box2D first. This can destroy
  // fixtures, so contact ends may be recorded here; they wait for a later Dispatch. A moved
  // kinematic body is still found at its old place until a step drives it.
  impl_->Sync(0.0f, false);
  Collector q;
  const b2Vec2 p = ToB2(point);
  b2AABB box;
  // The tiny margin gives the query box some area; TestPoint then decides exactly.
  box.lowerBound = p - b2Vec2(b2_epsilon, b2_epsilon);
  box.upperBound = p + b2Vec2(b2_epsilon, b2_epsilon);
  impl_->world.QueryAABB(&q, box);
  for (b2Fixture* f : q.found) {
    if (f->IsSensor() && !includeTriggers) continue;
    if (f->TestPoint(p)) out.push_back(ColliderOf(f));
  }
  // World order (the order colliders joined), so answers do not hang on Box2D's tree.
  std::sort(out.begin(), out.end(),
            [](const Collider2D* l, const Collider2D* r) { return l->index_ < r->index_; });
  return out;
}

// With several colliders at the point, the one with the lowest list index wins.
Collider2D* PhysicsWorld::OverlapPoint(Vec2 point, bool includeTriggers) {
  std::vector<Collider2D*> all = OverlapPointAll(point, includeTriggers);
  return all.empty() ? nullptr : all.front();
}

std::vector<Collider2D*> PhysicsWorld::OverlapBoxAll(Vec2 center, Vec2 size, float angleDegrees,
                                                     bool includeTriggers) {
  std::vector<Collider2D*> out;
  const float hx = std::fabs(size.x) * 0.5f, hy = std::fabs(size.y) * 0.5f;
  if (!Finite(center) || !std::isfinite(hx) || !std::isfinite(hy) || !std::isfinite(angleDegrees)) {
    Log("physics: OverlapBox with values that are not finite");
    return out;
  }
  impl_->Sync(0.0f, false);
  b2PolygonShape probe;
  // A zero width or height becomes a sliver, as a Box2D polygon needs some area.
  probe.SetAsBox(std::max(hx, b2_epsilon), std::max(hy, b2_epsilon), ToB2(center),
                 angleDegrees * DEG_TO_RAD);
  b2Transform identity;
  identity.SetIdentity();
  b2AABB box;
  // The centre and angle are already in the probe's corners, so its transform is the identity.
  probe.ComputeAABB(&box, identity, 0);
  Collector q;
  impl_->world.QueryAABB(&q, box);
  for (b2Fixture* f : q.found) {
    if (f->IsSensor() && !includeTriggers) continue;
    // Boxes and circles have a single child shape each, hence child index 0 on both sides.
    if (b2TestOverlap(&probe, 0, f->GetShape(), 0, identity, f->GetBody()->GetTransform()))
      out.push_back(ColliderOf(f));
  }
  // World order (the order colliders joined), so answers do not hang on Box2D's tree.
  std::sort(out.begin(), out.end(),
            [](const Collider2D* l, const Collider2D* r) { return l->index_ < r->index_; });
  return out;
}

Collider2D* PhysicsWorld::OverlapBox(Vec2 center, Vec2 size, float angleDegrees,
                                     bool includeTriggers) {
  std::vector<Collider2D*> all = OverlapBoxAll(center, size, angleDegrees, includeTriggers);
  return all.empty() ? nullptr : all.front();
}

std::optional<RaycastHit2D> PhysicsWorld::Raycast(Vec2 origin, Vec2 direction, float distance,
                                                  bool includeTriggers) {
  const float length = direction.Length();
  if (!Finite(origin) || !std::isfinite(length) || !(length > 0.0f) || std::isnan(distance)) {
    Log("physics: Raycast needs a finite origin and a non-zero direction");
    return std::nullopt;
  }
  // A zero or negative distance is a plain miss and is not logged.
  if (!(distance > 0.0f)) return std::nullopt;
  distance = std::min(distance, MAX_RAY_DISTANCE);
  impl_->Sync(0.0f, false);
  struct Closest final : b2RayCastCallback {
    bool triggers = true;
    b2Fixture* fixture = nullptr;
    b2Vec2 point{}, normal{};
    float fraction = 1.0f;
    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float frac) override {
      if (f->IsSensor() && !triggers) return -1.0f;  // look through it
      fixture = f;
      point = p;
      normal = n;
      fraction = frac;
      // Returning the fraction shortens the ray to this hit, so later reports can only be nearer
      // and the last one stored is the closest.
      return frac;
    }
  } ray;
  ray.triggers = includeTriggers;
  const b2Vec2 from = ToB2(origin);
  // The direction need not be a unit vector: (3, 4) with distance 10 has length 5, so the end lies
  // at origin + (6, 8).
  const b2Vec2 to = from + (distance / length) * ToB2(direction);
  impl_->world.RayCast(&ray, from, to);
  if (ray.fixture == nullptr) return std::nullopt;
  return RaycastHit2D{ColliderOf(ray.fixture), FromB2(ray.point), FromB2(ray.normal),
                      ray.fraction * distance};
}

// Reads the components' transforms directly and does not sync, so disabled colliders are drawn
// too, and a degenerate one shows its own size, not the enlarged shape Box2D gets.
std::vector<ColliderOutline> PhysicsWorld::DebugOutlines(const Scene& scene) {
  std::vector<ColliderOutline> out;
  for (Collider2D* c : scene.FindComponents<Collider2D>(true)) {
    ColliderOutline o;
    o.collider = c;
    o.state = !c->isActiveAndEnabled() ? ColliderState::Disabled
              : c->isTrigger           ? ColliderState::Trigger
                                       : ColliderState::Solid;
    const ColliderShape2D s = c->WorldShape();
    if (s.kind == ColliderShape2D::Kind::Circle) {
      o.isCircle = true;
      o.center = s.center;
      o.radius = s.radius;
    } else {
      const float cs = std::cos(s.angle), sn = std::sin(s.angle);
      // Counter-clockwise from the lower left. With half extents (2, 1) and a quarter turn, the
      // corner (2, 1) lands at centre + (-1, 2).
      const Vec2 corners[4] = {{-s.halfExtents.x, -s.halfExtents.y},
                               {s.halfExtents.x, -s.halfExtents.y},
                               {s.halfExtents.x, s.halfExtents.y},
                               {-s.halfExtents.x, s.halfExtents.y}};
      for (const Vec2& k : corners)
        o.points.push_back({s.center.x + cs * k.x - sn * k.y, s.center.y + sn * k.x + cs * k.y});
      o.center = s.center;
    }
    out.push_back(std::move(o));
  }
  return out;
}

}  // namespace upward
