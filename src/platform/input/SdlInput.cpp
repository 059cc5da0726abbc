#include "platform/input/SdlInput.h"

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/input/ScriptedInput.h"

namespace upward {
namespace {

// SDL_TOUCH_MOUSEID without the macro's C cast: mouse events SDL made up from a touch.
constexpr Uint32 kTouchMouseId = ~Uint32{0};

std::string PreferredLanguage() {
  SDL_Locale* locales = SDL_GetPreferredLocales();
  if (locales == nullptr) return {};
  std::string lang;
  if (locales[0].language != nullptr) lang = LanguageOfLocale(locales[0].language);
  SDL_free(locales);
  return lang;
}

}  // namespace

SdlInput::SdlInput(SDL_Window* window, const std::string& locale) : window_(window) {
  // One pointer from two sources: SDL must not also turn touches into mouse events, or the
  // other way round, or a single tap would count twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (!locale.empty()) {
    language_ = LanguageOfLocale(locale);
    if (language_.empty())
      Log("SdlInput: --locale \"", locale, "\" is not ll_CC; using the device's");
  }
  if (language_.empty()) language_ = PreferredLanguage();
  RefreshSize();
}

void SdlInput::RefreshSize() {
  if (window_ == nullptr) return;
  int pw = 0, ph = 0, w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &pw, &ph);
  SDL_GetWindowSize(window_, &w, &h);
  if (pw <= 0 || ph <= 0 || w <= 0 || h <= 0) return;  // minimised: keep the last size
  width_ = pw;
  height_ = ph;
  pixelsPerPointX_ = static_cast<float>(pw) / static_cast<float>(w);
  pixelsPerPointY_ = static_cast<float>(ph) / static_cast<float>(h);
}

Vec2 SdlInput::FromWindow(int x, int y) const {
  return {static_cast<float>(x) * pixelsPerPointX_,
          static_cast<float>(height_) - static_cast<float>(y) * pixelsPerPointY_};
}

void SdlInput::PointerPressed(Vec2 at) {
  pointer_ = at;
  pointerDown_ = true;
  pointerHeld_ = true;
}

void SdlInput::PointerReleased(Vec2 at) {
  pointer_ = at;
  pointerUp_ = true;
  pointerHeld_ = false;
}

void SdlInput::SetAppPaused(Scene& scene, bool paused) {
  // Background and minimise both arrive on some systems; the game hears each change once.
  if (paused == appPaused_) return;
  appPaused_ = paused;
  scene.SendApplicationPause(paused);
}

void SdlInput::BeginFrame(Scene& scene) {
  ClearFrameEdges();
  RefreshSize();
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) HandleEvent(scene, event);
}

void SdlInput::HandleEvent(Scene& scene, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      quit_ = true;
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      SetAppPaused(scene, true);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      SetAppPaused(scene, false);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_MINIMIZED)
        SetAppPaused(scene, true);
      else if (e.window.event == SDL_WINDOWEVENT_RESTORED)
        SetAppPaused(scene, false);
      else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        RefreshSize();
      break;
    case SDL_KEYDOWN:
      if (e.key.repeat != 0) break;
      if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK)
        backDown_ = true;
      else if (e.key.keysym.sym == SDLK_UP)
        upArrowDown_ = true;
      else if (e.key.keysym.sym == SDLK_F3)
        debugColliders_ = !debugColliders_;
      break;
    case SDL_FINGERDOWN:
      // Only the first finger down is the pointer; others are ignored until it lifts.
      if (fingerHeld_ || mouseHeld_) break;
      fingerHeld_ = true;
      finger_ = e.tfinger.fingerId;
      PointerPressed({e.tfinger.x * static_cast<float>(width_),
                      (1.0f - e.tfinger.y) * static_cast<float>(height_)});
      break;
    case SDL_FINGERMOTION:
      if (fingerHeld_ && e.tfinger.fingerId == finger_)
        pointer_ = {e.tfinger.x * static_cast<float>(width_),
                    (1.0f - e.tfinger.y) * static_cast<float>(height_)};
      break;
    case SDL_FINGERUP:
      if (!fingerHeld_ || e.tfinger.fingerId != finger_) break;
      fingerHeld_ = false;
      PointerReleased({e.tfinger.x * static_cast<float>(width_),
                       (1.0f - e.tfinger.y) * static_cast<float>(height_)});
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == kTouchMouseId || e.button.button != SDL_BUTTON_LEFT) break;
      if (fingerHeld_ || mouseHeld_) break;
      mouseHeld_ = true;
      PointerPressed(FromWindow(e.button.x, e.button.y));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == kTouchMouseId || fingerHeld_) break;
      pointer_ = FromWindow(e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == kTouchMouseId || e.button.button != SDL_BUTTON_LEFT || !mouseHeld_)
        break;
      mouseHeld_ = false;
      PointerReleased(FromWindow(e.button.x, e.button.y));
      break;
    default:
      break;
  }
}

bool SdlInput::OpenURL(const std::string& url) {
  if (!IsOpenableUrl(url)) {
    Log("OpenURL: refused \"", Printable(url), "\": only https addresses are opened");
    return false;
  }
  if (SDL_OpenURL(url.c_str()) != 0) {
    Log("OpenURL: the system could not open \"", Printable(url), "\": ", SDL_GetError());
    return false;
  }
  return true;
}

}  // namespace upward
