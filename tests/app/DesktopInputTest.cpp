// The game in a real SDL window (the dummy video driver) on the simulated clock, driven through
// SDL's own event queue: keys, mouse, touch, a virtual gamepad plugged in while it runs, window
// focus, and a renderer reset.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "app/GameApp.h"
#include "core/StoredKeys.h"
#include "e2e/GameRun.h"
#include "platform/Clock.h"
#include "platform/Scene.h"
#include "platform/audio/AudioSystem.h"
#include "platform/input/SdlInput.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/RenderSystem.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/UISystem.h"
#include "screens/UIManager.h"
#include "screens/uiHomeScreen.h"
#include "screens/uiPauseScreen.h"
#include "screens/uiResultScreen.h"
#include "services/AdsManager.h"
#include "support/TestScene.h"
#include "world/BackgroundController.h"
#include "world/GameManager.h"
#include "world/PlayerController.h"

namespace upward::test {
namespace {

class WindowRun {
 public:
  explicit WindowRun(std::vector<PrefSetting> prefs = {}, const std::string& dataDir = "") {
    GameConfig config;
    config.dataDir = dataDir.empty() ? DataDir() : dataDir;
    config.prefDir = prefs_.str();
    config.headless = false;
    config.simulatedClock = true;
    config.locale = "en_GB";
    config.seed = 1;
    config.prefs = std::move(prefs);
    // The advertising consent answered, so its panel does not lie over the home screen.
    config.prefs.push_back(PrefSetting{"AdsConsent", "1", true, 1});
    app_ = std::make_unique<GameApp>(config);
    std::string error;
    built_ = app_->Build(&error);
    EXPECT_TRUE(built_) << error;
  }
  bool built() const { return built_; }
  GameApp& app() { return *app_; }
  UIManager& ui() { return *UIManager::Instance(); }
  GameManager& game() { return *GameManager::Instance(); }
  UISystem& uiSystem() { return *app_->scene().GetSystem<UISystem>(); }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) app_->Frame();
  }
  bool RunUntil(const std::function<bool()>& done, double seconds = 10.0) {
    const double end = app_->clock().Now() + seconds;
    while (!done()) {
      if (app_->clock().Now() > end) return false;
      app_->Frame();
    }
    return true;
  }
  Uint32 windowId() const { return SDL_GetWindowID(app_->window()); }

  void Key(SDL_Keycode sym, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = windowId();
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
  }
  void Window(SDL_WindowEventID what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowId();
    e.window.event = static_cast<Uint8>(what);
    SDL_PushEvent(&e);
  }
  // A mouse press at a screen fraction (y from the bottom), released a frame later.
  void Click(float x, float y) {
    int w = 0, h = 0;
    SDL_GetWindowSize(app_->window(), &w, &h);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = windowId();
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = static_cast<int>(x * static_cast<float>(w));
    e.button.y = static_cast<int>((1.0f - y) * static_cast<float>(h));
    SDL_PushEvent(&e);
    pendingUp_ = e;
    pendingUp_.type = SDL_MOUSEBUTTONUP;
    pendingUp_.button.state = SDL_RELEASED;
    hasPendingUp_ = true;
  }
  void Touch(float x, float y) {
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 7;
    e.tfinger.x = x;
    e.tfinger.y = 1.0f - y;
    SDL_PushEvent(&e);
    pendingUp_ = e;
    pendingUp_.type = SDL_FINGERUP;
    hasPendingUp_ = true;
  }
  // Lets go of the last click or touch.
  void Release() {
    if (hasPendingUp_) SDL_PushEvent(&pendingUp_);
    hasPendingUp_ = false;
  }

 private:
  TempDir prefs_;
  std::unique_ptr<GameApp> app_;
  bool built_ = false;
  SDL_Event pendingUp_{};
  bool hasPendingUp_ = false;
};

// A gamepad plugged in through SDL's virtual joystick, seen by the game as any other.
class VirtualGamepad {
 public:
  VirtualGamepad() {
    // SDL drops gamepad input while none of the app's windows has the keyboard focus, and the
    // dummy video driver never gives a window focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                       SDL_CONTROLLER_BUTTON_MAX, 0);
  }
  ~VirtualGamepad() { Unplug(); }
  bool plugged() const { return index_ >= 0; }
  void Unplug() {
    if (joystick_ != nullptr) SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
    index_ = -1;
  }
  // Presses a button; the next frame's event pump turns it into the game controller's event.
  void Press(SDL_GameControllerButton b) {
    if (joystick_ == nullptr) joystick_ = SDL_JoystickOpen(index_);
    SDL_JoystickSetVirtualButton(joystick_, b, SDL_PRESSED);
    pressed_ = b;
  }
  void ReleaseAll() {
    if (joystick_ != nullptr) SDL_JoystickSetVirtualButton(joystick_, pressed_, SDL_RELEASED);
  }

