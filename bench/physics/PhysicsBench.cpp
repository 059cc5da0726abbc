// The physics step of stage-sized scenes through the engine, against bare Box2D stepping the same
// bodies with the same scripted pushes (jumps, shot launches, movers reversing).
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/HingeJoint2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"

namespace upward {
namespace {

constexpr float STEP = 1.0f / 120.0f;
// One minute at STEP: 60 s × 120 steps a second.
constexpr int STEPS_PER_MINUTE = 7200;

enum class Kind { Wall, Trigger, Mover, Pendulum, Player, Shot, Debris };

// One body of the layout, read by both scenes. A radius above 0 makes it a circle and size is then
// ignored; otherwise it is a box with full width and height in size.
struct Item {
  Kind kind;
  Vec2 pos;
  Vec2 size;     // boxes
  float radius;  // circles (shots, odd debris); 0 for a box
};

// A stage layout: 20 fixed blocks, 10 trigger areas, 6 sliding blocks, pendulums, the player,
// 4 gravity shots and debris: about 40 bodies a stage.
std::vector<Item> MakeLayout(int stages, int hinges) {
  std::vector<Item> items;
  // The fixed seed gives every call the same sequence, so the engine and bare scenes get identical
  // bodies. The order of the rnd calls matters too: adding one moves everything placed after it.
  std::uint32_t seed = 12345;
  auto rnd = [&](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits divided by 2^24 give a fraction from 0 to just under 1, which is scaled to
    // the range lo to hi. A float holds 24 bits exactly, so the conversion loses nothing.
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int s = 0; s < stages; ++s) {
    // Stages are stacked 22 apart. A ceiling centred at y0 + 20 ends at y0 + 20.5 and the next
    // floor begins at y0 + 21.5, so neighbouring stages do not touch.
    const float y0 = 22.0f * static_cast<float>(s);
    items.push_back({Kind::Wall, {0.0f, y0}, {20.0f, 1.0f}, 0.0f});
    items.push_back({Kind::Wall, {0.0f, y0 + 20.0f}, {20.0f, 1.0f}, 0.0f});
    items.push_back({Kind::Wall, {-9.5f, y0 + 10.0f}, {1.0f, 20.0f}, 0.0f});
    items.push_back({Kind::Wall, {9.5f, y0 + 10.0f}, {1.0f, 20.0f}, 0.0f});
    for (int i = 0; i < 16; ++i)
      items.push_back(
          {Kind::Wall, {rnd(-7.0f, 7.0f), y0 + rnd(2.0f, 18.0f)}, {rnd(1.0f, 3.0f), 0.5f}, 0.0f});
    for (int i = 0; i < 10; ++i)
      items.push_back({Kind::Trigger,
                       {rnd(-7.0f, 7.0f), y0 + rnd(2.0f, 18.0f)},
                       {rnd(1.0f, 4.0f), rnd(0.5f, 2.0f)},
                       0.0f});
    for (int i = 0; i < 6; ++i)
      items.push_back({Kind::Mover,
                       {rnd(-6.0f, 6.0f), y0 + 3.0f + 2.5f * static_cast<float>(i)},
                       {1.5f, 0.5f},
                       0.0f});
    // The hinge budget is shared by all stages and used up from the first: with 3 stages and 4
    // hinges they get 2, 2 and 0 pendulums.
    for (int i = 0; i < 2 && hinges > 0; ++i, --hinges)
      items.push_back(
          {Kind::Pendulum, {-4.0f + 8.0f * static_cast<float>(i), y0 + 15.0f}, {0.5f, 0.5f}, 0.0f});
    items.push_back({Kind::Player, {0.0f, y0 + 2.0f}, {0.5f, 0.8f}, 0.0f});
    // The shots start in pairs on the same spot, two at the left and two at the right.
    for (int i = 0; i < 4; ++i)
      items.push_back({Kind::Shot, {i < 2 ? -6.0f : 6.0f, y0 + 1.5f}, {}, 0.2f});
    // Even i gives a circle of radius 0.25, odd i a 0.4 box.
    for (int i = 0; i < 8; ++i)
      items.push_back({Kind::Debris,
                       {rnd(-7.0f, 7.0f), y0 + rnd(2.0f, 18.0f)},
                       {0.4f, 0.4f},
                       i % 2 == 0 ? 0.25f : 0.0f});
  }
  return items;
}

// The scripted pushes of a run, identical for both worlds.
template <class SetVelocity, class Relaunch>
void Act(int step, size_t players, size_t shots, size_t movers, const SetVelocity& setVelocity,
         const Relaunch& relaunch) {
  // At 120 steps a second players jump every 0.5 s, shots relaunch every 3.5 s and movers turn
  // every 2 s. Step 0 triggers all three, so a run has to start counting there to give the movers
  // their first speed.
  if (step % 60 == 0)
    for (size_t i = 0; i < players; ++i) setVelocity(Kind::Player, i, Vec2{0.0f, 3.5f});
  if (step % 420 == 0)
    for (size_t i = 0; i < shots; ++i) relaunch(i);
  // Neighbouring movers go opposite ways and swap each time: mover 0 goes right at step 0 and left
  // at step 240, mover 1 the reverse. At speed 2 each covers 4 units between turns.
  if (step % 240 == 0)
    for (size_t i = 0; i < movers; ++i)
      setVelocity(Kind::Mover, i,
                  Vec2{((step / 240 + static_cast<int>(i)) % 2 == 0) ? 2.0f : -2.0f, 0.0f});
}

// Shots fly inward, towards the middle of the stage, from whichever side they start on.
Vec2 ShotVelocity(Vec2 from) { return from.x < 0.0f ? Vec2{2.5f, 7.0f} : Vec2{-2.5f, 7.0f}; }

// ---- through the engine ----

struct EngineScene {
  explicit EngineScene(const std::vector<Item>& layout) : scene(registry) {
    world = &scene.AddSystem(std::make_unique<PhysicsWorld>());
    int n = 0;
    for (const Item& it : layout) {
      GameObject& o = scene.CreateObject("Item" + std::to_string(n++));
      o.transform().SetPosition(it.pos);
      auto addShape = [&](bool trigger) {
        if (it.radius > 0.0f) {
          auto& c = o.AddComponent<CircleCollider2D>();
          c.radius = it.radius;
          c.isTrigger = trigger;
        } else {
          auto& c = o.AddComponent<BoxCollider2D>();
          c.size = it.size;
          c.isTrigger = trigger;
        }
      };
      // Fixed items get a collider but no Rigidbody2D; the bare scene uses static bodies for them.
      if (it.kind == Kind::Wall || it.kind == Kind::Trigger) {
        addShape(it.kind == Kind::Trigger);
        continue;
      }
      auto& rb = o.AddComponent<Rigidbody2D>();
      addShape(false);
      switch (it.kind) {
        case Kind::Mover:
          rb.bodyType = RigidbodyType2D::Kinematic;
          movers.push_back(&rb);
          break;
        case Kind::Pendulum:
          // The pivot sits 2 above the body, the same point the bare scene passes to its joint.
          o.AddComponent<HingeJoint2D>().anchor = {0.0f, 2.0f};
          rb.SetAngularVelocity(60.0f);
          break;
        case Kind::Player:
          rb.freezePositionX = true;
          rb.freezeRotation = true;
          players.push_back(&rb);
          break;
        case Kind::Shot:
          shots.push_back(&rb);
          shotStarts.push_back(it.pos);
          break;
        default:
          break;
      }
    }
  }
  void Act(int step) {
    // The qualifier is needed: inside the class, plain Act would find this member and not the
    // shared template. The template passes only Player and Mover as kinds, so the callback treats
    // whatever is not a Player as a mover.
    upward::Act(
        step, players.size(), shots.size(), movers.size(),
        [&](Kind k, size_t i, Vec2 v) {
          (k == Kind::Player ? players : movers)[i]->SetVelocity(v);
        },
        [&](size_t i) {
          shots[i]->transform().SetPosition(shotStarts[i]);
          shots[i]->SetVelocity(ShotVelocity(shotStarts[i]));
        });
  }

