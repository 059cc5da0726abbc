/*
 * Turns SDL's event queue into the frame flags and pointer state that the base class serves to the
 * game. Each frame clears the old edges, refreshes the window size, pushes due script events onto
 * SDL's queue and then drains that queue through one handler, so scripted pointer and key events
 * take the same path as a player's. Mouse, touch, keyboard and gamepad write to the same few
 * flags, and the held flags for mouse and finger keep the two pointer sources from overlapping.
 * Pause and resume signals go through one gate that forwards only changes to the scene.
 */
#include "platform/input/SdlInput.h"

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/input/ScriptedInput.h"
#include "platform/sdk/Social.h"

namespace upward {
namespace {

// SDL_TOUCH_MOUSEID without the macro's C cast: mouse events SDL made up from a touch.
constexpr Uint32 TOUCH_MOUSE_ID = ~Uint32{0};

// Reads the first entry of SDL's list, which is ordered by preference. The language is copied into
// a string before the list is freed, because its texts belong to that same allocation. Empty when
// SDL reports no locales.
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
  // An override that does not parse leaves language_ empty, so the fallback below still asks the
  // device. "pt_BR" gives "pt" and the device is not consulted.
  if (!locale.empty()) {
    language_ = LanguageOfLocale(locale);
    if (language_.empty())
      Log("SdlInput: --locale \"", locale, "\" is not ll_CC; using the device's");
  }
  if (language_.empty()) language_ = PreferredLanguage();
  RefreshSize();
}

// Closes the gamepads opened here; the window belongs to the caller and is left alone.
SdlInput::~SdlInput() {
  for (SDL_GameController* pad : gamepads_) SDL_GameControllerClose(pad);
}

// Player and clock are set together, so a non-null script_ implies a usable scriptClock_. Only the
// clock's address is kept: it must outlive this object or the script.
void SdlInput::SetScript(std::vector<ScriptEvent> events, Clock& clock) {
  script_ = std::make_unique<InputScriptPlayer>(std::move(events));
  scriptClock_ = &clock;
}

// Takes a position as fractions of the window with y up, and builds the event in window points
// with y down, as SDL reports a real mouse. In a 540 by 960 window, (0.5, 0.25) becomes x 270, y
// 720, which FromWindow later flips back to a quarter of the height from the bottom.
void SdlInput::PushPointer(Uint32 type, float fx, float fy) {
  int w = 0, h = 0;
  if (window_ != nullptr) SDL_GetWindowSize(window_, &w, &h);
  SDL_Event e{};
  e.type = type;
  e.button.windowID = window_ != nullptr ? SDL_GetWindowID(window_) : 0;
  e.button.which = 0;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = static_cast<Sint32>(fx * static_cast<float>(w));
  e.button.y = static_cast<Sint32>((1.0f - fy) * static_cast<float>(h));
  // Motion events have their own layout in the SDL_Event union, so the values are carried over
  // into a fresh event instead of retyping the button one.
  if (type == SDL_MOUSEMOTION) {
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.windowID = e.button.windowID;
    m.motion.x = e.button.x;
    m.motion.y = e.button.y;
    SDL_PushEvent(&m);
    return;
  }
  SDL_PushEvent(&e);
}

void SdlInput::PushScriptEvent(const ScriptEvent& ev) {
  SDL_Event e{};
  // The zeroed event leaves repeat and the modifiers at 0, so HandleEvent takes it as a fresh
  // press without Alt.
  auto key = [&](SDL_Keycode sym) {
    e.type = SDL_KEYDOWN;
    e.key.windowID = window_ != nullptr ? SDL_GetWindowID(window_) : 0;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    SDL_PushEvent(&e);
  };
  switch (ev.kind) {
    // Only the press is pushed now. The release is remembered with its position, and
    // PushDueScriptEvents sends it on the next frame.
    case ScriptEventKind::Tap:
      PushPointer(SDL_MOUSEBUTTONDOWN, ev.x, ev.y);
      scriptRelease_ = true;
      scriptReleaseAt_ = {ev.x, ev.y};
      break;
    case ScriptEventKind::Down:
      PushPointer(SDL_MOUSEBUTTONDOWN, ev.x, ev.y);
      break;
    case ScriptEventKind::Move:
      PushPointer(SDL_MOUSEMOTION, ev.x, ev.y);
      break;
    case ScriptEventKind::Up:
      PushPointer(SDL_MOUSEBUTTONUP, ev.x, ev.y);
      break;
    case ScriptEventKind::Back:
      key(SDLK_ESCAPE);
      break;
    case ScriptEventKind::KeyUp:
      key(SDLK_UP);
      break;
    case ScriptEventKind::Pause:
      e.type = SDL_APP_WILLENTERBACKGROUND;
      SDL_PushEvent(&e);
      break;
    case ScriptEventKind::Resume:
      e.type = SDL_APP_DIDENTERFOREGROUND;
      SDL_PushEvent(&e);
      break;
    case ScriptEventKind::SocialHide:
    case ScriptEventKind::SocialShow: {
      // No system event stands for the social SDK's screen: its local provider is told directly.
      Scene* scene = Scene::Current();
      // Takes effect at once, ahead of events still in SDL's queue. With no current scene, or
      // another provider in place, the cast yields null and nothing happens.
      if (auto* social = dynamic_cast<LocalSocial*>(scene ? scene->GetSystem<Social>() : nullptr))
        social->SetGameShown(ev.kind == ScriptEventKind::SocialShow);
      break;
    }
  }
}

void SdlInput::PushDueScriptEvents() {
  if (!script_) return;
  // As headless: each pointer edge gets a frame of its own, a tap is down in one frame and up in
  // the next, and events closer together than a frame wait their turn.
  bool edge = false;
  // A pending release goes first and uses up this frame's edge, so a following press cannot
  // overtake it.
  if (scriptRelease_) {
    scriptRelease_ = false;
    PushPointer(SDL_MOUSEBUTTONUP, scriptReleaseAt_.x, scriptReleaseAt_.y);
    edge = true;
  }
  // Due events join the back of the waiting queue, which keeps script order when earlier ones are
  // still held over.
  for (const ScriptEvent& ev : script_->Due(scriptClock_->Now())) scriptWaiting_.push_back(ev);
  while (!scriptWaiting_.empty()) {
    const ScriptEvent& ev = scriptWaiting_.front();
    const bool isEdge = ev.kind == ScriptEventKind::Tap || ev.kind == ScriptEventKind::Down ||
                        ev.kind == ScriptEventKind::Up;
    // Stopping here, not skipping, also holds back later moves and keys, so order survives. Two
    // taps due together give: press, release, press, release over four frames.
    if (isEdge && edge) break;
    edge = edge || isEdge;
    // ev refers to the front of the queue, so it must be used before the pop.
    PushScriptEvent(ev);
    scriptWaiting_.pop_front();
  }
}

// The desktop fullscreen mode includes the SDL_WINDOW_FULLSCREEN bit, so this test covers both
// kinds of fullscreen.
bool SdlInput::fullscreen() const {
  return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlInput::ToggleFullscreen() {
  if (window_ == nullptr) return;
  if (SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
    Log("SdlInput: fullscreen could not be switched: ", SDL_GetError());
  RefreshSize();
}

// SDL names a newly added device by index, but an open one by instance id. The id is compared with
// the pads already held so that a repeated announcement does not open the same pad twice.
void SdlInput::OpenGamepad(int deviceIndex) {
  if (SDL_IsGameController(deviceIndex) == SDL_FALSE) return;
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  for (SDL_GameController* pad : gamepads_)
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) return;
  SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
  if (pad == nullptr) {
    Log("SdlInput: gamepad ", deviceIndex, " could not be opened: ", SDL_GetError());
    return;
  }
  gamepads_.push_back(pad);
}

// Takes an instance id, which is what SDL's removal event carries, unlike the index of the added
// event. An id that was never opened is ignored.
void SdlInput::CloseGamepad(SDL_JoystickID id) {
  for (auto it = gamepads_.begin(); it != gamepads_.end(); ++it) {
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) != id) continue;
    SDL_GameControllerClose(*it);
    gamepads_.erase(it);
    // The erase invalidates the loop's iterator, so the search must end here.
    return;
  }
}

