#pragma once
// The state both inputs keep the same way: the pointer and key flags of the current frame, the
// multi-touch setting, the device language and the quit request. The window and the headless
// input differ only in where the events come from.
#include <string>

#include "platform/input/Input.h"

namespace upward {

class FrameInput : public Input {
 public:
  bool GetPointerDown() const override { return pointerDown_; }
  bool GetPointerHeld() const override { return pointerHeld_; }
  bool GetPointerUp() const override { return pointerUp_; }
  Vec2 pointerPosition() const override { return pointer_; }
  bool GetBackDown() const override { return backDown_; }
  bool GetUpArrowDown() const override { return upArrowDown_; }
  bool GetSubmitDown() const override { return submitDown_; }
  bool GetPauseDown() const override { return pauseDown_; }
  Vec2 GetNavigateDown() const override { return navigate_; }
  void SetMultiTouchEnabled(bool enabled) override { multiTouch_ = enabled; }
  bool multiTouchEnabled() const { return multiTouch_; }
  std::string systemLanguage() const override { return language_; }
  void Quit() override { quit_ = true; }
  bool quitRequested() const override { return quit_; }
  void ConsumeFrameInput() override { ClearFrameEdges(); }

 protected:
  // The "went down / went up this frame" flags start each frame cleared.
  void ClearFrameEdges() {
    pointerDown_ = pointerUp_ = backDown_ = upArrowDown_ = submitDown_ = pauseDown_ = false;
    navigate_ = {};
  }

  std::string language_;
  Vec2 pointer_{};
  bool pointerDown_ = false;
  bool pointerHeld_ = false;
  bool pointerUp_ = false;
  bool backDown_ = false;
  bool upArrowDown_ = false;
  bool submitDown_ = false;
  bool pauseDown_ = false;
  Vec2 navigate_{};
  bool multiTouch_ = false;
  bool quit_ = false;
};

}  // namespace upward