 private:
  int index_ = -1;
  SDL_Joystick* joystick_ = nullptr;
  SDL_GameControllerButton pressed_ = SDL_CONTROLLER_BUTTON_A;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

float CharacterVelocity() {
  GameManager* gm = GameManager::Instance();
  if (gm == nullptr) return 0;
  for (PlayerController* p : gm->scene().FindComponents<PlayerController>())
    if (p->isActiveAndEnabled() && p->rb != nullptr) return p->rb->velocity().y;
  return 0;
}

bool Playing(WindowRun& run) {
  return run.game().isGameStarted && !run.game().isGameEnded && !run.ui().IsGamePaused();
}

// From launch to a run with nothing but the Enter key: Play has the focus on the home screen,
// its ring hidden until a key is used.
TEST(DesktopInput, OneKeyGoesFromLaunchToARun) {
  WindowRun run;
  ASSERT_TRUE(run.built());
  ASSERT_TRUE(run.RunUntil([&] { return run.ui().startUpDone; }, 30));
  ASSERT_EQ(run.ui().ScreenOnShow(), UIManager::HOME_SCREEN);
  EXPECT_EQ(run.uiSystem().focus(), run.ui().GetUIHomeScreen()->playButton.Get());
  UIRect ring;
  EXPECT_FALSE(run.uiSystem().FocusScreenRect(ring)) << "the ring shows before any key";
  run.Key(SDLK_RETURN);
  run.Frames(2);
  EXPECT_EQ(run.ui().ScreenOnShow(), UIManager::INGAME_SCREEN);
  EXPECT_TRUE(run.RunUntil([&] { return Playing(run); }));
}

// The ring follows how the player steers: an arrow shows it, a touch or a click anywhere hides it
// (the focus itself stays where it was), the next key shows it again.
TEST(DesktopInput, TheFocusRingShowsAfterAKeyAndHidesOnAPointer) {
  WindowRun run;
  ASSERT_TRUE(run.built());
  ASSERT_TRUE(run.RunUntil([&] { return run.ui().startUpDone; }, 30));
  UIRect ring;
  struct Step {
    const char* what;
    std::function<void()> act;
    bool shown;
  };
  const Step steps[] = {
      {"right arrow", [&] { run.Key(SDLK_RIGHT); }, true},
      {"touch", [&] { run.Touch(0.02f, 0.5f); }, false},
      {"down arrow", [&] { run.Key(SDLK_DOWN); }, true},
      {"click", [&] { run.Click(0.02f, 0.5f); }, false},
      {"escape", [&] { run.Key(SDLK_ESCAPE); }, true},
  };
  for (const Step& step : steps) {
    step.act();
    run.Frames(1);
    run.Release();
    run.Frames(1);
    EXPECT_EQ(run.uiSystem().FocusScreenRect(ring), step.shown) << step.what;
    EXPECT_NE(run.uiSystem().focus(), nullptr) << step.what;
  }
}

// Arrows move the focus between the pressable buttons of the screen on show and never onto
// one behind it; Down then Up comes back.
TEST(DesktopInput, ArrowsMoveTheFocusAmongPressableButtons) {
  WindowRun run;
  ASSERT_TRUE(run.built());
  ASSERT_TRUE(run.RunUntil([&] { return run.ui().startUpDone; }, 30));
  Button* play = run.uiSystem().focus();
  ASSERT_NE(play, nullptr);
  const std::vector<Button*> pressable = run.uiSystem().PressableButtons();
  ASSERT_GE(pressable.size(), 3u);
  for (SDL_Keycode arrow : {SDLK_DOWN, SDLK_UP, SDLK_LEFT, SDLK_RIGHT}) {
    run.Key(arrow);
    run.Frames(1);
    Button* now = run.uiSystem().focus();
    ASSERT_NE(now, nullptr);
    EXPECT_NE(std::find(pressable.begin(), pressable.end(), now), pressable.end());
  }
  run.uiSystem().SetFocus(play);
  run.Key(SDLK_DOWN);
  run.Frames(1);
  Button* below = run.uiSystem().focus();
  EXPECT_NE(below, play) << "a button lies below Play";
  run.Key(SDLK_UP);
  run.Frames(1);
  EXPECT_EQ(run.uiSystem().focus(), play);
}

// Every screen and panel opens with the focus on its first choice, shown; closing a panel gives the
// focus back; a full-screen advertisement takes the focus to its close button and keeps it there,
// and Enter closes it.
TEST(DesktopInput, EachScreenOpensWithItsFirstChoiceFocusedAndAnAdvertisementKeepsItsOwn) {
  WindowRun run;
  ASSERT_TRUE(run.built());
  ASSERT_TRUE(run.RunUntil([&] { return run.ui().startUpDone; }, 30));
  UIManager& ui = run.ui();
  auto focusEndsWith = [&](const std::string& suffix) {
    Button* b = run.uiSystem().focus();
    const std::string path = b != nullptr ? b->gameObject().Path() : "(none)";
    UIRect ring;
    return path.size() >= suffix.size() &&
                   path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                   run.uiSystem().FocusScreenRect(ring)
               ? testing::AssertionSuccess()
               : testing::AssertionFailure() << "the focus is on " << path;
  };
  struct Step {
    const char* what;
    std::function<void()> open;
    const char* focused;
  };
  const Step steps[] = {
      {"leave panel", [&] { run.Key(SDLK_ESCAPE); }, "LeaveConfirmationPanel/Card/NoButton"},
      {"leave panel closed", [&] { run.Key(SDLK_RETURN); }, "HomeScreen/PlayButton"},
      {"language", [&] { ui.GetUIHomeScreen()->GoToSelectLanguage(); }, "List/Lang0"},
      {"home again", [&] { run.Key(SDLK_ESCAPE); }, "HomeScreen/PlayButton"},
      {"characters", [&] { ui.GetUIHomeScreen()->GoToCharacterSelection(); },
       "ScrollView/Content/Page0"},
      {"home from the characters", [&] { run.Key(SDLK_ESCAPE); }, "HomeScreen/PlayButton"},
      {"pause",
       [&] {
         run.Key(SDLK_RETURN);
         run.Frames(3);
         run.Key(SDLK_ESCAPE);
       },
       "PauseScreen/Card/ResumeButton"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.open();
    run.Frames(3);
    EXPECT_TRUE(focusEndsWith(step.focused));
  }
  // Home through the pause screen's own button, below Restart, then the house advertisement
  // for coins.
  ASSERT_TRUE(ui.pauseScreen.Get() != nullptr);
  run.Key(SDLK_DOWN);
  run.Frames(1);
  EXPECT_TRUE(focusEndsWith("PauseScreen/Card/RestartButton"));
  run.Key(SDLK_DOWN);
  run.Frames(1);
  EXPECT_TRUE(focusEndsWith("PauseScreen/Card/HomeButton"));
  run.Key(SDLK_RETURN);
  // Once the fade has uncovered it.
  EXPECT_TRUE(run.RunUntil([&] { return bool(focusEndsWith("HomeScreen/PlayButton")); }, 3.0));
  ASSERT_TRUE(run.RunUntil([&] { return run.game().adsManager->IsRewardedVideoReady(); }));
  run.game().adsManager->ShowRewardedVideo([] {}, [] {});
  run.Frames(3);
  EXPECT_TRUE(focusEndsWith("Rewarded/CloseButton"));
  for (SDL_Keycode arrow : {SDLK_DOWN, SDLK_UP, SDLK_LEFT, SDLK_RIGHT}) {
    run.Key(arrow);
    run.Frames(1);
    EXPECT_TRUE(focusEndsWith("Rewarded/CloseButton")) << "nothing behind the view";
  }
  run.Key(SDLK_RETURN);
  run.Frames(3);
  GameObject* view = run.app().scene().FindObject("/AdViews/Rewarded");
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->activeInHierarchy()) << "Enter closed the advertisement";
  EXPECT_TRUE(focusEndsWith("HomeScreen/PlayButton"));
}

// In play each device's tap climbs, Back and Start pause; a gamepad works once plugged in.
TEST(DesktopInput, EveryDeviceEventInPlayTakesItsRoute) {
  WindowRun run;
  ASSERT_TRUE(run.built());
  ASSERT_TRUE(run.RunUntil([&] { return run.ui().startUpDone; }, 30));
  SdlInput& input = static_cast<SdlInput&>(*run.app().scene().GetSystem<Input>());
  VirtualGamepad pad;
  ASSERT_TRUE(pad.plugged()) << SDL_GetError();
  run.Frames(2);
  EXPECT_EQ(input.gamepadCount(), 1) << "the gamepad plugged in while the game runs is opened";
  run.ui().GetUIHomeScreen()->GoToGameplay();

  enum class Want { Climb, Pause };
  struct Case {
    const char* name;
    std::function<void()> send;
    Want want;
  };
  const Case cases[] = {
      {"Space", [&] { run.Key(SDLK_SPACE); }, Want::Climb},
      {"Enter", [&] { run.Key(SDLK_RETURN); }, Want::Climb},
      {"keypad Enter", [&] { run.Key(SDLK_KP_ENTER); }, Want::Climb},
      {"Up arrow", [&] { run.Key(SDLK_UP); }, Want::Climb},
      {"mouse button", [&] { run.Click(0.5f, 0.4f); }, Want::Climb},
      {"touch", [&] { run.Touch(0.5f, 0.4f); }, Want::Climb},
      {"gamepad A", [&] { pad.Press(SDL_CONTROLLER_BUTTON_A); }, Want::Climb},
      {"Escape", [&] { run.Key(SDLK_ESCAPE); }, Want::Pause},
      {"gamepad B", [&] { pad.Press(SDL_CONTROLLER_BUTTON_B); }, Want::Pause},
      {"gamepad Start", [&] { pad.Press(SDL_CONTROLLER_BUTTON_START); }, Want::Pause},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (run.ui().IsGamePaused()) {
      run.ui().pauseScreen->GetComponent<uiPauseScreen>()->Resuming();
    }
    ASSERT_TRUE(run.RunUntil([&] { return Playing(run) && CharacterVelocity() <= 0; }));
    c.send();
    run.Frames(1);
    if (c.want == Want::Climb) {
      EXPECT_GT(CharacterVelocity(), 0) << "the character climbs";
      EXPECT_FALSE(run.ui().IsGamePaused());
    } else {
      EXPECT_TRUE(run.ui().IsGamePaused());
      EXPECT_EQ(run.ui().ScreenOnShow(), UIManager::PAUSE_SCREEN);
    }
    run.Release();
    pad.ReleaseAll();
    run.Frames(1);
  }
  pad.Unplug();
  run.Frames(2);
  EXPECT_EQ(input.gamepadCount(), 0) << "the unplugged gamepad is closed";
}

// For the second after the diamond is touched (the pickup pause, then the climb's start) at a
// run's start, at the next stage and after a retry, Space, Enter, the Up arrow and a gamepad's A
// never move or press the menu focus: no focus ring on the pause button, no pause.
TEST(DesktopInput, SubmitKeysAfterTheDiamondNeverFocusOrPressThePauseButton) {
  FixtureData data;
  WindowRun run({}, data.str());
  ASSERT_TRUE(run.built());
  ASSERT_TRUE(run.RunUntil([&] { return run.ui().startUpDone; }, 30));
  VirtualGamepad pad;
  ASSERT_TRUE(pad.plugged()) << SDL_GetError();
  run.Frames(2);
  const std::function<void()> devices[] = {
      [&] { run.Key(SDLK_SPACE); },
      [&] { run.Key(SDLK_RETURN); },
      [&] { run.Key(SDLK_UP); },
      [&] { pad.Press(SDL_CONTROLLER_BUTTON_A); },
  };
  size_t next = 0;
  // One press of the next device, held for a frame.
  auto press = [&] {
    devices[next++ % std::size(devices)]();
    run.Frames(1);
    pad.ReleaseAll();
    run.Frames(1);
  };
  GameObject* diamond = run.game().backgroundControl->diamond.Get();
  ASSERT_NE(diamond, nullptr);
  auto pressThroughTheSecondAfterTheDiamond = [&](const char* moment) {
    SCOPED_TRACE(moment);
    ASSERT_TRUE(run.RunUntil([&] { return diamond->activeSelf(); }, 5.0));
    ASSERT_TRUE(run.RunUntil([&] { return !diamond->activeSelf(); }, 5.0));
    const double touched = run.app().clock().Now();
    int presses = 0;
    while (run.app().clock().Now() - touched < 1.0) {
      press();
      ++presses;
      UIRect ring;
      EXPECT_FALSE(run.uiSystem().FocusScreenRect(ring)) << "press " << presses;
      EXPECT_FALSE(run.ui().IsGamePaused()) << "press " << presses;
      EXPECT_EQ(run.ui().ScreenOnShow(), UIManager::INGAME_SCREEN) << "press " << presses;
    }
    EXPECT_GE(presses, 12);
    EXPECT_TRUE(Playing(run)) << "the climb has begun";
  };
  // Keys climb until done holds.
  auto climbUntil = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i) {
      press();
      run.Frames(4);
    }
    return done();
  };

  run.ui().GetUIHomeScreen()->GoToGameplay();
  pressThroughTheSecondAfterTheDiamond("run start");
  ASSERT_TRUE(climbUntil([&] { return run.game().GetScore() == 1; }));
  pressThroughTheSecondAfterTheDiamond("next stage");
  ASSERT_TRUE(climbUntil([&] { return run.game().isGameEnded; }));
  ASSERT_TRUE(run.RunUntil([&] { return run.ui().ScreenOnShow() == UIManager::END_SCREEN; }, 3));
  UIRect ring;
  run.Frames(2);
  EXPECT_TRUE(run.uiSystem().FocusScreenRect(ring)) << "the result screen has the focus again";
  run.ui().GetUIResultScreen()->Retry();
  pressThroughTheSecondAfterTheDiamond("retry");
  // The pause stays on Escape.
  run.Key(SDLK_ESCAPE);
  run.Frames(2);
  EXPECT_EQ(run.ui().ScreenOnShow(), UIManager::PAUSE_SCREEN);
  EXPECT_TRUE(run.uiSystem().FocusScreenRect(ring)) << "the pause screen has the focus";
}