void SdlInput::GamepadButton(Scene& /*scene*/, Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      submitDown_ = true;
      break;
    case SDL_CONTROLLER_BUTTON_B:
      backDown_ = true;
      break;
    case SDL_CONTROLLER_BUTTON_START:
      pauseDown_ = true;
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      navigate_ = {0, 1};
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      navigate_ = {0, -1};
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      navigate_ = {-1, 0};
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      navigate_ = {1, 0};
      break;
    default:
      break;
  }
}

// Updates the drawable size and the points-to-pixels ratio together, since the two differ on
// high-density displays: a 540 point wide window with 1080 pixels gives 2.0.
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

// Scales before flipping, because height_ is in pixels. With 1920 pixels and a ratio of 2, a point
// 720 from the top becomes 1920 - 1440 = 480 from the bottom.
Vec2 SdlInput::FromWindow(int x, int y) const {
  return {static_cast<float>(x) * pixelsPerPointX_,
          static_cast<float>(height_) - static_cast<float>(y) * pixelsPerPointY_};
}

void SdlInput::PointerPressed(Vec2 at) {
  pointer_ = at;
  pointerDown_ = true;
  pointerHeld_ = true;
}

// A press and release polled in the same frame leave both edge flags set and pointerHeld_ false,
// so a quick tap still shows up.
void SdlInput::PointerReleased(Vec2 at) {
  pointer_ = at;
  pointerUp_ = true;
  pointerHeld_ = false;
}

