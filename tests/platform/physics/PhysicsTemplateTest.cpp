/*
 * Builds physics objects from JSON text and checks that the fields reach the components and that
 * the result simulates. Text passes through LoadFromText to become a Template, then through
 * Instantiate to become objects in the fixture's scene. Both steps take an error string, and the
 * tests treat a null result as failure.
 */
#include <string>

#include "PhysicsFixture.h"
#include "platform/DataFolder.h"
#include "platform/Template.h"

namespace upward::test {
namespace {

// A small stage: a floor, a ball that falls onto it through a trigger, and a pendulum hung from
// a static pivot body.
constexpr const char* STAGE = R"({
  "name": "Stage",
  "children": [
    { "name": "Floor", "position": [0, -0.5],
      "components": [ { "type": "BoxCollider2D", "size": [10, 1] } ] },
    { "name": "Finish", "position": [0, 2],
      "components": [ { "type": "BoxCollider2D", "size": [10, 0.5], "isTrigger": true } ] },
    { "name": "Ball", "tag": "Player", "position": [0, 4],
      "components": [
        { "type": "Rigidbody2D", "bodyType": "Dynamic", "gravityScale": 2, "mass": 3,
          "freezePositionX": true, "freezeRotation": true },
        { "type": "CircleCollider2D", "radius": 0.25, "offset": [0, 0] } ] },
    { "name": "Pivot", "position": [6, 5],
      "components": [ { "type": "Rigidbody2D", "bodyType": "Static" } ] },
    { "name": "Pendulum", "position": [7, 5],
      "components": [
        { "type": "Rigidbody2D", "bodyType": 0, "angularDrag": 0 },
        { "type": "BoxCollider2D", "size": [0.4, 0.4] },
        { "type": "HingeJoint2D", "connectedBody": "../Pivot", "anchor": [-1, 0],
          "autoConfigureConnectedAnchor": false, "connectedAnchor": [0, 0] } ] }
  ]
})";

class PhysicsTemplateTest : public PhysicsTest {
 protected:
  // The library is built from data, so data must stay declared before it: members are initialised
  // in order of declaration. The world belongs to the base class and therefore exists already.
  PhysicsTemplateTest() : data(DataDir()), library(data, world.registry) {}
  DataFolder data;
  TemplateLibrary library;
};

TEST_F(PhysicsTemplateTest, SceneBuiltFromATemplateSimulates) {
  std::string error;
  const Template* t = library.LoadFromText("Prefabs/Test/PhysicsStage", STAGE, &error);
  ASSERT_NE(t, nullptr) << error;
  GameObject* stage = library.Instantiate(*t, scene(), nullptr, &error);
  ASSERT_NE(stage, nullptr) << error;
  GameObject* ball = stage->Find("Ball");
  auto* rb = ball->GetComponent<Rigidbody2D>();
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->gravityScale, 2.0f);
  EXPECT_EQ(rb->mass, 3.0f);
  EXPECT_TRUE(rb->freezePositionX);
  GameObject* finish = stage->Find("Finish");
  // Added before the first frame runs, so the probe is in place when the ball reaches the trigger.
  auto& finishProbe = finish->AddComponent<ContactProbe>();
  auto* hinge = stage->Find("Pendulum")->GetComponent<HingeJoint2D>();
  ASSERT_NE(hinge, nullptr);
  // The path "../Pivot" leads from the pendulum up to the stage and down to its sibling, and must
  // end at that object's body component.
  EXPECT_EQ(hinge->connectedBody.Get(), stage->Find("Pivot")->GetComponent<Rigidbody2D>());

  // At double gravity the ball needs about 0.62 s to fall 3.75 units, passing the trigger between
  // y = 2.25 and 1.75, and rests at its radius above the floor's top at 0.
  world.RunFor(2.0);
  EXPECT_EQ(finishProbe.enters, 1);
  EXPECT_EQ(finishProbe.exits, 1);
  EXPECT_EQ(finishProbe.log.front(), "enter Ball");
  EXPECT_NEAR(ball->transform().position().y, 0.25f, 0.02f);
  EXPECT_EQ(ball->transform().position().x, 0.0f);
  ASSERT_TRUE(hinge->IsConnected());
  // The pendulum swung down on its 1-unit arm around the pivot.
  const Vec2 p = stage->Find("Pendulum")->transform().position();
  EXPECT_NEAR((p - Vec2{6.0f, 5.0f}).Length(), 1.0f, 0.01f);
  // The arm length alone would also hold for a pendulum still at its start, level with the pivot
  // at y = 5.
  EXPECT_LT(p.y, 4.9f);
}

TEST_F(PhysicsTemplateTest, BadBodyTypeIsAClearErrorNamingTheField) {
  struct Case {
    const char* value;
    bool ok;
  };
  // The values are pasted into the JSON as they stand, so names carry their own quotes. A known
  // name or number is accepted; an unknown name, a number out of range, a fraction and a boolean
  // are not.
  const Case cases[] = {{R"("Kinematic")", true}, {"2", true},
                        {R"("Flying")", false},   {"7", false},
                        {"1.5", false},           {"true", false}};
  for (const Case& c : cases) {
    const std::string text =
        std::string(R"({ "name": "Thing", "components": [ { "type": "Rigidbody2D", "bodyType": )") +
        c.value + " } ] }";
    std::string error;
    const Template* t =
        library.LoadFromText(std::string("Prefabs/Test/Body") + c.value, text, &error);
    // An error may come from either step, so a case is judged by whether an object exists at the
    // end.
    GameObject* built = t != nullptr ? library.Instantiate(*t, scene(), nullptr, &error) : nullptr;
    EXPECT_EQ(built != nullptr, c.ok) << c.value << ": " << error;
    if (!c.ok) {
      EXPECT_NE(error.find("bodyType"), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace upward::test
