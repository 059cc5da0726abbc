/*
 * Checks how JSON object templates are loaded from a data folder, built into a scene and refused
 * when wrong. Tests write files into a temporary folder, then call Load to get a template or
 * Instantiate to build its tree under a parent or at the scene's root. Component types are
 * registered with named fields first, since the files refer to types and fields by those names.
 * The good cases inspect the built objects and when their hooks ran; the bad ones search the error
 * text for the place and the reason.
 */
#include <gtest/gtest.h>

#include "platform/DataFolder.h"
#include "platform/Template.h"
#include "support/TestScene.h"

namespace upward::test {
namespace {

class Barrel : public Component {
 public:
  int rounds = 3;
  void Awake() override { awokeWithRounds = rounds; }
  // Stays -1 until Awake runs, so a test can tell a hook that never ran from one that saw the
  // default 3 or the file's value.
  int awokeWithRounds = -1;
};

// Has one field for each kind of value the tests load from JSON: numbers, text, vector, colour,
// list, and references to an object and to a component.
class Turret : public Component {
 public:
  int power = 1;
  float speed = 0.5f;
  std::string label = "none";
  Vec2 aim{};
  Color tint{};
  std::vector<int> pattern;
  Ref<GameObject> laser;
  Ref<Barrel> barrel;
  bool barrelReadyAtAwake = false;
  int fired = 0;
  // Records whether the reference was already resolved when the hook ran; checking it after the
  // build could not show the order.
  void Awake() override { barrelReadyAtAwake = static_cast<bool>(barrel); }
  void Fire(int n) { fired += n; }
};

struct TemplateTest : ::testing::Test {
  TemplateTest() : data(dir.str()), library(data, world.registry) {
    world.registry.Register<Barrel>("Barrel").Field("rounds", &Barrel::rounds);
    // The registered name is what files, overrides and error messages use, so this class appears
    // as Gun in the JSON and not as Turret.
    world.registry.Register<Turret>("Gun")
        .Field("power", &Turret::power)
        .Field("speed", &Turret::speed)
        .Field("label", &Turret::label)
        .Field("aim", &Turret::aim)
        .Field("tint", &Turret::tint)
        .Field("pattern", &Turret::pattern)
        .Field("laser", &Turret::laser)
        .Field("barrel", &Turret::barrel)
        .Operation("Fire", &Turret::Fire);
  }
  // Writes the text as a file, expects the load to fail and returns the message. The path goes to
  // Load without its extension, which is added only for the file on disk. If the load succeeds by
  // mistake, the test carries on with whatever text was set.
  std::string Error(const std::string& path, const std::string& json) {
    dir.Write(path + ".json", json);
    std::string error;
    EXPECT_EQ(library.Load(path, &error), nullptr);
    return error;
  }

  // The order of these members matters: data is built from dir, and library from data and world's
  // registry, so each must be declared after what it uses.
  TestWorld world;
  TempDir dir;
  DataFolder data;
  TemplateLibrary library;
};

// The reference paths start at the object that holds the component, so Gun/Barrel is the root's
// grandchild. Here Gun is both a child object's name and the root's component type. The barrel
// field takes the Barrel component found on the object its path names.
constexpr const char* TURRET = R"({
  "name": "Turret", "tag": "Danger", "position": [1, 2], "rotation": 45,
  "components": [{"type": "Gun", "power": 7, "speed": 2.5, "label": "left", "aim": [0, 1],
                  "tint": "#FF000080", "pattern": [1, 2, 3], "laser": "Gun/Laser",
                  "barrel": "Gun/Barrel"}],
  "children": [{"name": "Gun", "children": [
      {"name": "Barrel", "components": [{"type": "Barrel", "rounds": 9}]},
      {"name": "Laser", "active": false}]}]
})";

