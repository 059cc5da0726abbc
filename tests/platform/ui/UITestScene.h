#pragma once
// A canvas on the real engine, headless, with the pointer driven by hand.
#include <memory>

#include "platform/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TestPointer.h"
#include "platform/ui/UISystem.h"
#include "support/TestScene.h"

namespace upward::test {

struct UIScene {
  TestWorld world;
  TestPointer* pointer = nullptr;
  UISystem* ui = nullptr;
  GameObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;

  UIScene() {
    auto device = std::make_unique<TestPointer>();
    pointer = device.get();
    world.scene->AddSystem<Input>(std::move(device));
    ui = &world.scene->AddSystem(std::make_unique<UISystem>());
    canvasObject = &world.scene->CreateObject("Canvas");
    canvas = &canvasObject->AddComponent<Canvas>();
  }

  // An element under parent (the canvas by default) with a rectangle and, optionally, an image.
  GameObject& Element(const std::string& name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos,
                      Vec2 sizeDelta, GameObject* parent = nullptr, bool image = true) {
    GameObject& o = world.scene->CreateObject(name, parent != nullptr ? parent : canvasObject);
    auto& rt = o.AddComponent<RectTransform>();
    rt.anchorMin = anchorMin;
    rt.anchorMax = anchorMax;
    rt.pivot = pivot;
    rt.anchoredPosition = pos;
    rt.sizeDelta = sizeDelta;
    if (image) o.AddComponent<Image>();
    return o;
  }

  // One frame with the pointer as it is now; edges are cleared afterwards.
  void Frame() {
    world.Frames(1);
    pointer->EndFrame();
  }
  void Tap(Vec2 p) {
    pointer->Press(p);
    Frame();
    pointer->Release(p);
    Frame();
  }
};

}  // namespace upward::test
