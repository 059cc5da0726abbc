#pragma once
// The headless input script: one timed event a line, times in seconds of simulated real time
// from process start, "#" starting a comment.
//
//   0.5 tap 0.5 0.3       a press and release at (x, y), fractions of the screen, y from the bottom
//   1.0 down 0.5 0.5      a held pointer, for drags: down, move..., up
//   1.1 move 0.3 0.5
//   1.2 up 0.3 0.5
//   2.0 back              the Back key
//   2.5 key-up            the Up arrow
//   3.0 pause             the app sent to the background, and back with resume
//   4.0 social-hide       the social SDK's own screen covers the game, and social-show uncovers it
#include <string>
#include <string_view>
#include <vector>

namespace upward {

// The largest input script read; a longer file is refused rather than read whole.
inline constexpr size_t MAX_INPUT_SCRIPT_BYTES = 16u << 20;

enum class ScriptEventKind {
  Tap,
  Down,
  Move,
  Up,
  Back,
  KeyUp,
  Pause,
  Resume,
  SocialHide,
  SocialShow
};

struct ScriptEvent {
  double time = 0.0;
  ScriptEventKind kind = ScriptEventKind::Tap;
  float x = 0.0f;  // fraction of the screen width
  float y = 0.0f;  // fraction of the screen height, from the bottom
  int line = 0;
};

struct ParsedScript {
  std::vector<ScriptEvent> events;  // in time order (stable for equal times)
  std::string error;                // "line N: ..." for the first bad line; empty when fine
  bool ok() const { return error.empty(); }
};

ParsedScript ParseInputScript(std::string_view text);

// The first event of a script (in time order) that a game stepping framesPerSecond frames a
// second could not take in the frame its time falls in, as "line N: ..."; "" when it takes every
// one on time. The game sees one pointer press or release a frame (a tap is a press and, the next
// frame, its release) and each key once a frame; an event that finds its frame taken would wait
// for a later one, and everything after it with it.
std::string LateScriptEvent(const std::vector<ScriptEvent>& events, int framesPerSecond);

// Hands out the script's events as simulated time reaches them.
class InputScriptPlayer {
 public:
  explicit InputScriptPlayer(std::vector<ScriptEvent> events) : events_(std::move(events)) {}
  // The events due at or before now that were not handed out yet.
  std::vector<ScriptEvent> Due(double now);
  bool finished() const { return next_ >= events_.size(); }

 private:
  std::vector<ScriptEvent> events_;
  size_t next_ = 0;
};

}  // namespace upward
