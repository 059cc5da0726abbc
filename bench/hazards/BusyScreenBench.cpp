// One busy screen of hazards for a minute of play: 20 sliding blocks, 8 static blocks, 10
// switching deadly areas, 2 pendulums and one climber tapped every 9 frames, at 30 frames and 120
// physics steps a second. Once through the engine with the game's own components, once as the
// same bodies stepped by bare Box2D with the same rules written inline, in the same run; prints
// both times (median of seven alternating rounds) and their ratio as one JSON line, with the
// contacts each world held summed over the frames and the climber's last height, which show that
// both worlds played the same minute. Engine bodies count Rigidbody2Ds only; bare bodies count
// every Box2D body. Build it in the release preset and run
// build/release/bench/hazards/busy_screen_bench.
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "hazards/DangerCollide.h"
#include "hazards/MovingCollide.h"
#include "hazards/Pendulum.h"
#include "hazards/TurnCollide.h"
#include "platform/Clock.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/PlatformComponents.h"
#include "platform/Scene.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/HingeJoint2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"
#include "screens/UIManager.h"

namespace upward {
namespace {

constexpr int FRAMES = 30 * 60;
constexpr int STEPS_PER_FRAME = 4;
constexpr float FRAME_TIME = 1.0f / 30.0f;
constexpr float STEP = 1.0f / 120.0f;
constexpr int TAP_EVERY = 9;
constexpr float JUMP = 3.5f;

// The screen: 5.6 wide, y from 2 to 12, as the game's camera shows it.
struct Box {
  Vec2 at;
  Vec2 size;
};
struct Block {
  Vec2 at;
  float speed;
  float delay;
  bool left;
};
struct Switch {
  Vec2 at;
  Vec2 size;
  float delay;
  bool on;
};
struct Swing {
  Vec2 pivot;
  float length;
};

struct Layout {
  std::vector<Box> walls;
  std::vector<Block> blocks;
  std::vector<Switch> switches;
  std::vector<Swing> pendulums;
  Vec2 climber{0.0f, 2.4f};
};

Layout MakeLayout() {
  Layout l;
  // No block starts inside a wall: an overlap at the start is resolved differently by the
  // engine's lane lock and the inline one, and the two minutes would part.
  l.walls = {{{0.0f, 1.9f}, {5.6f, 0.2f}},    {{0.0f, 12.1f}, {5.6f, 0.2f}},
             {{-2.9f, 7.0f}, {0.2f, 10.4f}},  {{2.9f, 7.0f}, {0.2f, 10.4f}},
             {{-1.8f, 5.95f}, {0.9f, 0.15f}}, {{1.8f, 5.95f}, {0.9f, 0.15f}},
             {{-1.2f, 9.6f}, {0.7f, 0.15f}},  {{1.2f, 9.6f}, {0.7f, 0.15f}}};
  // Ten lanes of two blocks each, between the side walls.
  for (int row = 0; row < 10; ++row) {
    const float y = 3.0f + 0.85f * static_cast<float>(row);
    const float speed = 0.5f + 0.45f * static_cast<float>(row);
    l.blocks.push_back({{-1.4f, y}, speed, 0.25f + 0.05f * static_cast<float>(row), false});
    l.blocks.push_back({{1.4f, y}, 0.1f + speed * 0.8f, 0.4f, true});
  }
  for (int i = 0; i < 10; ++i) {
    const float y = 3.4f + 0.85f * static_cast<float>(i);
    l.switches.push_back({{i % 2 == 0 ? -1.6f : 1.6f, y},
                          {1.6f, 0.14f},
                          0.5f + 0.1f * static_cast<float>(i),
                          i % 3 == 0});
  }
  l.pendulums = {{{-1.5f, 11.5f}, 1.2f}, {{1.5f, 11.5f}, 1.0f}};
  return l;
}

// ---- through the engine, with the game's components ----

// The climber: a tap every 9 frames sets its upward speed, as the character's does.
class Climber final : public Component {
 public:
  void Update() override {
    if (frame_++ % TAP_EVERY == 0) gameObject().GetComponent<Rigidbody2D>()->SetVelocity({0, JUMP});
  }

