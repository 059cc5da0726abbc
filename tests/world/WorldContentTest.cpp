// The world's content templates in the real engine: characters dropped from their start
// positions onto the diamond and the display box, their animation states, the scenery and the
// particle bursts.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/DataFolder.h"
#include "platform/GameObject.h"
#include "platform/Template.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/anim/Animator.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/Collision2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/SpriteRenderer.h"
#include "support/TestScene.h"
#include "world/PlayerController.h"

namespace upward::test {
namespace {

// Records the triggers its object enters, and when.
class TouchProbe : public Component {
 public:
  std::vector<std::string> entered;
  double firstEnterTime = -1.0;
  void OnTriggerEnter2D(Collider2D& other) override {
    if (firstEnterTime < 0) firstEnterTime = scene().time().gameTime;
    entered.push_back(other.gameObject().name());
  }
};

class WorldContentTest : public ::testing::Test {
 protected:
  WorldContentTest() : data(DataDir()), library(data, world.registry) {
    world.scene->AddSystem(std::make_unique<PhysicsWorld>());
    world.scene->AddSystem(std::make_unique<AnimationSystem>());
  }

  // Instantiates a template; a failure is reported and ends only the test that asked (through
  // ASSERT_NO_FATAL_FAILURE at the call), never the whole test program.
  void Make(const std::string& path, GameObject*& out) {
    std::string error;
    out = library.Instantiate(path, *world.scene, nullptr, &error);
    ASSERT_NE(out, nullptr) << path << ": " << error;
  }

  TestWorld world;
  DataFolder data;
  TemplateLibrary library;
};

// The world box of a box collider on an unrotated, unscaled object.
struct Box {
  float left, right, bottom, top;
};
Box BoundsOf(const BoxCollider2D& c) {
  const Vec2 p = c.gameObject().transform().position();
  return {p.x + c.offset.x - c.size.x / 2, p.x + c.offset.x + c.size.x / 2,
          p.y + c.offset.y - c.size.y / 2, p.y + c.offset.y + c.size.y / 2};
}

struct Character {
  const char* path;
  Vec2 start;  // where the character set places it for a run
};
// Names the case by its template in test listings.
[[maybe_unused]] void PrintTo(const Character& c, std::ostream* os) { *os << c.path; }
constexpr Character CHARACTERS[] = {
    {"Prefabs/Players/Player1", {-0.22f, 3.77f}},  {"Prefabs/Players/Player2", {-0.266f, 3.7f}},
    {"Prefabs/Players/Player3", {-0.272f, 3.51f}}, {"Prefabs/Players/Player4", {-0.266f, 3.7f}},
    {"Prefabs/Players/Player5", {-0.272f, 3.51f}},
};

class CharacterTest : public WorldContentTest, public ::testing::WithParamInterface<Character> {};

TEST_P(CharacterTest, FallsFromItsStartThroughTheDiamondOntoTheDisplayBox) {
  GameObject* boxMade = nullptr;
  ASSERT_NO_FATAL_FAILURE(Make("Prefabs/Property/DisplayBox", boxMade));
  GameObject& box = *boxMade;
  GameObject* diamondMade = nullptr;
  ASSERT_NO_FATAL_FAILURE(Make("Prefabs/Property/Diamond", diamondMade));
  GameObject& diamond = *diamondMade;
  GameObject* playerMade = nullptr;
  ASSERT_NO_FATAL_FAILURE(Make(GetParam().path, playerMade));
  GameObject& player = *playerMade;
  player.transform().SetPosition(GetParam().start);
  auto& probe = player.AddComponent<TouchProbe>();

  ASSERT_TRUE(player.CompareTag("Player"));
  auto* collider = player.GetComponent<BoxCollider2D>();
  auto* rb = player.GetComponent<Rigidbody2D>();
  ASSERT_NE(collider, nullptr);
  ASSERT_NE(rb, nullptr);
  ASSERT_NE(player.GetComponent<PlayerController>(), nullptr);
  EXPECT_FALSE(collider->isTrigger);
  EXPECT_EQ(rb->bodyType, RigidbodyType2D::Dynamic);

  auto* boxCollider = box.GetComponent<BoxCollider2D>();
  auto* gemTrigger = diamond.GetComponent<BoxCollider2D>();
  ASSERT_NE(boxCollider, nullptr);
  ASSERT_NE(gemTrigger, nullptr);
  EXPECT_FALSE(boxCollider->isTrigger);
  // Standing on the box must not keep the diamond's trigger touched when it is shown again.
  EXPECT_GT(BoundsOf(*gemTrigger).bottom, BoundsOf(*boxCollider).top);
  // The character starts clear of the diamond, so the touch comes from the fall.
  EXPECT_GT(BoundsOf(*collider).bottom, BoundsOf(*gemTrigger).top);

  world.RunFor(2.0);

  // The diamond fired on the way down (it hides itself when touched).
  ASSERT_EQ(probe.entered.size(), 1u);
  EXPECT_EQ(probe.entered[0], diamond.name());
  EXPECT_LT(probe.firstEnterTime, 0.5);
  EXPECT_FALSE(diamond.activeSelf());
  const Box feet = BoundsOf(*collider);
  EXPECT_NEAR(feet.bottom, BoundsOf(*boxCollider).top, 0.02f);
  EXPECT_NEAR(feet.bottom, 2.6f, 0.05f);
  EXPECT_FLOAT_EQ(player.transform().position().x, GetParam().start.x);
  EXPECT_NEAR(rb->velocity().y, 0.0f, 0.05f);
  // At rest on the box the velocity the controller feeds reads as standing.
  auto* anim = player.GetComponent<Animator>();
  ASSERT_NE(anim, nullptr);
  anim->SetFloat("Velocity", rb->velocity().y);
  world.Frames(2);
  EXPECT_EQ(anim->currentStateName(), "Idle");
}

TEST_P(CharacterTest, AnimationStatesFollowTheControllerParameters) {
  GameObject* playerMade = nullptr;
  ASSERT_NO_FATAL_FAILURE(Make(GetParam().path, playerMade));
  GameObject& player = *playerMade;
  player.GetComponent<Rigidbody2D>()->gravityScale = 0.0f;
  auto* anim = player.GetComponent<Animator>();
  ASSERT_NE(anim, nullptr);
  ASSERT_TRUE(anim->HasParameter("Velocity"));
  ASSERT_TRUE(anim->HasParameter("IsPickUp"));
  ASSERT_TRUE(anim->HasParameter("IsDeath"));
  GameObject* body = player.Find("Body");
  ASSERT_NE(body, nullptr);
  auto* sprite = body->GetComponent<SpriteRenderer>();
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->sortingLayer, 20);

