/*
 * Feeds hand-made SDL events through the real queue into SdlInput and checks the pointer, key,
 * pause and quit state it reports. A test pushes events with the helpers, calls Frame to have the
 * input read them, then looks at the state, which for presses and releases holds for that frame
 * alone. The fixture owns the input itself and hands it the scene only at the start of a frame, so
 * scene updates never run here and a test that needs time to pass moves the clock itself.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/InputScript.h"
#include "platform/input/SdlInput.h"
#include "support/TestScene.h"

namespace upward::test {
namespace {

class PauseWatcher : public Component {
 public:
  // The argument of each call in order, true for pause and false for resume, so a repeated notice
  // would show up as an extra entry.
  std::vector<bool> calls;
  void OnApplicationPause(bool paused) override { calls.push_back(paused); }
};

// The real SDL event queue on SDL's off-screen video driver: events are pushed as the system
// would send them and the input reads them at the start of the next frame.
struct SdlInputTest : ::testing::Test {
  // A skip leaves SetUp at once, but gtest still calls TearDown, so window and input may be null
  // there.
  void SetUp() override {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
      GTEST_SKIP() << "no SDL video: " << SDL_GetError();
    window = SDL_CreateWindow("test", 0, 0, 540, 960, SDL_WINDOW_HIDDEN);
    if (window == nullptr) GTEST_SKIP() << "no SDL window: " << SDL_GetError();
    input = std::make_unique<SdlInput>(window, "de_AT");
    pauses = &world.scene->CreateObject("Watcher").AddComponent<PauseWatcher>();
    // Creating the window queues events of its own. Pumping first brings waiting ones into the
    // queue, then the flush drops them, so a test reads only what it pushed.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void TearDown() override {
    // The input was built on the window, so it goes first, then the window, and SDL itself last.
    input.reset();
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_Quit();
  }

  // Coordinates are fractions of the window from its top left corner, as SDL reports touches; the
  // tests expect y turned round to count from the bottom.
  void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    SDL_PushEvent(&e);
  }
  // Coordinates are window pixels from the top. Motion and button events lie in different members
  // of SDL's event union, so the fields must be filled through the one that fits the type.
  void Mouse(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.which = which;
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.which = which;
      e.button.button = button;
      e.button.x = x;
      e.button.y = y;
    }
    SDL_PushEvent(&e);
  }
  void Key(SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    SDL_PushEvent(&e);
  }
  // For events without a window part the second argument stays 0 and plays no role.
  void Push(Uint32 type, Uint8 windowEvent = 0) {
    SDL_Event e{};
    e.type = type;
    e.window.event = windowEvent;
    SDL_PushEvent(&e);
  }
  void Frame() { input->BeginFrame(*world.scene); }

  TestWorld world;
  SDL_Window* window = nullptr;
  std::unique_ptr<SdlInput> input;
  PauseWatcher* pauses = nullptr;
};

TEST_F(SdlInputTest, PrimaryFingerIsThePointerInPixelsFromTheBottom) {
  ASSERT_EQ(input->screenWidth(), 540);
  ASSERT_EQ(input->screenHeight(), 960);
  // A quarter of the way down from the top is three quarters up from the bottom: 0.75 * 960 = 720.
  Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
  Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);  // a second finger is not the pointer
  Frame();
  EXPECT_TRUE(input->GetPointerDown());
  EXPECT_TRUE(input->GetPointerHeld());
  EXPECT_FLOAT_EQ(input->pointerPosition().x, 270.0f);
  EXPECT_FLOAT_EQ(input->pointerPosition().y, 720.0f);
  // The second finger moves and lifts around the first one's motion. Were it taken for the
  // pointer, its lift would show as a release and end the hold.
  Finger(SDL_FINGERMOTION, 8, 0.1f, 0.1f);
  Finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f);
  Finger(SDL_FINGERUP, 8, 0.1f, 0.1f);
  Frame();
  EXPECT_FALSE(input->GetPointerDown());
  EXPECT_TRUE(input->GetPointerHeld());
  EXPECT_FALSE(input->GetPointerUp());
  EXPECT_FLOAT_EQ(input->pointerPosition().y, 480.0f);
  Finger(SDL_FINGERUP, 7, 0.5f, 0.75f);
  Frame();
  EXPECT_TRUE(input->GetPointerUp());
  EXPECT_FALSE(input->GetPointerHeld());
  EXPECT_FLOAT_EQ(input->pointerPosition().y, 240.0f);
  // A frame with no new events: the release must not be seen twice.
  Frame();
  EXPECT_FALSE(input->GetPointerUp());
}

TEST_F(SdlInputTest, LeftMouseIsThePointerAndTouchMadeMouseIsNotCountedTwice) {
  Mouse(SDL_MOUSEBUTTONDOWN, 100, 960 - 300, ~Uint32{0});  // SDL's copy of a touch
  Mouse(SDL_MOUSEBUTTONDOWN, 100, 960 - 300, 0, SDL_BUTTON_RIGHT);
  Frame();
  EXPECT_FALSE(input->GetPointerDown());
  // 660 pixels from the top is 300 from the bottom. Unlike the two presses before it, this one is
  // a real left button and counts.
  Mouse(SDL_MOUSEBUTTONDOWN, 100, 960 - 300);
  Frame();
  EXPECT_TRUE(input->GetPointerDown());
  EXPECT_FLOAT_EQ(input->pointerPosition().x, 100.0f);
  EXPECT_FLOAT_EQ(input->pointerPosition().y, 300.0f);
  // Had the finger taken over, there would be a new press and x would be 270 from the finger, not
  // 120 from the mouse.
  Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);  // while the mouse holds the pointer
  Mouse(SDL_MOUSEMOTION, 120, 960 - 310);
  Frame();
  EXPECT_FALSE(input->GetPointerDown());
  EXPECT_FLOAT_EQ(input->pointerPosition().x, 120.0f);
  Mouse(SDL_MOUSEBUTTONUP, 130, 960 - 320);
  Frame();
  EXPECT_TRUE(input->GetPointerUp());
  EXPECT_FLOAT_EQ(input->pointerPosition().y, 320.0f);
}

TEST_F(SdlInputTest, PressAndReleaseWithinOneFrameStillCountsAsAPress) {
  Mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
  Mouse(SDL_MOUSEBUTTONUP, 10, 10);
  Frame();
  // Both edges are kept though the button is already up again when the frame is read; held tells
  // only the state at the end, so it is false.
  EXPECT_TRUE(input->GetPointerDown());
  EXPECT_TRUE(input->GetPointerUp());
  EXPECT_FALSE(input->GetPointerHeld());
}

// A script played in the window takes what the pace check lets through in the frame it falls in,
// as headless: a tap's press with the keys of the same moment, its release the next frame.
TEST_F(SdlInputTest, AScriptsEventsOfOneMomentArriveInTheSameFrame) {
  ParsedScript script = ParseInputScript("0.1 tap 0.5 0.5\n0.1 back\n0.1 key-up\n0.2 tap 0.5 0.5\n");
  ASSERT_TRUE(script.ok());
  // The rate of 20 has to match the clock step of 0.05 s below, since the check works out frames
  // from it.
  ASSERT_EQ(LateScriptEvent(script.events, 20), "");
  input->SetScript(script.events, world.clock);
  std::vector<std::string> seen;
  // Frame k reads the clock at k * 0.05 s, so the events at 0.1 s arrive in frame 2 and the second
  // tap in frame 4. Six frames leave room for its release in frame 5.
  for (int frame = 0; frame < 6; ++frame) {
    Frame();
    const std::string at = std::to_string(frame) + " ";
    if (input->GetPointerDown()) seen.push_back(at + "down");
    if (input->GetPointerUp()) seen.push_back(at + "up");
    if (input->GetBackDown()) seen.push_back(at + "back");
    if (input->GetUpArrowDown()) seen.push_back(at + "arrow");
    // Moved on after the frame is read, so that frame 0 sees the clock before any step.
    world.clock.Advance(0.05);
  }
  const std::vector<std::string> expected = {"2 down", "2 back", "2 arrow", "3 up", "4 down",
                                             "5 up"};
  EXPECT_EQ(seen, expected);
}

TEST_F(SdlInputTest, KeysWentDownThisFrameOnly) {
  struct Case {
    SDL_Keycode key;
    bool back;
    bool up;
  };
  // Escape and the Android back key both count as back; the down arrow stands for keys that must
  // set neither flag.
  const Case cases[] = {{SDLK_ESCAPE, true, false},
                        {SDLK_AC_BACK, true, false},
                        {SDLK_UP, false, true},
                        {SDLK_DOWN, false, false}};
  for (const Case& c : cases) {
    Key(c.key);
    Frame();
    EXPECT_EQ(input->GetBackDown(), c.back) << c.key;
    EXPECT_EQ(input->GetUpArrowDown(), c.up) << c.key;
    // This frame also shows that the first press is cleared, so no case leaks into the next one on
    // the shared input.
    Key(c.key, 1);  // the key held: repeats are not presses
    Frame();
    EXPECT_FALSE(input->GetBackDown());
    EXPECT_FALSE(input->GetUpArrowDown());
  }
}

TEST_F(SdlInputTest, F3TogglesTheColliderOutlines) {
  EXPECT_FALSE(input->debugCollidersVisible());
  Key(SDLK_F3);
  Frame();
  EXPECT_TRUE(input->debugCollidersVisible());
  // No key-up is sent in between: a key-down without the repeat mark counts as a new press.
  Key(SDLK_F3);
  Frame();
  EXPECT_FALSE(input->debugCollidersVisible());
}

TEST_F(SdlInputTest, BackgroundAndMinimiseReachTheGameOncePerChange) {
  // Both events mean the game is out of sight, but the second changes nothing, so one pause is
  // expected; the return works the same way.
  Push(SDL_APP_WILLENTERBACKGROUND);
  Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED);
  Frame();
  Push(SDL_APP_DIDENTERFOREGROUND);
  Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED);
  Frame();
  // Down and back up within one frame is two changes, and both must be delivered, not cancelled
  // out.
  Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED);
  Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED);
  Frame();
  EXPECT_EQ(pauses->calls, (std::vector<bool>{true, false, true, false}));
}

TEST_F(SdlInputTest, CloseAsksToQuitAndLocaleOverridesTheDevice) {
  // The fixture passes "de_AT", so the language comes from that and not from the machine running
  // the test.
  EXPECT_EQ(input->systemLanguage(), "de");
  EXPECT_FALSE(input->quitRequested());
  // The request is seen only once a frame has read the queue.
  Push(SDL_QUIT);
  Frame();
  EXPECT_TRUE(input->quitRequested());
  // A plain http address is refused here as it is by the scripted input.
  EXPECT_FALSE(input->OpenURL("http://example.org"));
}

}  // namespace
}  // namespace upward::test
