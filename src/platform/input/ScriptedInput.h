#pragma once
// Headless input: the input script's events delivered at the simulated clock's time, on a
// screen of a given size, with the same "went down this frame" flags as the window build.
//
//   SimulatedClock clock;
//   scene.AddSystem<Input>(std::make_unique<ScriptedInput>(std::move(script.events),
//                                                          ScriptedInput::Options{.clock =
//                                                          &clock}));
//
// Each pointer edge (down or up) and each key press gets a frame of its own: a tap is down in
// one frame and up in the next, and an event that would land in a frame already holding the
// same kind of edge waits for the following frame (with everything after it), so nothing is
// lost when events are closer together than a frame.
#include <deque>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/input/FrameInput.h"

namespace upward {

class ScriptedInput final : public FrameInput {
 public:
  struct Options {
    int screenWidth = 540;
    int screenHeight = 960;
    // "ll" or "ll_CC"; the device language the game is told. Empty: unknown.
    std::string locale;
    // The clock the engine runs on: events are due at the start of the frame that reaches their
    // time. Without one, the scene's real time (the previous frame's start) is used.
    Clock* clock = nullptr;
  };

  explicit ScriptedInput(std::vector<ScriptEvent> events)
      : ScriptedInput(std::move(events), Options{}) {}
  ScriptedInput(std::vector<ScriptEvent> events, Options options);

  void BeginFrame(Scene& scene) override;

  int screenWidth() const override { return options_.screenWidth; }
  int screenHeight() const override { return options_.screenHeight; }
  // Headless there is no system browser: an https address is recorded and reported opened.
  bool OpenURL(const std::string& url) override;
  const std::vector<std::string>& openedUrls() const { return opened_; }

  // Adds an event to deliver at the next frame, after any still waiting (tests drive the game
  // this way, one step at a time).
  void Push(const ScriptEvent& ev) { waiting_.push_back(ev); }
  // True once every event of the script has been delivered.
  bool finished() const { return player_.finished() && waiting_.empty() && !releasePending_; }

 private:
  // Delivers one event in this frame; false when it must wait for the next.
  bool Deliver(Scene& scene, const ScriptEvent& ev);
  Vec2 ToPixels(const ScriptEvent& ev) const;

  Options options_;
  InputScriptPlayer player_;
  std::deque<ScriptEvent> waiting_;
  std::vector<std::string> opened_;
  bool releasePending_ = false;  // a tap's release, due next frame
};

// The lower-case language of a locale text ("pt_BR", "en-US", "fr"), "" when it is not one.
std::string LanguageOfLocale(const std::string& locale);

// True for an address the system may be asked to open: https, a host, no spaces or control
// characters.
bool IsOpenableUrl(const std::string& url);

// Outside text made safe for one log line: control characters replaced, length capped.
std::string Printable(const std::string& text);

}  // namespace upward