  // One run's sequence of parameter changes, as the game makes them, and the state each reads as.
  struct Step {
    const char* what;
    float velocity;
    bool pickup;
    bool death;
    const char* state;
  };
  const Step steps[] = {
      {"spawned", 0.0f, false, false, "Idle"},
      {"pickup pause", 0.0f, true, false, "Pickup"},
      {"play starts", 0.0f, false, false, "Idle"},
      {"jump", 3.5f, false, false, "Climb"},
      {"near the top of a jump", 0.05f, false, false, "Climb"},
      {"falling", -1.5f, false, false, "Fall"},
      {"landed on a floor", 0.0f, false, false, "Idle"},
      {"jump again", 3.5f, false, false, "Climb"},
      {"finish line: idle value while it falls back", -1.0f, false, false, "Fall"},
      {"diamond touched", -1.0f, true, false, "Pickup"},
      {"pause over, play not yet feeding speed", -1.0f, false, false, "Ready"},
      {"speed fed again", 0.0f, false, false, "Idle"},
      {"falling off", -2.0f, false, false, "Fall"},
      {"killed", -2.0f, false, true, "Death"},
      {"still dead while falling", -4.0f, false, true, "Death"},
      {"respawned", 0.0f, false, false, "Idle"},
  };
  for (const Step& s : steps) {
    anim->SetFloat("Velocity", s.velocity);
    anim->SetBool("IsPickUp", s.pickup);
    anim->SetBool("IsDeath", s.death);
    world.Frames(1);
    EXPECT_EQ(anim->currentStateName(), s.state) << s.what;
    if (std::string(s.state) == "Ready") {
      // the pose is the standing one, not a fall
      world.Frames(1);
      EXPECT_EQ(anim->currentStateName(), "Ready") << s.what;
    }
  }
  // The death pose shows the death frame; a respawn brings the frames back from it.
  anim->SetBool("IsDeath", true);
  world.RunFor(0.9);
  EXPECT_EQ(sprite->frame, 6);
  EXPECT_LT(sprite->color.a, 1.0f);
  anim->SetBool("IsDeath", false);
  anim->SetFloat("Velocity", 0.0f);
  world.RunFor(0.1);
  EXPECT_LE(sprite->frame, 1);
  EXPECT_FLOAT_EQ(sprite->color.a, 1.0f);
  EXPECT_LT(std::abs(body->transform().localRotation()), 5.0f);
}

INSTANTIATE_TEST_SUITE_P(Characters, CharacterTest, ::testing::ValuesIn(CHARACTERS),
                         [](const auto& param) {
                           return "Player" + std::to_string(param.index + 1);
                         });

TEST_F(WorldContentTest, EveryBackgroundCoversTheViewWithMarginForWideWindows) {
  for (int i = 1; i <= 5; ++i) {
    const std::string path = "Prefabs/Backgrounds/BG" + std::to_string(i);
    GameObject* bgMade = nullptr;
    ASSERT_NO_FATAL_FAILURE(Make(path, bgMade));
    GameObject& bg = *bgMade;
    std::vector<SpriteRenderer*> sprites;
    bg.GetComponentsInChildren(sprites);
    ASSERT_FALSE(sprites.empty()) << path;
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    for (SpriteRenderer* s : sprites) {
      EXPECT_EQ(s->sortingLayer, 0) << path;
      const Vec2 p = s->gameObject().transform().position();
      left = std::min(left, p.x - s->size.x * s->pivot.x);
      right = std::max(right, p.x + s->size.x * (1 - s->pivot.x));
      bottom = std::min(bottom, p.y - s->size.y * s->pivot.y);
      top = std::max(top, p.y + s->size.y * (1 - s->pivot.y));
    }
    EXPECT_LE(left, -5.0f) << path;
    EXPECT_GE(right, 5.0f) << path;
    EXPECT_LE(bottom, 2.0f) << path;
    EXPECT_GE(top, 12.0f) << path;
    EXPECT_EQ(bg.GetComponentInChildren<BoxCollider2D>(true), nullptr) << path;
  }
}

TEST_F(WorldContentTest, RopeSwingsOnlyWhileMoveIsSetAndBlocksNothing) {
  GameObject* ropeMade = nullptr;
  ASSERT_NO_FATAL_FAILURE(Make("Prefabs/Property/Rope", ropeMade));
  GameObject& rope = *ropeMade;
  EXPECT_EQ(rope.GetComponentInChildren<BoxCollider2D>(true), nullptr);
  auto* anim = rope.GetComponent<Animator>();
  ASSERT_NE(anim, nullptr);
  world.Frames(2);
  EXPECT_EQ(anim->currentStateName(), "Hang");
  anim->SetBool("Move", true);
  world.Frames(1);
  EXPECT_EQ(anim->currentStateName(), "Swing");
  anim->SetBool("Move", false);
  world.Frames(1);
  EXPECT_EQ(anim->currentStateName(), "Hang");
}

TEST_F(WorldContentTest, ParticleBurstsPlayOnEnableAndAreOverSoonAfterTheyAreHidden) {
  struct Burst {
    const char* path;
    double shownFor;  // how long the game shows it
  };
  for (const Burst b :
       {Burst{"Prefabs/Particles/Death", 0.15}, Burst{"Prefabs/Particles/Diamond", 0.5}}) {
    GameObject* fxMade = nullptr;
    ASSERT_NO_FATAL_FAILURE(Make(b.path, fxMade));
    GameObject& fx = *fxMade;
    fx.SetActive(false);
    world.Frames(1);
    std::vector<ParticleSystem*> systems;
    fx.GetComponentsInChildren(systems, true);
    ASSERT_FALSE(systems.empty()) << b.path;
    fx.SetActive(true);
    world.Frames(1);
    for (ParticleSystem* s : systems) {
      EXPECT_GT(s->particleCount(), 0) << b.path << " " << s->gameObject().name();
      EXPECT_EQ(s->sortingLayer, 30) << b.path;
      // Nothing lives much past the time it is shown, so no burst is cut off visibly late.
      EXPECT_LE(s->lifetimeMax, b.shownFor * 2.0 + 0.01) << b.path;
    }
  }
}

}  // namespace
}  // namespace upward::test