  // The registry must stay declared before the scene, which is constructed from it; members are
  // initialised in declaration order.
  ComponentRegistry registry;
  Scene scene;
  PhysicsWorld* world = nullptr;
  std::vector<Rigidbody2D*> players, shots, movers;
  std::vector<Vec2> shotStarts;
};

// Runs the scripted pushes from FixedUpdate, as the game's components do.
class Driver final : public Component {
 public:
  explicit Driver(EngineScene& s) : s_(&s) {}
  // The first call passes step 0, which sets off the opening pushes.
  void FixedUpdate() override { s_->Act(step_++); }

 private:
  EngineScene* s_;
  int step_ = 0;
};

// ---- bare Box2D ----

struct BareScene {
  explicit BareScene(const std::vector<Item>& layout) : world(b2Vec2(0.0f, -9.81f)) {
    // A default definition makes a static body. It needs no shape, as it serves only as the fixed
    // end of the pendulum joints.
    b2BodyDef groundDef;
    b2Body* ground = world.CreateBody(&groundDef);
    for (const Item& it : layout) {
      b2BodyDef def;
      def.position.Set(it.pos.x, it.pos.y);
      switch (it.kind) {
        case Kind::Wall:
        case Kind::Trigger:
          def.type = b2_staticBody;
          break;
        case Kind::Mover:
          def.type = b2_kinematicBody;
          break;
        default:
          def.type = b2_dynamicBody;
          break;
      }
      def.fixedRotation = it.kind == Kind::Player;
      b2Body* body = world.CreateBody(&def);
      // Both shapes can live on the stack because CreateFixture clones the one that fd.shape
      // points to.
      b2PolygonShape box;
      b2CircleShape circle;
      b2FixtureDef fd;
      if (it.radius > 0.0f) {
        circle.m_radius = it.radius;
        fd.shape = &circle;
      } else {
        // SetAsBox takes half extents, so a 20 × 1 floor is passed as 10 and 0.5.
        box.SetAsBox(0.5f * it.size.x, 0.5f * it.size.y);
        fd.shape = &box;
      }
      fd.density = 1.0f;
      fd.friction = 0.4f;
      fd.isSensor = it.kind == Kind::Trigger;
      body->CreateFixture(&fd);
      if (it.kind == Kind::Pendulum) {
        b2RevoluteJointDef jd;
        jd.Initialize(body, ground, b2Vec2(it.pos.x, it.pos.y + 2.0f));
        world.CreateJoint(&jd);
        // Box2D works in radians: 60 degrees a second is about 1.05.
        body->SetAngularVelocity(60.0f * DEG_TO_RAD);
      }
      if (it.kind == Kind::Player) players.push_back(body);
      if (it.kind == Kind::Mover) movers.push_back(body);
      if (it.kind == Kind::Shot) {
        shots.push_back(body);
        shotStarts.push_back(it.pos);
      }
    }
  }
  void Act(int step) {
    upward::Act(
        step, players.size(), shots.size(), movers.size(),
        [&](Kind k, size_t i, Vec2 v) {
          (k == Kind::Player ? players : movers)[i]->SetLinearVelocity(b2Vec2(v.x, v.y));
        },
        [&](size_t i) {
          shots[i]->SetTransform(b2Vec2(shotStarts[i].x, shotStarts[i].y), 0.0f);
          const Vec2 v = ShotVelocity(shotStarts[i]);
          shots[i]->SetLinearVelocity(b2Vec2(v.x, v.y));
        });
  }
  void Step(int step) {
    // Pushes come before the step, so a new velocity already counts in the step of the same
    // number.
    Act(step);
    world.Step(STEP, 8, 3);
  }

