/*
 * Plays short written scripts through ScriptedInput in a test scene and checks, frame by frame,
 * what a component sees of them. A script is parsed into timed events, the input system takes them
 * in as frames run, and a watching component writes down the edges it reads for comparison with a
 * list worked out by hand. The pace check is held against the same kind of playback, so its
 * verdict and the frames must agree. The last tests cover the language taken from a locale and
 * which addresses may be opened.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/InputScript.h"
#include "platform/input/ScriptedInput.h"
#include "support/TestScene.h"

namespace upward::test {
namespace {

// Writes down, each frame, what a game component sees of the input.
class InputWatcher : public Component {
 public:
  // One line per sighting, led by the frame number, as in "4 down (270,240)"; pointer lines carry
  // the position in whole pixels.
  std::vector<std::string> seen;
  void Update() override {
    const Input* in = scene().GetSystem<Input>();
    const auto frame = std::to_string(scene().time().frameCount);
    const Vec2 p = in->pointerPosition();
    const std::string at = "(" + std::to_string(static_cast<int>(p.x)) + "," +
                           std::to_string(static_cast<int>(p.y)) + ")";
    // The order of these checks fixes the order of lines within a frame, whatever order the script
    // had: down, up, held, back, arrow. Expected lists must follow it.
    if (in->GetPointerDown()) seen.push_back(frame + " down " + at);
    if (in->GetPointerUp()) seen.push_back(frame + " up " + at);
    // The press frame already has its "down" line, so "held" is written only from the next frame
    // on.
    if (in->GetPointerHeld() && !in->GetPointerDown()) seen.push_back(frame + " held " + at);
    if (in->GetBackDown()) seen.push_back(frame + " back");
    if (in->GetUpArrowDown()) seen.push_back(frame + " arrow");
  }
  void OnApplicationPause(bool paused) override {
    seen.push_back(std::to_string(scene().time().frameCount) + (paused ? " pause" : " resume"));
  }
};

struct ScriptedInputTest : ::testing::Test {
  // Frames start at k/32 s, so event times map to frames without rounding doubt.
  ScriptedInputTest() { world.scene->time().targetFrameRate = 32; }

  // Parses the script, adds the input to the scene as its Input system and sets up the watcher.
  // The scene owns the input, so the returned reference lasts only as long as the world.
  ScriptedInput& Play(const std::string& script, ScriptedInput::Options options = {}) {
    ParsedScript parsed = ParseInputScript(script);
    // EXPECT and not ASSERT, since gtest's fatal assertions need a function that returns void; a
    // bad script is reported and the test goes on.
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    // An unset clock becomes the world's clock, so a test that wants the input to run without one
    // can't go through Play.
    if (options.clock == nullptr) options.clock = &world.clock;
    auto& input = static_cast<ScriptedInput&>(world.scene->AddSystem<Input>(
        std::make_unique<ScriptedInput>(std::move(parsed.events), options)));
    watcher = &world.scene->CreateObject("Watcher").AddComponent<InputWatcher>();
    return input;
  }

  TestWorld world;
  InputWatcher* watcher = nullptr;
};

TEST_F(ScriptedInputTest, EveryEventKindArrivesOnItsFrameInPixelsFromTheBottom) {
  ScriptedInput& input = Play(R"(
    0.1   tap 0.5 0.25      # frame 4 (0.125 s): down, frame 5: up
    0.2   down 0.1 0.9      # frame 7
    0.25  move 0.2 0.8      # frame 8
    0.3   up 0.3 0.7        # frame 10
    0.4   back              # frame 13
    0.5   key-up            # frame 16, exactly on its start
    0.6   pause             # frame 20
    0.7   resume            # frame 23
  )");
  // The last event falls in frame 23, so 30 frames are enough for finished() to hold.
  world.Frames(30);
  // Positions are the script's fractions times the 540 by 960 screen, with y already counted from
  // the bottom: 0.25 of 960 gives 240. The move at frame 8 also shows in frame 9, as the pointer
  // stays held there until the release at 10.
  const std::vector<std::string> expected = {
      "4 down (270,240)", "5 up (270,240)",  "7 down (54,864)", "8 held (108,768)",
      "9 held (108,768)", "10 up (162,672)", "13 back",         "16 arrow",
      "20 pause",         "23 resume"};
  EXPECT_EQ(watcher->seen, expected);
  EXPECT_TRUE(input.finished());
  EXPECT_EQ(input.screenWidth(), 540);
  EXPECT_EQ(input.screenHeight(), 960);
}

TEST_F(ScriptedInputTest, EventsCloserThanAFrameEachGetTheirOwnFrame) {
  Play(R"(
    0.1   tap 0.5 0.5
    0.11  tap 0.5 0.5
    0.3   back
    0.301 back
    0.302 key-up
  )");
  world.Frames(20);
  // Both taps fall due in frame 4 (0.1 * 32 = 3.2, 0.11 * 32 = 3.52, rounded up). The first takes
  // frames 4 and 5, so the second is put off to 6 and 7. The second back likewise moves from frame
  // 10 to 11, and the key-up behind it waits too, which keeps the script's order.
  const std::vector<std::string> expected = {
      "4 down (270,480)", "5 up (270,480)", "6 down (270,480)", "7 up (270,480)",
      "10 back",          "11 back",        "11 arrow"};
  EXPECT_EQ(watcher->seen, expected);
}

TEST_F(ScriptedInputTest, ScreenSizeAndLocaleComeFromTheOptions) {
  ScriptedInput::Options options;
  options.screenWidth = 1080;
  options.screenHeight = 1920;
  options.locale = "pt_BR";
  ScriptedInput& input = Play("0 tap 1 1\n", options);
  world.Frames(1);
  EXPECT_EQ(watcher->seen, std::vector<std::string>{"0 down (1080,1920)"});
  EXPECT_EQ(input.systemLanguage(), "pt");
}

TEST_F(ScriptedInputTest, WithoutAClockEventsFollowTheScenesRealTime) {
  // The scene's real time at the start of a frame is the previous frame's start.
  ScriptedInput::Options options;
  // Frame 4 starts at 0.125 s but still reads 3/32 = 0.09375 s, short of 0.1; frame 5 reads 0.125
  // s and takes the event.
  ParsedScript parsed = ParseInputScript("0.1 back\n");
  // Added by hand because Play would fill in the world's clock; the options here leave it null.
  world.scene->AddSystem<Input>(std::make_unique<ScriptedInput>(std::move(parsed.events), options));
  watcher = &world.scene->CreateObject("Watcher").AddComponent<InputWatcher>();
  world.Frames(8);
  EXPECT_EQ(watcher->seen, std::vector<std::string>{"5 back"});
}

// The pace check and the headless input agree: a script the check passes has every press, release
// and key seen in the frame its time falls in, and one it refuses has the named line's event seen
// late. Frames start at k/32 s.
TEST(ScriptPaceTest, TheCheckRefusesExactlyTheScriptsWhoseEventsWouldWait) {
  struct Case {
    const char* script;
    int refusedLine;  // 0: every event on time
  };
  // Times map to frames by time * 32, rounded up: 0.125 is frame 4, 0.15625 frame 5, 0.1875 frame
  // 6. A tap fills its own frame and the next, so a second tap is on time two frames later but not
  // one. Different keys may share a frame, two backs may not: 0.1, 0.11 and 0.12 all fall in frame
  // 4, and only the third line is refused.
  const Case cases[] = {
      {"0.125 tap 0.5 0.5\n0.1875 tap 0.5 0.5\n0.25 tap 0.5 0.5\n", 0},  // every other frame
      {"0.125 tap 0.5 0.5\n0.15625 tap 0.5 0.5\n", 2},                   // the release's frame
      {"0.125 tap 0.5 0.5\n0.13 tap 0.5 0.5\n", 2},                      // in its next frame
      {"0.125 tap 0.5 0.5\n0.125 move 0.2 0.2\n0.125 back\n", 0},
      {"0.125 down 0.5 0.5\n0.15625 up 0.5 0.5\n0.1875 down 0.5 0.5\n", 0},
      {"0.125 down 0.5 0.5\n0.125 up 0.5 0.5\n", 2},
      {"0.1 back\n0.11 key-up\n0.12 back\n", 3},
      {"0.5 up 0.5 0.5\n0.5 tap 0.5 0.5\n", 0},  // a release with nothing down is no edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const ParsedScript parsed = ParseInputScript(c.script);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    // The rate given here, the scene's targetFrameRate below and the factor in the due frame must
    // all be 32, or the two sides would be judging different frames.
    const std::string late = LateScriptEvent(parsed.events, 32);
    if (c.refusedLine == 0) {
      EXPECT_EQ(late, "");
    } else {
      // Searching backwards from position 0 can match only at the start, so this tests that the
      // message begins with the line number.
      EXPECT_EQ(late.rfind("line " + std::to_string(c.refusedLine) + ": ", 0), 0u) << late;
    }

    // What the game sees of the same script.
    TestWorld world;
    world.scene->time().targetFrameRate = 32;
    ScriptedInput::Options options;
    options.clock = &world.clock;
    auto& input = static_cast<ScriptedInput&>(world.scene->AddSystem<Input>(
        std::make_unique<ScriptedInput>(parsed.events, options)));
    struct Seen final : Component {
      std::vector<std::pair<uint64_t, std::string>> edges;
      void Update() override {
        const Input* in = scene().GetSystem<Input>();
        const uint64_t frame = scene().time().frameCount;
        if (in->GetPointerDown()) edges.emplace_back(frame, "down");
        if (in->GetPointerUp()) edges.emplace_back(frame, "up");
        if (in->GetBackDown()) edges.emplace_back(frame, "back");
        if (in->GetUpArrowDown()) edges.emplace_back(frame, "arrow");
      }
    };
    Seen& seen = world.scene->CreateObject("Seen").AddComponent<Seen>();
    world.Frames(40);
    // Everything must have been played before comparing; otherwise an edge could be missing merely
    // because the run was too short.
    ASSERT_TRUE(input.finished());
    // Each event's frame on time, and the edge it makes there.
    std::vector<std::pair<uint64_t, std::string>> onTime;
    // Set by a scripted down and cleared by an up, so that an up with nothing held adds no
    // expected edge. A tap brings its own release and leaves this alone.
    bool held = false;
    for (const ScriptEvent& ev : parsed.events) {
      // The first frame starting at or after the event's time. The small subtraction keeps a
      // product that rounding left just above a whole number from moving to the next frame.
      const auto due = static_cast<uint64_t>(std::ceil(ev.time * 32 - 1e-6));
      switch (ev.kind) {
        case ScriptEventKind::Tap:
          onTime.emplace_back(due, "down");
          onTime.emplace_back(due + 1, "up");
          break;
        case ScriptEventKind::Down:
          onTime.emplace_back(due, "down");
          held = true;
          break;
        case ScriptEventKind::Up:
          if (held) onTime.emplace_back(due, "up");
          held = false;
          break;
        case ScriptEventKind::Back:
          onTime.emplace_back(due, "back");
          break;
        case ScriptEventKind::KeyUp:
          onTime.emplace_back(due, "arrow");
          break;
        // Moves, for one, make no edge, so nothing is expected of them here.
        default:
          break;
      }
    }
    // Both lists are sorted because their orders differ within a script: a tap at frame 4 adds its
    // release at 5 before a back that is also due at 4.
    std::sort(onTime.begin(), onTime.end());
    auto edges = seen.edges;
    std::sort(edges.begin(), edges.end());
    // Checked both ways: a passed script must match exactly, and a refused one must really differ,
    // so the check can't be stricter than the playback.
    EXPECT_EQ(edges == onTime, c.refusedLine == 0);
  }
}

TEST(LocaleTest, LanguageOfLocaleTakesTheLowerCaseLanguageOrNothing) {
  // The language is the run of letters before the region or encoding, two or three long in the
  // accepted cases. One letter, a digit, a path or a whole word such as "english" gives an empty
  // string.
  const std::pair<const char*, const char*> cases[] = {
      {"pt_BR", "pt"}, {"EN-us", "en"}, {"fr", "fr"},   {"hi_IN.UTF-8", "hi"}, {"", ""},
      {"e", ""},       {"e1_GB", ""},   {"../etc", ""}, {"english", ""},       {"fil_PH", "fil"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(LanguageOfLocale(in), out) << in;
}

TEST(OpenUrlTest, OnlyHttpsAddressesWithAHostAreOpened) {
  // The scheme is matched without regard to case, the host may not be empty, and a space or line
  // break anywhere refuses the address.
  const std::pair<const char*, bool> cases[] = {
      {"https://example.org/app?id=1", true},
      {"HTTPS://example.org", true},
      {"http://example.org", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"https://", false},
      {"https:///path", false},
      {"https://example.org/a b", false},
      {"https://example.org/\n--option", false},
      {"market://details?id=x", false},
  };
  ScriptedInput input({});
  for (const auto& [url, ok] : cases) EXPECT_EQ(input.OpenURL(url), ok) << url;
  // Only accepted addresses are recorded, in call order and with their spelling unchanged.
  EXPECT_EQ(input.openedUrls(),
            (std::vector<std::string>{"https://example.org/app?id=1", "HTTPS://example.org"}));
}

}  // namespace
}  // namespace upward::test
