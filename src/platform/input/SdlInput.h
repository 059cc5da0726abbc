#pragma once
// Window input from SDL events: the primary touch and the left mouse button as one pointer,
// Escape, the Android Back key and a gamepad's B as Back, the Up arrow, Space, Enter and a
// gamepad's A as submit, a gamepad's Start as pause, arrows and the D-pad as menu navigation;
// app background/foreground, window minimise/restore and focus loss/gain as app pause/resume;
// the window's close as quit; F11 and Alt+Enter toggle fullscreen. Gamepads are opened and
// closed as they are plugged in and out. It polls every pending SDL event at the start of the
// frame, so the program must not poll events itself.
//
//   SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
//   SDL_Window* window = SDL_CreateWindow(...);
//   scene.AddSystem<Input>(std::make_unique<SdlInput>(window, options.locale));
//   ... loop while !input.quitRequested()
//
// F3 toggles debugCollidersVisible(), which the drawing code reads to outline colliders.
#include <SDL.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/InputScript.h"
#include "platform/input/FrameInput.h"

namespace upward {

class SdlInput final : public FrameInput {
 public:
  // window: the game's window (not owned). locale: "ll_CC" from the command line to override
  // the device's preferred language, or empty.
  SdlInput(SDL_Window* window, const std::string& locale = {});
  ~SdlInput() override;
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  void BeginFrame(Scene& scene) override;
  // Handles one event (BeginFrame feeds it every polled event).
  void HandleEvent(Scene& scene, const SDL_Event& event);

  int screenWidth() const override { return width_; }
  int screenHeight() const override { return height_; }
  bool OpenURL(const std::string& url) override;
#ifdef __EMSCRIPTEN__
  bool canQuit() const override { return false; }
#endif
  bool debugCollidersVisible() const override { return debugColliders_; }

  // Plays an input script in the window: each event becomes the SDL event a player would cause,
  // pushed onto SDL's queue when the clock reaches its time.
  void SetScript(std::vector<ScriptEvent> events, Clock& clock);
  // Gamepads open now.
  int gamepadCount() const { return static_cast<int>(gamepads_.size()); }
  bool fullscreen() const;

 private:
  void PushDueScriptEvents();
  void PushScriptEvent(const ScriptEvent& ev);
  void PushPointer(Uint32 type, float fx, float fy);
  void ToggleFullscreen();
  void OpenGamepad(int deviceIndex);
  void CloseGamepad(SDL_JoystickID id);
  void GamepadButton(Scene& scene, Uint8 button);
  void RefreshSize();
  void SetAppPaused(Scene& scene, bool paused);
  // A window position in points to pixels from the bottom-left.
  Vec2 FromWindow(int x, int y) const;
  void PointerPressed(Vec2 at);
  void PointerReleased(Vec2 at);

  SDL_Window* window_;
  int width_ = 0;
  int height_ = 0;
  float pixelsPerPointX_ = 1.0f;
  float pixelsPerPointY_ = 1.0f;
  bool mouseHeld_ = false;
  bool fingerHeld_ = false;
  SDL_FingerID finger_ = 0;
  bool appPaused_ = false;
  bool debugColliders_ = false;
  std::vector<SDL_GameController*> gamepads_;
  std::unique_ptr<InputScriptPlayer> script_;
  Clock* scriptClock_ = nullptr;
  std::deque<ScriptEvent> scriptWaiting_;
  bool scriptRelease_ = false;
  Vec2 scriptReleaseAt_{};
};

}  // namespace upward
