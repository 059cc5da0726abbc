/*
 * Checks which button receives a press and what a click then does. Most tests start from
 * TwoButtons, which lays out two overlapping buttons and counts their clicks through listeners; a
 * test changes one property, taps a screen point and compares the counts. State that shows on
 * screen, such as sprite and tint, is read after Frame has run. The last two tests build buttons
 * from template text instead, to check that click bindings are resolved and that bad ones are
 * refused.
 */
#include <gtest/gtest.h>

#include "platform/DataFolder.h"
#include "platform/Template.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITestScene.h"

namespace upward::test {
namespace {

// Two buttons overlapping in the middle of a 540×960 screen; B is drawn over A.
struct TwoButtons : UIScene {
  GameObject* a;
  GameObject* b;
  Button* buttonA;
  Button* buttonB;
  int clicksA = 0;
  int clicksB = 0;
  // At one canvas unit to a pixel, A is centred at x 170 and covers -30 to 370, while B is centred
  // at 370 and covers 170 to 570. So 270 lies in both, and 150 lies in A alone.
  const Vec2 overlap{270, 480};  // screen pixels: inside both
  const Vec2 onlyA{150, 480};

  TwoButtons() {
    a = &Element("A", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-100, 0}, {400, 200});
    b = &Element("B", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 0}, {400, 200});
    buttonA = &a->AddComponent<Button>();
    buttonB = &b->AddComponent<Button>();
    // The listeners capture this and count into this very object, so a scene must not be copied or
    // moved once built.
    buttonA->AddListener([this] { ++clicksA; });
    buttonB->AddListener([this] { ++clicksB; });
    Frame();
  }
};

TEST(Button, TheTopmostElementTakesThePress) {
  TwoButtons s;
  s.Tap(s.overlap);
  EXPECT_EQ(s.clicksB, 1);
  EXPECT_EQ(s.clicksA, 0);
  s.Tap(s.onlyA);
  EXPECT_EQ(s.clicksA, 1);
  EXPECT_EQ(s.clicksB, 1);
}

TEST(Button, ANonInteractableButtonTakesThePressButNoClick) {
  TwoButtons s;
  s.buttonB->interactable = false;
  s.Tap(s.overlap);
  EXPECT_EQ(s.clicksB, 0);
  EXPECT_EQ(s.clicksA, 0);  // B still lies on top of A
  EXPECT_FALSE(s.buttonB->isPressed());
}

// Unlike a button that is not interactable, an inactive object no longer covers what lies below
// it, so the same point now clicks A.
TEST(Button, AnInactiveButtonTakesNothingAndWhatLiesUnderItDoes) {
  TwoButtons s;
  s.b->SetActive(false);
  s.Tap(s.overlap);
  EXPECT_EQ(s.clicksB, 0);
  EXPECT_EQ(s.clicksA, 1);
  s.b->SetActive(true);
  s.Tap(s.overlap);
  EXPECT_EQ(s.clicksB, 1);
}

TEST(Button, ADisabledButtonComponentIgnoresClicks) {
  TwoButtons s;
  s.buttonB->SetEnabled(false);
  s.Tap(s.overlap);
  EXPECT_EQ(s.clicksB, 0);
  s.buttonB->SetEnabled(true);
  s.Tap(s.overlap);
  EXPECT_EQ(s.clicksB, 1);
}