 private:
  int frame_ = 0;
};

struct EngineRun {
  EngineRun() {
    RegisterPlatformComponents(registry);
    RegisterGameComponents(registry);
    scene = std::make_unique<Scene>(registry);
    scene->time().targetFrameRate = 30;
    world = &scene->AddSystem(std::make_unique<PhysicsWorld>());
    GameObject& managers = scene->CreateObject("Managers");
    managers.AddComponent<UIManager>().runStartUp = false;
    const Layout l = MakeLayout();
    GameObject& stage = scene->CreateObject("Stage");
    int n = 0;
    auto object = [&](const char* what, Vec2 at) -> GameObject& {
      GameObject& o = scene->CreateObject(what + std::to_string(n++), &stage);
      o.transform().SetPosition(at);
      return o;
    };
    for (const Box& b : l.walls) object("Wall", b.at).AddComponent<BoxCollider2D>().size = b.size;
    for (const Block& b : l.blocks) {
      GameObject& o = object("Block", b.at);
      o.SetTag("Danger");
      auto& rb = o.AddComponent<Rigidbody2D>();
      rb.gravityScale = 0.0f;
      rb.mass = 4.0f;
      o.AddComponent<BoxCollider2D>().size = {0.6f, 0.2f};
      auto& m = o.AddComponent<MovingCollide>();
      m.speed = b.speed;
      m.delay = b.delay;
      m.isGoingLeft = b.left;
    }
    for (const Switch& s : l.switches) {
      GameObject& o = object("Switch", s.at);
      auto& box = o.AddComponent<BoxCollider2D>();
      box.size = s.size;
      box.isTrigger = true;
      box.SetEnabled(s.on);
      o.AddComponent<DangerCollide>();
      auto& t = o.AddComponent<TurnCollide>();
      t.box = &box;
      t.delay = s.delay;
      t.onEnabled = s.on;
    }
    for (const Swing& p : l.pendulums) {
      GameObject& o = object("Pendulum", p.pivot);
      o.AddComponent<Rigidbody2D>();
      o.AddComponent<HingeJoint2D>();
      GameObject& bob = scene->CreateObject("Bob", &o);
      bob.transform().SetLocalPosition({0.0f, -p.length});
      auto& c = bob.AddComponent<CircleCollider2D>();
      c.radius = 0.22f;
      c.isTrigger = true;
      bob.AddComponent<DangerCollide>();
      auto& pend = o.AddComponent<Pendulum>();
      pend.leftPush = -0.26f;
      pend.rightPush = 0.26f;
      pend.velocityThreshold = 110.0f;
      pend.velocityOffset = 110.0f;
    }
    GameObject& c = object("Climber", l.climber);
    c.SetTag("Climber");
    auto& rb = c.AddComponent<Rigidbody2D>();
    rb.freezeRotation = true;
    c.AddComponent<BoxCollider2D>().size = {0.4f, 0.5f};
    c.AddComponent<Climber>();
    climber = &c;
    engine = std::make_unique<Engine>(*scene, clock);
  }
  void Play() {
    while (scene->time().physicsStepCount < static_cast<std::uint64_t>(FRAMES * STEPS_PER_FRAME)) {
      engine->RunFrame();
      contactFrames += world->contactCount();
    }
  }
  long contactFrames = 0;  // contacts summed over the frames
  ComponentRegistry registry;
  std::unique_ptr<Scene> scene;
  PhysicsWorld* world = nullptr;
  SimulatedClock clock;
  std::unique_ptr<Engine> engine;
  GameObject* climber = nullptr;
};

// ---- bare Box2D, the same bodies and the same rules ----

struct BareRun : b2ContactListener {
  struct Mover {
    b2Body* body;
    float speed, delay, timer = 0.0f;
    bool left, moving = true;
  };
  struct Switcher {
    b2Body* body;
    float delay, timer = 0.0f;
    bool on;
  };