TEST_F(TemplateTest, BuildsTheTreeWithFieldsAndReferencesBeforeAnyHook) {
  dir.Write("Prefabs/Turret.json", TURRET);
  GameObject& parent = world.scene->CreateObject("Stage");
  std::string error;
  GameObject* t = library.Instantiate("Prefabs/Turret", *world.scene, &parent, &error);
  ASSERT_NE(t, nullptr) << error;
  EXPECT_EQ(t->Path(), "/Stage/Turret");
  EXPECT_EQ(t->tag(), "Danger");
  EXPECT_FLOAT_EQ(t->transform().localRotation(), 45);
  auto* turret = t->GetComponent<Turret>();
  ASSERT_NE(turret, nullptr);
  EXPECT_EQ(turret->power, 7);
  EXPECT_FLOAT_EQ(turret->speed, 2.5f);
  EXPECT_EQ(turret->label, "left");
  EXPECT_EQ(turret->aim, (Vec2{0, 1}));
  // The last two hex digits of the colour are its alpha: 80 is 128, which gives 128 / 255, about
  // 0.502.
  EXPECT_NEAR(turret->tint.a, 128.0f / 255.0f, 1e-6f);
  EXPECT_EQ(turret->pattern, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(turret->laser.Get(), t->Find("Gun/Laser"));
  EXPECT_FALSE(turret->laser->activeSelf());
  EXPECT_EQ(turret->barrel->rounds, 9);
  EXPECT_TRUE(turret->barrelReadyAtAwake);
  EXPECT_EQ(turret->barrel->awokeWithRounds, 9);
  // An empty string means the call succeeded; an unknown operation returns a message instead. The
  // argument 2 is added to a count of 0.
  EXPECT_EQ(world.registry.Call(*turret, "Fire", OperationArg{2}), "");
  EXPECT_EQ(turret->fired, 2);
  EXPECT_NE(world.registry.Call(*turret, "Reload"), "");
}

TEST_F(TemplateTest, InstantiatingUnderAnInactiveParentWakesNothing) {
  dir.Write("Prefabs/Turret.json", TURRET);
  GameObject& parent = world.scene->CreateObject("Hidden");
  parent.SetActive(false);
  GameObject* t = library.Instantiate("Prefabs/Turret", *world.scene, &parent);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetComponent<Turret>()->barrel->awokeWithRounds, -1);
  parent.SetActive(true);
  // Activating the parent runs the delayed hooks, which see the 9 from the file because the fields
  // were set at build time.
  EXPECT_EQ(t->GetComponent<Turret>()->barrel->awokeWithRounds, 9);
}

TEST_F(TemplateTest, NestedTemplatesTakeOverrides) {
  dir.Write("Prefabs/Turret.json", TURRET);
  dir.Write("Prefabs/Stage1.json", R"({"name": "Stage1", "children": [
      {"template": "Prefabs/Turret", "name": "Left", "position": [-1, 0]},
      {"template": "Prefabs/Turret", "name": "Right", "active": false}]})");
  GameObject* s = library.Instantiate("Prefabs/Stage1", *world.scene, nullptr);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->Find("Left/Gun/Barrel"), nullptr);
  EXPECT_EQ(s->Find("Left")->tag(), "Danger");
  EXPECT_EQ(s->Find("Left")->transform().localPosition(), (Vec2{-1, 0}));
  EXPECT_FALSE(s->Find("Right")->activeSelf());
  // Each use gets its own copy of the tree, and its references must point into that copy.
  // Comparing against the Barrel below Right would catch a link into Left.
  EXPECT_EQ(s->Find("Right")->GetComponent<Turret>()->barrel.Get(),
            s->Find("Right/Gun/Barrel")->GetComponent<Barrel>());
}

// One faulty file and a part its error must contain. Matching only a part leaves the rest of the
// wording free to change.
struct BadCase {
  const char* json;
  const char* mustMention;
};