TEST(Button, PressedSpriteAndTintShowWhileHeldAndAReleaseElsewhereIsNoClick) {
  TwoButtons s;
  s.buttonB->pressedSprite = "Sprites/pressed";
  s.b->GetComponent<Image>()->sprite = "Sprites/normal";
  // Press and release are sent separately here, with a frame between them, so that the held state
  // can be seen.
  s.pointer->Press(s.overlap);
  s.Frame();
  const Image* img = s.b->GetComponent<Image>();
  EXPECT_TRUE(s.buttonB->isPressed());
  EXPECT_EQ(img->activeSprite(), "Sprites/pressed");
  EXPECT_EQ(img->stateTint, s.buttonB->pressedColor);
  // The point lies outside both buttons. Letting go there ends the press and restores the normal
  // look without a click.
  s.pointer->Release({10, 10});
  s.Frame();
  EXPECT_EQ(s.clicksB, 0);
  EXPECT_EQ(img->activeSprite(), "Sprites/normal");
  EXPECT_EQ(img->stateTint, s.buttonB->normalColor);

  // The disabled tint needs no pointer input; the next frame applies it.
  s.buttonB->interactable = false;
  s.Frame();
  EXPECT_EQ(img->stateTint, s.buttonB->disabledColor);
}

TEST(Button, ABlockingImageAboveEatsThePressUnlessItTakesNoRaycasts) {
  TwoButtons s;
  // Anchors from 0 to 1 with no extra size stretch the cover over its whole parent. It is added
  // last, so it lies above both buttons.
  GameObject& cover = s.Element("Cover", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  s.Tap(s.overlap);
  EXPECT_EQ(s.clicksB, 0);
  cover.GetComponent<Image>()->raycastTarget = false;
  s.Tap(s.overlap);
  EXPECT_EQ(s.clicksB, 1);
}

TEST(Button, APressOnALabelInsideTheButtonGoesToTheButton) {
  TwoButtons s;
  // The label is a child of B and fills it, so it is the first thing hit. The press must then pass
  // up to the button that contains it.
  GameObject& label = s.Element("Label", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, s.b, false);
  label.AddComponent<Text>().raycastTarget = true;
  s.Tap(s.overlap);
  EXPECT_EQ(s.clicksB, 1);
}

TEST(Button, TemplateBindingsCallOperationsByNameWithTheirArgument) {
  UIScene s;
  DataFolder data(TempDir().str());
  TemplateLibrary library(data, s.world.registry);
  std::string error;
  const Template* t = library.LoadFromText("Prefabs/Test/Panel", R"({
    "name": "Panel",
    "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
    "children": [
      {"name": "Go", "components": [
        {"type": "RectTransform", "sizeDelta": [300, 300]},
        {"type": "Image"},
        {"type": "Button", "onClick": [
          {"target": "../Label", "component": "Text", "operation": "SetText", "argument": "clicked"},
          {"target": "../Missing", "component": "Text", "operation": "SetText", "argument": "x"}]}]},
      {"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "idle"}]}
    ]})",
                                           &error);
  ASSERT_NE(t, nullptr) << error;
  GameObject* panel = library.Instantiate(*t, *s.world.scene, s.canvasObject, &error);
  ASSERT_NE(panel, nullptr) << error;
  Text* label = panel->Find("Label")->GetComponent<Text>();
  int codeClicks = 0;
  // A listener added in code and the bindings from the template share the same event, and one
  // click must run both.
  panel->Find("Go")->GetComponent<Button>()->onClick.AddListener([&] { ++codeClicks; });
  s.Frame();
  EXPECT_EQ(label->text(), "idle");
  s.Tap({270, 480});
  // "../Label" starts at the button's own object, goes up to the panel and finds the sibling
  // there.
  EXPECT_EQ(label->text(), "clicked");
  EXPECT_EQ(codeClicks, 1);  // a binding whose target is missing is logged and skipped
}

TEST(Button, MalformedBindingsAreAClearTemplateError) {
  UIScene s;
  DataFolder data(TempDir().str());
  TemplateLibrary library(data, s.world.registry);
  std::string error;
  const Template* t = library.LoadFromText("Prefabs/Test/Bad", R"({
    "name": "Bad", "components": [{"type": "Button", "onClick": [{"target": "x", "operation": "Go"}]}]})",
                                           &error);
  // The binding has a target and an operation but no component. Loading must return null, and the
  // message must name the absent field.
  EXPECT_EQ(t, nullptr);
  EXPECT_NE(error.find("component"), std::string::npos) << error;
}

}  // namespace
}  // namespace upward::test