  BareRun() : world(b2Vec2(0.0f, -9.81f)) {
    world.SetContactListener(this);
    const Layout l = MakeLayout();
    auto box = [&](b2Body* b, Vec2 size, bool sensor, float density) {
      b2PolygonShape shape;
      shape.SetAsBox(0.5f * size.x, 0.5f * size.y);
      b2FixtureDef fd;
      fd.shape = &shape;
      fd.density = density;
      fd.friction = 0.4f;  // the engine's
      fd.isSensor = sensor;
      b->CreateFixture(&fd);
    };
    auto body = [&](b2BodyType type, Vec2 at) {
      b2BodyDef def;
      def.type = type;
      def.position.Set(at.x, at.y);
      return world.CreateBody(&def);
    };
    b2Body* ground = body(b2_staticBody, {});
    for (const Box& b : l.walls) box(body(b2_staticBody, b.at), b.size, false, 1.0f);
    for (const Block& b : l.blocks) {
      b2Body* bb = body(b2_dynamicBody, b.at);
      bb->SetGravityScale(0.0f);
      bb->SetFixedRotation(true);
      box(bb, {0.6f, 0.2f}, false, 4.0f / (0.6f * 0.2f));
      movers.push_back({bb, b.speed, b.delay, 0.0f, b.left, true});
      bb->GetUserData().pointer = movers.size();
      blockY.push_back(b.at.y);
    }
    for (const Switch& s : l.switches) {
      b2Body* sb = body(b2_staticBody, s.at);
      box(sb, s.size, true, 1.0f);
      sb->SetEnabled(s.on);
      switches.push_back({sb, s.delay, 0.0f, s.on});
    }
    for (const Swing& p : l.pendulums) {
      b2Body* pb = body(b2_dynamicBody, p.pivot);
      b2CircleShape bob;
      bob.m_radius = 0.22f;
      bob.m_p.Set(0.0f, -p.length);
      b2FixtureDef fd;
      fd.shape = &bob;
      fd.density = 1.0f;
      fd.isSensor = true;
      pb->CreateFixture(&fd);
      b2RevoluteJointDef jd;
      jd.Initialize(ground, pb, pb->GetPosition());
      world.CreateJoint(&jd);
      pb->SetAngularVelocity(110.0f * std::numbers::pi_v<float> / 180.0f);
      pendulums.push_back(pb);
    }
    climber = body(b2_dynamicBody, l.climber);
    climber->SetFixedRotation(true);
    box(climber, {0.4f, 0.5f}, false, 1.0f / (0.4f * 0.5f));
  }

  // A block stops at any solid contact, as the sliding block's rule has it.
  void BeginContact(b2Contact* contact) override {
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) return;
    for (b2Body* b : {contact->GetFixtureA()->GetBody(), contact->GetFixtureB()->GetBody()}) {
      const auto index = b->GetUserData().pointer;
      if (index == 0) continue;
      Mover& m = movers[index - 1];
      m.moving = false;
      m.timer = 0.0f;
    }
  }