  b2World world;
  std::vector<b2Body*> players, shots, movers;
  std::vector<Vec2> shotStarts;
};

// ---- one step of three stages ----

void BM_EngineStepThreeStages(benchmark::State& state) {
  EngineScene s(MakeLayout(3, 4));
  int step = 0;
  // The first 240 steps, two simulated seconds, run untimed so that bodies can fall and contacts
  // form. The counter carries on into the timed loop, which keeps the rhythm of the pushes
  // unbroken.
  for (; step < 240; ++step) {
    s.Act(step);
    s.world->PhysicsStep(s.scene, STEP);
  }
  for (auto _ : state) {
    s.Act(step++);
    s.world->PhysicsStep(s.scene, STEP);
  }
  // Both counters show the state after the last step, not an average over the run.
  state.counters["bodies"] = static_cast<double>(s.world->bodyCount());
  state.counters["contacts"] = static_cast<double>(s.world->contactCount());
}
BENCHMARK(BM_EngineStepThreeStages)->Unit(benchmark::kMicrosecond);

void BM_BareBox2DStepThreeStages(benchmark::State& state) {
  BareScene s(MakeLayout(3, 4));
  int step = 0;
  for (; step < 240; ++step) s.Step(step);
  for (auto _ : state) s.Step(step++);
  // Box2D counts static bodies too: 3 stages of 49 items, 4 pendulums and the ground make 152.
  state.counters["bodies"] = static_cast<double>(s.world.GetBodyCount());
  state.counters["contacts"] = static_cast<double>(s.world.GetContactCount());
}
BENCHMARK(BM_BareBox2DStepThreeStages)->Unit(benchmark::kMicrosecond);

// ---- one minute of one stage, headless ----

void BM_EngineMinuteOneStage(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration builds a fresh scene with the timer paused, so every measured minute starts
    // from the same layout.
    auto s = std::make_unique<EngineScene>(MakeLayout(1, 2));
    s->scene.CreateObject("Driver").AddComponent<Driver>(*s);
    s->scene.time().targetFrameRate = 30;
    SimulatedClock clock;
    Engine engine(s->scene, clock);
    state.ResumeTiming();
    while (s->scene.time().physicsStepCount < STEPS_PER_MINUTE) engine.RunFrame();
    state.PauseTiming();
    // Teardown is kept out of the measured time as well.
    s.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EngineMinuteOneStage)->Unit(benchmark::kMillisecond);

void BM_BareBox2DMinuteOneStage(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto s = std::make_unique<BareScene>(MakeLayout(1, 2));
    state.ResumeTiming();
    // Steps count from 0 in each iteration, so the whole script of pushes replays from its start.
    for (int step = 0; step < STEPS_PER_MINUTE; ++step) s->Step(step);
    state.PauseTiming();
    s.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BareBox2DMinuteOneStage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace upward

BENCHMARK_MAIN();