TEST_F(TemplateTest, AUseChangesOnlyTheFieldsAndObjectsItNames) {
  dir.Write("Prefabs/Turret.json", TURRET);
  dir.Write("Prefabs/Stage1.json", R"({"name": "Stage1", "children": [
      {"template": "Prefabs/Turret", "name": "Left",
       "overrides": {".": {"Gun": {"power": 2, "aim": [1, 0], "enabled": false}},
                     "Gun/Barrel": {"position": [0.5, 0], "Barrel": {"rounds": 4}},
                     "Gun/Laser": {"active": true}}},
      {"template": "Prefabs/Turret", "name": "Plain"}]})");
  // Override keys are object paths from the used template's root, with a dot for the root itself.
  // Below a path, a key is either one of the object's own values, such as position or active, or a
  // component type with the fields to change.
  GameObject* s = library.Instantiate("Prefabs/Stage1", *world.scene, nullptr);
  ASSERT_NE(s, nullptr);
  const Turret* left = s->Find("Left")->GetComponent<Turret>();
  EXPECT_EQ(left->power, 2);
  EXPECT_EQ(left->aim, (Vec2{1, 0}));
  EXPECT_FALSE(left->enabled());
  EXPECT_FLOAT_EQ(left->speed, 2.5f);  // what the use leaves alone is the template's
  EXPECT_EQ(left->label, "left");
  EXPECT_EQ(left->barrel->rounds, 4);
  EXPECT_EQ(left->barrel.Get(), s->Find("Left/Gun/Barrel")->GetComponent<Barrel>());
  EXPECT_EQ(s->Find("Left/Gun/Barrel")->transform().localPosition(), (Vec2{0.5f, 0}));
  EXPECT_TRUE(s->Find("Left/Gun/Laser")->activeSelf());
  // Neither another use nor the template itself sees the change.
  for (GameObject* t : {s->Find("Plain"), library.Instantiate("Prefabs/Turret", *world.scene,
                                                              nullptr)}) {
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetComponent<Turret>()->power, 7);
    EXPECT_TRUE(t->GetComponent<Turret>()->enabled());
    EXPECT_EQ(t->GetComponent<Turret>()->barrel->rounds, 9);
    EXPECT_FALSE(t->Find("Gun/Laser")->activeSelf());
  }
}

TEST_F(TemplateTest, AnOverrideThatMissesSaysWhereAndWhy) {
  dir.Write("Prefabs/Turret.json", TURRET);
  // Overrides pick a component by its type name, so two Barrels on one object make the name
  // ambiguous.
  dir.Write("Prefabs/Twice.json",
            R"({"components": [{"type": "Barrel"}, {"type": "Barrel"}]})");
  // The root's position is refused under the dot path; a use gives it beside its template key
  // instead, as Left does in the nesting test above.
  const BadCase cases[] = {
      {R"({"overrides": {".": {}}})", "/overrides: overrides need a template"},
      {R"({"template": "Prefabs/Turret", "overrides": {"Gun/Nope": {}}})",
       "/overrides/Gun/Nope: no object \"Gun/Nope\""},
      {R"({"template": "Prefabs/Turret", "overrides": {".": {"position": [0, 0]}}})",
       "/overrides/./position: the root's own values"},
      {R"({"template": "Prefabs/Turret", "overrides": {".": {"Barrel": {}}}})",
       "/overrides/./Barrel: the object has no Barrel"},
      {R"({"template": "Prefabs/Twice", "overrides": {".": {"Barrel": {}}}})",
       "more than one Barrel"},
      {R"({"template": "Prefabs/Turret", "overrides": {".": {"Gun": {"powr": 1}}}})",
       "/overrides/./Gun/powr: Gun has no field"},
      {R"({"template": "Prefabs/Turret", "overrides": {".": {"Gun": {"power": "high"}}}})",
       "/overrides/./Gun/power: Gun.power: expected an integer"},
      {R"({"template": "Prefabs/Turret", "overrides": {"Gun": {"position": [1]}}})",
       "/overrides/Gun/position: expected [x, y]"},
      {R"({"template": "Prefabs/Turret", "overrides": [1]})", "expected an object of paths"},
  };
  int i = 0;
  for (const BadCase& c : cases) {
    const std::string path = "Prefabs/Over" + std::to_string(i++);
    const std::string error = Error(path, c.json);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    // The index was already advanced when the path was made, so i - 1 is the number of the current
    // case and of its file.
    EXPECT_NE(error.find(c.mustMention), std::string::npos) << "case " << i - 1 << ": " << error;
  }
}