  void Frame(int frame) {
    for (int i = 0; i < STEPS_PER_FRAME; ++i) {
      // Blocks keep their lane: no speed across it before the step, no drift from it after.
      for (const Mover& m : movers) {
        const b2Vec2 v = m.body->GetLinearVelocity();
        if (v.y != 0.0f) m.body->SetLinearVelocity(b2Vec2(v.x, 0.0f));
      }
      world.Step(STEP, 8, 3);
      for (size_t b = 0; b < movers.size(); ++b) {
        b2Body* body = movers[b].body;
        const b2Vec2 p = body->GetPosition();
        if (p.y != blockY[b]) body->SetTransform(b2Vec2(p.x, blockY[b]), 0.0f);
        body->SetLinearVelocity(b2Vec2(body->GetLinearVelocity().x, 0.0f));
      }
    }
    if (frame % TAP_EVERY == 0) climber->SetLinearVelocity(b2Vec2(0.0f, JUMP));
    for (Mover& m : movers) {
      if (m.moving) {
        m.body->SetLinearVelocity(b2Vec2(m.left ? -m.speed : m.speed, 0.0f));
        continue;
      }
      m.timer += FRAME_TIME;
      if (m.timer >= m.delay) {
        m.timer = 0.0f;
        m.moving = true;
        m.left = !m.left;
      }
    }
    for (Switcher& s : switches) {
      s.timer += FRAME_TIME;
      if (s.timer >= s.delay) {
        s.on = !s.on;
        s.body->SetEnabled(s.on);
        s.timer = 0.0f;
      }
    }
    constexpr float TO_DEG = 180.0f / std::numbers::pi_v<float>;
    for (b2Body* p : pendulums) {
      const float q =
          std::sin(0.5f * std::remainder(p->GetAngle(), 2.0f * std::numbers::pi_v<float>));
      const float w = p->GetAngularVelocity() * TO_DEG;
      if (q > 0.0f && q < 0.26f && w > 0.0f && w < 110.0f)
        p->SetAngularVelocity(110.0f / TO_DEG);
      else if (q < 0.0f && q > -0.26f && w < 0.0f && w > -110.0f)
        p->SetAngularVelocity(-110.0f / TO_DEG);
    }
  }
  void Play() {
    for (int frame = 0; frame < FRAMES; ++frame) {
      Frame(frame);
      contactFrames += world.GetContactCount();
    }
  }
  long contactFrames = 0;

  b2World world;
  std::vector<Mover> movers;
  std::vector<float> blockY;
  std::vector<Switcher> switches;
  std::vector<b2Body*> pendulums;
  b2Body* climber = nullptr;
};

template <class Run>
double Seconds(int& bodies, long& contacts, float& climberTop) {
  Run run;
  const auto start = std::chrono::steady_clock::now();
  run.Play();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if constexpr (std::is_same_v<Run, EngineRun>) {
    bodies = run.world->bodyCount();
    contacts = run.contactFrames;
    climberTop = run.climber->transform().position().y;
  } else {
    bodies = run.world.GetBodyCount();
    contacts = run.contactFrames;
    climberTop = run.climber->GetPosition().y;
  }
  return s;
}

}  // namespace
}  // namespace upward

int main() {
  using namespace upward;
  constexpr int ROUNDS = 7;
  std::vector<double> engine, bare;
  int engineBodies = 0, bareBodies = 0;
  long engineContacts = 0, bareContacts = 0;
  float engineY = 0.0f, bareY = 0.0f;
  // Alternating rounds, so both see the same machine; the median of each.
  for (int i = 0; i < ROUNDS; ++i) {
    engine.push_back(Seconds<EngineRun>(engineBodies, engineContacts, engineY));
    bare.push_back(Seconds<BareRun>(bareBodies, bareContacts, bareY));
  }
  std::sort(engine.begin(), engine.end());
  std::sort(bare.begin(), bare.end());
  const double e = engine[ROUNDS / 2], b = bare[ROUNDS / 2];
  std::printf(
      "{\"frames\": %d, \"steps\": %d, \"engine_ms\": %.2f, \"bare_box2d_ms\": %.2f, "
      "\"ratio\": %.3f, \"engine_bodies\": %d, \"bare_bodies\": %d, \"engine_contact_frames\": "
      "%ld, "
      "\"bare_contact_frames\": %ld, \"climber_y\": [%.2f, %.2f]}\n",
      FRAMES, FRAMES * STEPS_PER_FRAME, e * 1000.0, b * 1000.0, e / b, engineBodies, bareBodies,
      engineContacts, bareContacts, engineY, bareY);
  return 0;
}