// Losing focus mid-run pauses and silences the app; focus back keeps the pause screen up and
// leaves the player's own stored "Mute" as it was.
TEST(DesktopInput, FocusLossPausesAndSilencesWithoutTouchingTheStoredMute) {
  for (int storedMute : {0, 1}) {
    SCOPED_TRACE(storedMute);
    WindowRun run({{StoredKeys::MUTE, std::to_string(storedMute), true, storedMute}});
    ASSERT_TRUE(run.built());
    ASSERT_TRUE(run.RunUntil([&] { return run.ui().startUpDone; }, 30));
    run.ui().GetUIHomeScreen()->GoToGameplay();
    ASSERT_TRUE(run.RunUntil([&] { return Playing(run); }));
    AudioSystem& audio = *run.app().scene().GetSystem<AudioSystem>();
    run.Window(SDL_WINDOWEVENT_FOCUS_LOST);
    run.Frames(2);
    EXPECT_TRUE(run.ui().IsGamePaused());
    EXPECT_EQ(run.ui().ScreenOnShow(), UIManager::PAUSE_SCREEN);
    EXPECT_TRUE(audio.appSilenced());
    run.Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    run.Frames(2);
    EXPECT_TRUE(run.ui().IsGamePaused()) << "the player resumes when ready";
    EXPECT_EQ(run.ui().ScreenOnShow(), UIManager::PAUSE_SCREEN);
    EXPECT_FALSE(audio.appSilenced());
    EXPECT_EQ(run.app().store()->GetInt(StoredKeys::MUTE, -1), storedMute);
  }
}

// Textures lost to a renderer reset are all made again before the next frame is shown.
TEST(DesktopInput, ARenderResetLeavesTheNextPictureAsItWouldHaveBeen) {
  TempDir out;
  std::vector<std::string> shots;
  for (bool reset : {false, true}) {
    WindowRun run;
    ASSERT_TRUE(run.built());
    ASSERT_TRUE(run.RunUntil([&] { return run.ui().startUpDone; }, 30));
    RenderSystem& render = *run.app().scene().GetSystem<RenderSystem>();
    run.Frames(30);
    render.sprites().FinishBackgroundWork();
    run.Frames(1);
    if (reset) {
      SDL_Event e{};
      e.type = SDL_RENDER_TARGETS_RESET;
      SDL_PushEvent(&e);
    }
    run.Frames(1);
    EXPECT_EQ(render.textureResets(), reset ? 1 : 0);
    shots.push_back((out.path() / (reset ? "reset.png" : "plain.png")).string());
    ASSERT_TRUE(run.app().Screenshot(shots.back()));
  }
  EXPECT_EQ(ReadAll(shots[0]), ReadAll(shots[1]));
}

}  // namespace
}  // namespace upward::test