TEST_F(TemplateTest, ErrorsNameTheFileAndTheField) {
  // The order of these cases matters. Files are numbered from 0, so the one that includes
  // Prefabs/Bad9 must stay tenth to include itself; a case added before it would make it name
  // another file.
  const BadCase cases[] = {
      {R"({"name": "X",)", "not valid JSON"},
      {R"([1, 2])", "expected an object"},
      {R"({"nmae": "X"})", "/nmae: unknown key"},
      {R"({"components": [{"type": "Nope"}]})",
       "/components/0/type: unknown component type \"Nope\""},
      {R"({"components": [{"type": "Gun", "powr": 1}]})", "/components/0/powr: Gun has no field"},
      {R"({"components": [{"type": "Gun", "power": "high"}]})",
       "/components/0/power: Gun.power: expected an integer"},
      {R"({"components": [{"type": "Gun", "tint": "red"}]})", "Gun.tint"},
      {R"({"children": [{"position": [1]}]})", "/children/0/position: expected [x, y]"},
      {R"({"children": [{"template": "Prefabs/Missing"}]})",
       "/children/0/template: template Prefabs/Missing"},
      {R"({"children": [{"template": "Prefabs/Bad9"}]})", "includes itself"},
      {R"({"position": [1e999, 0]})", "number overflow"},
  };
  int i = 0;
  for (const BadCase& c : cases) {
    const std::string path = "Prefabs/Bad" + std::to_string(i++);
    const std::string error = Error(path, c.json);
    EXPECT_NE(error.find("Prefabs/Bad"), std::string::npos) << error;
    EXPECT_NE(error.find(c.mustMention), std::string::npos) << "case " << i - 1 << ": " << error;
  }
  std::string error;
  EXPECT_EQ(library.Load("Prefabs/NotThere", &error), nullptr);
  EXPECT_NE(error.find("Prefabs/NotThere"), std::string::npos);
  // A path that climbs out of the data folder gives no template, just as a missing file does.
  EXPECT_EQ(library.Load("../outside", &error), nullptr);
}

// A chain of templates, each holding the next as its only child; the last is a plain object.
void WriteChain(const TempDir& dir, const std::string& prefix, int length) {
  // For length 3, file 0 holds file 1, file 1 holds file 2, and file 2 is an empty object, so the
  // chain is exactly length objects deep.
  for (int i = 0; i < length; ++i) {
    const std::string next = prefix + std::to_string(i + 1);
    dir.Write(prefix + std::to_string(i) + ".json",
              i + 1 < length ? R"({"children": [{"template": ")" + next + R"("}]})" : "{}");
  }
}

std::string Repeat(const std::string& part, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += part;
  return out;
}

