#pragma once
// Window input from SDL events: the primary touch and the left mouse button as one pointer,
// Escape and the Android Back key as Back, the Up arrow, app background/foreground and window
// minimise/restore as app pause/resume, the window's close as quit. It polls every pending SDL
// event at the start of the frame, so the program must not poll events itself.
//
//   SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
//   SDL_Window* window = SDL_CreateWindow(...);
//   scene.AddSystem<Input>(std::make_unique<SdlInput>(window, options.locale));
//   ... loop while !input.quitRequested()
//
// F3 toggles debugCollidersVisible(), which the drawing code reads to outline colliders.
#include <SDL.h>

#include <string>

#include "platform/input/FrameInput.h"

namespace upward {

class SdlInput final : public FrameInput {
 public:
  // window: the game's window (not owned). locale: "ll_CC" from the command line to override
  // the device's preferred language, or empty.
  SdlInput(SDL_Window* window, const std::string& locale = {});

  void BeginFrame(Scene& scene) override;
  // Handles one event (BeginFrame feeds it every polled event).
  void HandleEvent(Scene& scene, const SDL_Event& event);

  int screenWidth() const override { return width_; }
  int screenHeight() const override { return height_; }
  bool OpenURL(const std::string& url) override;
  bool debugCollidersVisible() const override { return debugColliders_; }

 private:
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
};

}  // namespace upward