// All sources share one flag: minimising that also loses focus sends one pause, and the first
// resume signal of any kind ends it.
void SdlInput::SetAppPaused(Scene& scene, bool paused) {
  // Background and minimise both arrive on some systems; the game hears each change once.
  if (paused == appPaused_) return;
  appPaused_ = paused;
  scene.SendApplicationPause(paused);
}

// The order matters: edges are cleared before new ones arrive, the size is current before
// positions are converted, and script events are queued before polling so that they count in this
// frame.
void SdlInput::BeginFrame(Scene& scene) {
  ClearFrameEdges();
  RefreshSize();
  PushDueScriptEvents();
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
#ifdef __EMSCRIPTEN__
      // A browser tab sent to the background is the page's way of leaving the app.
      else if (e.window.event == SDL_WINDOWEVENT_HIDDEN)
        SetAppPaused(scene, true);
      else if (e.window.event == SDL_WINDOWEVENT_SHOWN)
        SetAppPaused(scene, false);
#endif
      else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        RefreshSize();
      // A desktop player who switches to another window has left the game as a phone player
      // who goes to the home screen has: the run pauses and the sound goes quiet.
      else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        SetAppPaused(scene, true);
      else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
        SetAppPaused(scene, false);
      break;
    case SDL_KEYDOWN: {
      // Auto-repeat is dropped, so a held key counts as one press and F11 does not flicker between
      // modes.
      if (e.key.repeat != 0) break;
      const SDL_Keycode sym = e.key.keysym.sym;
      // Alt+Enter is tested ahead of plain Enter below; otherwise the fullscreen shortcut would
      // also submit.
      const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
      if (sym == SDLK_ESCAPE || sym == SDLK_AC_BACK) {
        backDown_ = true;
      } else if (sym == SDLK_F11 || (alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER))) {
        ToggleFullscreen();
      } else if (sym == SDLK_SPACE || sym == SDLK_RETURN || sym == SDLK_KP_ENTER) {
        submitDown_ = true;
      } else if (sym == SDLK_UP) {
        upArrowDown_ = true;
        navigate_ = {0, 1};
      } else if (sym == SDLK_DOWN) {
        navigate_ = {0, -1};
      } else if (sym == SDLK_LEFT) {
        navigate_ = {-1, 0};
      } else if (sym == SDLK_RIGHT) {
        navigate_ = {1, 0};
      } else if (sym == SDLK_F3) {
        debugColliders_ = !debugColliders_;
      }
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      OpenGamepad(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      CloseGamepad(e.cdevice.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      GamepadButton(scene, e.cbutton.button);
      break;
    case SDL_FINGERDOWN:
      // Only the first finger down is the pointer; others are ignored until it lifts.
      if (fingerHeld_ || mouseHeld_) break;
      // Remembers which finger owns the pointer. If it lifts while another still touches, that
      // other finger is not adopted; a new touch is needed.
      fingerHeld_ = true;
      finger_ = e.tfinger.fingerId;
      // Touch positions arrive as fractions of the window with y down, so they scale straight to
      // pixels without the point ratio.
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
      if (e.button.which == TOUCH_MOUSE_ID || e.button.button != SDL_BUTTON_LEFT) break;
      if (fingerHeld_ || mouseHeld_) break;
      mouseHeld_ = true;
      PointerPressed(FromWindow(e.button.x, e.button.y));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == TOUCH_MOUSE_ID || fingerHeld_) break;
      // Follows the mouse even with no button held, so pointer_ also tracks hovering.
      pointer_ = FromWindow(e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == TOUCH_MOUSE_ID || e.button.button != SDL_BUTTON_LEFT || !mouseHeld_)
        break;
      // Reached only when this button's press was accepted, so a release whose press was ignored
      // produces no up edge.
      mouseHeld_ = false;
      PointerReleased(FromWindow(e.button.x, e.button.y));
      break;
    default:
      break;
  }
}

bool SdlInput::OpenURL(const std::string& url) {
  // The check comes before the system sees the address, and the log gets the Printable form
  // because the text may hold control characters.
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
