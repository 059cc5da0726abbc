#pragma once
// Input and device: one primary pointer (touch or left mouse button), the Back and Up-arrow keys,
// app pause and resume, the device language, quitting and opening an address. Filled at the start
// of each frame from SDL events in a window, or from the input script headless.
#include <string>
#include <vector>

#include "platform/EngineSystem.h"
#include "platform/InputScript.h"
#include "platform/Math.h"

namespace upward {

class Input : public EngineSystem {
 public:
  // Pointer: went down / is held / went up this frame; position in pixels from the bottom-left.
  virtual bool GetPointerDown() const = 0;
  virtual bool GetPointerHeld() const = 0;
  virtual bool GetPointerUp() const = 0;
  virtual Vec2 pointerPosition() const = 0;
  // The screen (window drawable, or the headless screen) in pixels.
  virtual int screenWidth() const = 0;
  virtual int screenHeight() const = 0;
  // Keys that went down this frame.
  virtual bool GetBackDown() const = 0;
  virtual bool GetUpArrowDown() const = 0;
  // Space, Enter or a gamepad's A: a tap in play, a press of the focused button in menus.
  virtual bool GetSubmitDown() const { return false; }
  // A gamepad's Start.
  virtual bool GetPauseDown() const { return false; }
  // Arrow keys or a D-pad: which way the menu focus moves this frame, (0, 0) for none; y is up.
  virtual Vec2 GetNavigateDown() const { return {}; }
  virtual void SetMultiTouchEnabled(bool enabled) = 0;
  // The device's system language as a lower-case ISO 639 code ("en", "fr"), "" when unknown.
  virtual std::string systemLanguage() const = 0;
  // Asks the program to end after this frame.
  virtual void Quit() = 0;
  virtual bool quitRequested() const = 0;
  // False where the program cannot end itself (a browser page, which only the browser closes):
  // nothing then offers to quit.
  virtual bool canQuit() const { return true; }
  // Opens an https address with the system; false (and nothing opened) for any other scheme.
  virtual bool OpenURL(const std::string& url) = 0;
  // The debug view's switch (F3 in a window): drawing outlines the colliders while it is on.
  virtual bool debugCollidersVisible() const { return false; }
  // Takes this frame's presses and keys from everything that reads input after the caller (a
  // full-screen advertisement keeps them for itself).
  virtual void ConsumeFrameInput() {}
};

}  // namespace upward
