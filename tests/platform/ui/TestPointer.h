#pragma once
// The pointer device driven by hand: a test double of the touch screen, not of the engine.
#include "platform/input/Input.h"

namespace upward::test {

class TestPointer final : public Input {
 public:
  int width = 540;
  int height = 960;
  Vec2 position{};
  bool down = false;
  bool held = false;
  bool up = false;

  // Moves the pointer; Press / Release set this frame's edge, Frame() clears edges after a frame.
  void Press(Vec2 p) {
    position = p;
    down = true;
    held = true;
    up = false;
  }
  void Move(Vec2 p) {
    position = p;
    down = false;
  }
  void Release(Vec2 p) {
    position = p;
    down = false;
    held = false;
    up = true;
  }
  void EndFrame() {
    down = false;
    up = false;
  }

  bool GetPointerDown() const override { return down; }
  bool GetPointerHeld() const override { return held; }
  bool GetPointerUp() const override { return up; }
  Vec2 pointerPosition() const override { return position; }
  int screenWidth() const override { return width; }
  int screenHeight() const override { return height; }
  bool GetBackDown() const override { return false; }
  bool GetUpArrowDown() const override { return false; }
  void SetMultiTouchEnabled(bool) override {}
  std::string systemLanguage() const override { return "en"; }
  void Quit() override {}
  bool quitRequested() const override { return false; }
  bool OpenURL(const std::string&) override { return false; }
};

}  // namespace upward::test
