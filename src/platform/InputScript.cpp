/*
 * Turns script text into a time-sorted event list, checks that list against a frame rate, and
 * plays it back as time advances. Parsing stops at the first bad line and returns its error
 * without events. The lateness check and the player both walk the list front to back and rely on
 * the order the parser's final sort sets up. They also share a tolerance of 1e-9 s, so rounding in
 * a time does not push an event into the next frame.
 */
#include "platform/InputScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/StdCompat.h"

namespace upward {
namespace {

// The whole token must be consumed, so "0.5s" fails. The finite check is needed because from_chars
// accepts "inf" and "nan".
bool ParseNumber(const std::string& token, double& out) {
  const char* begin = token.data();
  const char* end = token.data() + token.size();
  auto [ptr, ec] = FromChars(begin, end, out);
  return ec == std::errc() && ptr == end && std::isfinite(out);
}

struct KindName {
  std::string_view name;
  ScriptEventKind kind;
  bool hasPosition;
};

constexpr KindName KINDS[] = {
    {"tap", ScriptEventKind::Tap, true},
    {"down", ScriptEventKind::Down, true},
    {"move", ScriptEventKind::Move, true},
    {"up", ScriptEventKind::Up, true},
    {"back", ScriptEventKind::Back, false},
    {"key-up", ScriptEventKind::KeyUp, false},
    {"pause", ScriptEventKind::Pause, false},
    {"resume", ScriptEventKind::Resume, false},
    {"social-hide", ScriptEventKind::SocialHide, false},
    {"social-show", ScriptEventKind::SocialShow, false},
};

std::string_view KindNameOf(ScriptEventKind kind) {
  for (const auto& k : KINDS)
    if (k.kind == kind) return k.name;
  return "event";
}

}  // namespace

ParsedScript ParseInputScript(std::string_view text) {
  ParsedScript out;
  int lineNumber = 0;
  size_t start = 0;
  // With `<=`, empty text still makes one pass, as a blank line. A blank last line skips the break
  // at the bottom, and this condition ends the loop instead, since start is then size + 1.
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    std::string line(text.substr(start, end - start));
    start = end + 1;
    ++lineNumber;
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream in(line);
    std::vector<std::string> tokens;
    for (std::string t; in >> t;) tokens.push_back(t);
    if (tokens.empty()) continue;

    // Clears the events already parsed, so a failed script is never half played.
    auto fail = [&](const std::string& why) {
      out.error = "line " + std::to_string(lineNumber) + ": " + why;
      out.events.clear();
      return out;
    };
    ScriptEvent ev;
    ev.line = lineNumber;
    if (!ParseNumber(tokens[0], ev.time) || ev.time < 0)
      return fail("expected a time in seconds, got \"" + tokens[0] + "\"");
    if (tokens.size() < 2) return fail("expected an event after the time");
    const KindName* kind = nullptr;
    for (const auto& k : KINDS)
      if (k.name == tokens[1]) kind = &k;
    if (kind == nullptr) return fail("unknown event \"" + tokens[1] + "\"");
    ev.kind = kind->kind;
    // The count includes the time and the name: 4 tokens with X and Y, 2 without. Extra tokens are
    // therefore an error too.
    const size_t expected = kind->hasPosition ? 4 : 2;
    if (tokens.size() != expected)
      return fail("\"" + tokens[1] + "\" takes " +
                  (kind->hasPosition ? "X and Y" : "no arguments"));
    if (kind->hasPosition) {
      double x = 0, y = 0;
      if (!ParseNumber(tokens[2], x) || !ParseNumber(tokens[3], y) || x < 0 || x > 1 || y < 0 ||
          y > 1)
        return fail("X and Y must be fractions of the screen between 0 and 1");
      ev.x = static_cast<float>(x);
      ev.y = static_cast<float>(y);
    }
    out.events.push_back(ev);
    if (end == text.size()) break;
  }
  // Stability matters for a "down" and "up" written with the same time: they must keep their file
  // order.
  std::stable_sort(out.events.begin(), out.events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
  return out;
}

std::string LateScriptEvent(const std::vector<ScriptEvent>& events, int framesPerSecond) {
  // No frame can be computed without a positive rate, so the result is the same as for a script
  // with nothing late.
  if (framesPerSecond <= 0) return {};
  const double fps = framesPerSecond;
  // The frame state ScriptedInput keeps, stepped only to the frames events fall in.
  double frame = -1.0;
  bool pressed = false, released = false, held = false, releasePending = false;
  bool back = false, arrow = false;
  for (const ScriptEvent& ev : events) {
    // Events are due at the start of the first frame that reaches their time.
    const double due = std::max(0.0, std::ceil((ev.time - 1e-9) * fps));
    // At 60 frames a second, 0.5 s falls in frame 30 and 0.51 s (30.6) in frame 31. Events sharing
    // a frame skip this reset and see what earlier ones used up.
    if (due > frame) {
      // A tap in frame 30 releases in frame 31, so an event there finds the release edge taken. If
      // the next event falls in frame 32 or later, that release is already past and just the held
      // state needs clearing.
      const bool releaseNow = releasePending && due == frame + 1.0;
      if (releasePending) held = false;
      releasePending = false;
      pressed = back = arrow = false;
      released = releaseNow;
      frame = due;
    }
    bool late = false;
    bool key = false;
    switch (ev.kind) {
      case ScriptEventKind::Tap:
      case ScriptEventKind::Down:
        late = pressed || released;
        // A press while the pointer is already held changes nothing and is not late.
        if (!late && !held) {
          pressed = held = true;
          releasePending = ev.kind == ScriptEventKind::Tap;
        }
        break;
      case ScriptEventKind::Move:
        // A move fits in the frame of a press, as the pointer is held, but not after a release in
        // the same frame.
        late = (pressed || released) && !held;
        break;
      case ScriptEventKind::Up:
        late = pressed || released;
        if (!late && held) {
          released = true;
          held = false;
        }
        break;
      case ScriptEventKind::Back:
        key = true;
        late = back;
        back = true;
        break;
      case ScriptEventKind::KeyUp:
        key = true;
        late = arrow;
        arrow = true;
        break;
      default:
        break;
    }
    if (!late) continue;
    // A tap pressed in this frame is released in the next, which holds the next edge too.
    const double earliest = frame + (releasePending && !key ? 2.0 : 1.0);
    std::string out = "line " + std::to_string(ev.line) + ": ";
    char buffer[256];
    std::snprintf(buffer, sizeof buffer,
                  "%s at %.3f s comes sooner than the game can take it: at %d frames a second it "
                  "sees %s once a frame, so the earliest is %.3f s",
                  std::string(KindNameOf(ev.kind)).c_str(), ev.time, framesPerSecond,
                  key ? "each key" : "a pointer press or release (a tap is both, a frame apart)",
                  earliest / fps);
    return out + buffer;
  }
  return {};
}

std::vector<ScriptEvent> InputScriptPlayer::Due(double now) {
  std::vector<ScriptEvent> due;
  // next_ moves past each event as it is handed out, so none is returned twice, and a large jump
  // in now returns several at once.
  while (next_ < events_.size() && events_[next_].time <= now + 1e-9)
    due.push_back(events_[next_++]);
  return due;
}

}  // namespace upward