TEST_F(TemplateTest, NestingDeeperThan64IsRefusedWithoutExhaustingTheStack) {
  // Owns its text, unlike BadCase, because the JSON is put together at run time. The short label
  // identifies a case in failure output, where the JSON would be far too long.
  struct DeepCase {
    const char* what;
    std::string json;
  };
  // The unclosed text is also invalid JSON, yet the depth message is expected, so the limit has to
  // act before the parser reaches the end. The 65 arrays are just one past the limit, while the
  // 15000 levels would strain a recursive parser's stack.
  const DeepCase cases[] = {
      {"children 15000 deep", Repeat(R"({"children": [)", 15000) + "{}" + Repeat("]}", 15000)},
      {"a field value 15000 deep", R"({"components": [{"type": "Turret", "pattern": )" +
                                       Repeat("[", 15000) + Repeat("]", 15000) + "}]}"},
      {"an unclosed 15000 deep", Repeat("[", 15000)},
      {"65 arrays", Repeat("[", 65) + Repeat("]", 65)},
  };
  int i = 0;
  for (const DeepCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string error = Error("Prefabs/Deep" + std::to_string(i++), c.json);
    EXPECT_NE(error.find("nested more than 64 deep"), std::string::npos) << error;
  }
  // Brackets inside strings are text, not nesting.
  dir.Write("Prefabs/Quoted.json", R"({"name": ")" + Repeat("[{", 100) + R"(\"]"})");
  // The name holds 200 opening brackets, then an escaped quote and a closing bracket. A depth
  // count must skip all of them, and must not take the escaped quote for the end of the string.
  EXPECT_NE(library.Load("Prefabs/Quoted"), nullptr);
}

TEST_F(TemplateTest, NestedTemplatesCountTowardsTheDepth) {
  WriteChain(dir, "Prefabs/Fits", 64);
  const Template* fits = library.Load("Prefabs/Fits0");
  ASSERT_NE(fits, nullptr);
  // Height counts objects from the template down to its deepest descendant: the plain object in
  // Fits63 is 1, and each file above adds one, up to 64 at Fits0.
  EXPECT_EQ(fits->height, 64);
  GameObject* built = library.Instantiate(*fits, *world.scene, nullptr);
  ASSERT_NE(built, nullptr);

  WriteChain(dir, "Prefabs/Long", 65);
  std::string error;
  EXPECT_EQ(library.Load("Prefabs/Long0", &error), nullptr);
  EXPECT_NE(error.find("nested more than 64 deep"), std::string::npos) << error;

  // One more level on top of a template that is already 64 deep is refused as well.
  dir.Write("Prefabs/OnTop.json", R"({"children": [{"template": "Prefabs/Fits0"}]})");
  // The outer object makes 64 + 1 = 65 levels. This file's own brackets are only a few deep, so
  // the limit must count the included template's height too.
  EXPECT_EQ(library.Load("Prefabs/OnTop", &error), nullptr);
  EXPECT_NE(error.find("objects nested more than 64 deep"), std::string::npos) << error;

  // A chain of 1000 files stops at the limit rather than recursing through all of them.
  WriteChain(dir, "Prefabs/Endless", 1000);
  EXPECT_EQ(library.Load("Prefabs/Endless0", &error), nullptr);
  EXPECT_NE(error.find("nested more than 64 deep"), std::string::npos);
}

TEST_F(TemplateTest, UnresolvedReferenceFailsInstantiationAndLeavesNothingBehind) {
  dir.Write("Prefabs/Broken.json", R"({"name": "Broken", "components": [
      {"type": "Gun", "laser": "Gun/Nothing"}]})");
  std::string error;
  // The scene's root count is taken first, so that a partly built tree left behind by the failure
  // would show.
  const size_t before = world.scene->roots().size();
  EXPECT_EQ(library.Instantiate("Prefabs/Broken", *world.scene, nullptr, &error), nullptr);
  EXPECT_NE(error.find("Prefabs/Broken.json: /components/0/laser: no object at \"Gun/Nothing\""),
            std::string::npos)
      << error;
  EXPECT_EQ(world.scene->roots().size(), before);
  // The dot path resolves to the object itself, which has a Gun but no Barrel. The object is found
  // and the component is not, hence a different message from the case above.
  dir.Write("Prefabs/WrongType.json", R"({"components": [{"type": "Gun", "barrel": "."}]})");
  EXPECT_EQ(library.Instantiate("Prefabs/WrongType", *world.scene, nullptr, &error), nullptr);
  EXPECT_NE(error.find("no component of the wanted type"), std::string::npos) << error;
}

}  // namespace
}  // namespace upward::test
