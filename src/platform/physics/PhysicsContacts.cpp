// Recording Box2D's contact callbacks and calling the components' contact hooks after the step.
#include "platform/Log.h"
#include "platform/physics/Collision2D.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace upward {
namespace {

Collider2D* ColliderOf(b2Fixture* f) {
  return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}

// The object of the body carrying c when that is not c's own object, else null.
GameObject* SeparateBodyObject(const Collider2D& c) {
  Rigidbody2D* rb = c.attachedRigidbody();
  if (rb == nullptr || &rb->gameObject() == &c.gameObject()) return nullptr;
  return &rb->gameObject();
}

}  // namespace

ContactEvent PhysicsWorld::Impl::Record(b2Contact* contact, bool begin) {
  ContactEvent e;
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  Collider2D* a = ColliderOf(fa);
  Collider2D* b = ColliderOf(fb);
  e.begin = begin;
  e.sensor = fa->IsSensor() || fb->IsSensor();
  e.a = a;
  e.b = b;
  e.serialA = a->serial_;
  e.serialB = b->serial_;
  e.bodyObjectA = SeparateBodyObject(*a);
  e.bodyObjectB = SeparateBodyObject(*b);
  if (begin && !e.sensor) {
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    e.pointCount = contact->GetManifold()->pointCount;
    for (int i = 0; i < e.pointCount; ++i) {
      e.points[i] = wm.points[i];
      e.separations[i] = wm.separations[i];
    }
    e.normal = wm.normal;
    e.velocityA = fa->GetBody()->GetLinearVelocity();
    e.velocityB = fb->GetBody()->GetLinearVelocity();
  }
  return e;
}

namespace {

// Calls hook on the components of o that should hear it: the live ones, or, for the end of a
// contact whose side has just left the world, the enabled ones of a just deactivated object.
template <class Hook>
void CallComponents(GameObject& o, bool evenInactive, const Hook& hook) {
  const size_t count = o.components().size();  // components a hook adds wait for the next contact
  for (size_t i = 0; i < count && i < o.components().size(); ++i) {
    Component* c = o.components()[i].get();
    if (!c->lifeToken().alive()) continue;
    const bool called =
        c->isActiveAndEnabled() || (evenInactive && c->enabled() && !o.activeInHierarchy());
    if (called) hook(*c);
  }
}

// Calls hook on a side: its collider's object, then its body's object when that is another one.
template <class Hook>
void CallSide(Collider2D& self, GameObject* bodyObject, bool evenInactive, const Hook& hook) {
  GameObject& own = self.gameObject();
  CallComponents(own, evenInactive, hook);
  if (bodyObject != nullptr && bodyObject != &own && bodyObject->lifeToken().alive())
    CallComponents(*bodyObject, evenInactive, hook);
}

Collision2D MakeCollision(const ContactEvent& e, bool sideA, Collider2D& self, Collider2D& other) {
  Collision2D col;
  col.collider = &other;
  col.otherCollider = &self;
  col.gameObject = &other.gameObject();
  col.rigidbody = other.attachedRigidbody();
  col.otherRigidbody = self.attachedRigidbody();
  const b2Vec2 rel = sideA ? e.velocityB - e.velocityA : e.velocityA - e.velocityB;
  col.relativeVelocity = FromB2(rel);
  // Box2D's normal runs from A to B; each side sees it pointing at itself.
  const b2Vec2 n = sideA ? -e.normal : e.normal;
  col.contactCount = e.pointCount;
  for (int i = 0; i < e.pointCount; ++i)
    col.contacts[static_cast<size_t>(i)] = {FromB2(e.points[i]), FromB2(n), e.separations[i]};
  return col;
}

}  // namespace

void PhysicsWorld::Impl::BeginContact(b2Contact* contact) {
  events.push_back(Record(contact, true));
}

void PhysicsWorld::Impl::EndContact(b2Contact* contact) {
  ContactEvent e = Record(contact, false);
  e.removal = !inStep;
  events.push_back(std::move(e));
}

void PhysicsWorld::Impl::Dispatch() {
  if (dispatching) return;  // hooks that step the world again add to this same pass
  dispatching = true;
  // Index loop: hooks that remove colliders append the ends to this same list.
  for (size_t i = 0; i < events.size(); ++i) {
    const ContactEvent e = events[i];
    const ContactKey key{e.serialA, e.serialB};
    if (e.begin) {
      Collider2D* a = e.a.Get();
      Collider2D* b = e.b.Get();
      // A hook may already have taken either side out of the world: then the contact is dropped.
      if (!InWorldAs(a, e.serialA) || !InWorldAs(b, e.serialB)) continue;
      if (e.sensor) {
        std::uint8_t heard = 0;
        CallSide(*a, SeparateBodyObject(*a), false, [&](Component& c) { c.OnTriggerEnter2D(*b); });
        heard |= 1;
        // Side A's hooks may have taken A out again: B still hears the enter, then the exit.
        if (InWorldAs(b, e.serialB) && e.a.Get() != nullptr) {
          CallSide(*b, SeparateBodyObject(*b), false,
                   [&](Component& c) { c.OnTriggerEnter2D(*a); });
          heard |= 2;
        }
        openTriggers[key] = heard;
      } else {
        const Collision2D forA = MakeCollision(e, true, *a, *b);
        CallSide(*a, SeparateBodyObject(*a), false,
                 [&](Component& c) { c.OnCollisionEnter2D(forA); });
        if (InWorldAs(b, e.serialB) && e.a.Get() != nullptr) {
          const Collision2D forB = MakeCollision(e, false, *b, *a);
          CallSide(*b, SeparateBodyObject(*b), false,
                   [&](Component& c) { c.OnCollisionEnter2D(forB); });
        }
      }
      continue;
    }
    if (!e.sensor) continue;  // solid contacts have no exit hook
    auto open = openTriggers.find(key);
    if (open == openTriggers.end()) continue;  // its enter was never told
    const std::uint8_t heard = open->second;
    openTriggers.erase(open);
    Collider2D* a = e.a.Get();
    Collider2D* b = e.b.Get();
    if (a == nullptr || b == nullptr) continue;  // destroyed: nothing left to name
    if ((heard & 1) != 0) {
      GameObject* bodyObject = e.bodyObjectA.Get();
      CallSide(*a, bodyObject, e.removal, [&](Component& c) { c.OnTriggerExit2D(*b); });
    }
    if ((heard & 2) != 0 && e.b.Get() != nullptr && e.a.Get() != nullptr) {
      GameObject* bodyObject = e.bodyObjectB.Get();
      CallSide(*b, bodyObject, e.removal, [&](Component& c) { c.OnTriggerExit2D(*a); });
    }
  }
  events.clear();
  dispatching = false;
}

}  // namespace upward
