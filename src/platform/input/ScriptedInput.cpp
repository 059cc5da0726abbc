/*
 * Plays scripted events as per-frame pointer and key flags, with no window. BeginFrame clears the
 * last frame's flags, applies a tap's postponed release, queues the events now due and passes them
 * to Deliver until one has to wait. Stopping at the first refusal keeps the events in order. The
 * text and address helpers at the top are free functions because the window input uses them too.
 */
#include "platform/input/ScriptedInput.h"

#include <cctype>

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/sdk/Social.h"

namespace upward {

std::string LanguageOfLocale(const std::string& locale) {
  std::string lang;
  for (char ch : locale) {
    if (ch == '_' || ch == '-' || ch == '.' || ch == '@') break;
    // A non-letter before the first separator rejects the whole text, so "e1_US" gives "" and not
    // "e".
    if (!std::isalpha(static_cast<unsigned char>(ch))) return {};
    lang += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  // "pt_BR" arrives here as "pt"; the POSIX locale "C" is too short and "english" too long.
  if (lang.size() < 2 || lang.size() > 3) return {};
  return lang;
}

std::string Printable(const std::string& text) {
  std::string out = text.substr(0, 200);
  for (char& ch : out)
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = '?';
  return out;
}

bool IsOpenableUrl(const std::string& url) {
  constexpr std::string_view SCHEME = "https://";
  // At least one character must follow the scheme, which also keeps the url[SCHEME.size()] read
  // below in range.
  if (url.size() <= SCHEME.size() || url.size() > 2048) return false;
  for (size_t i = 0; i < SCHEME.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != SCHEME[i]) return false;
  // Taken as unsigned, so bytes above 0x7f do not turn negative and fail the control-character
  // test.
  for (unsigned char ch : url)
    if (ch <= 0x20 || ch == 0x7f) return false;
  // A host must follow the scheme.
  const char first = url[SCHEME.size()];
  return first != '/' && first != '?' && first != '#';
}

ScriptedInput::ScriptedInput(std::vector<ScriptEvent> events, Options options)
    : options_(std::move(options)), player_(std::move(events)) {
  // ToPixels multiplies by these sizes, so a zero would collapse every position. One bad dimension
  // replaces both.
  if (options_.screenWidth <= 0 || options_.screenHeight <= 0) {
    Log("ScriptedInput: screen size ", options_.screenWidth, "x", options_.screenHeight,
        " is not a screen; using 540x960");
    options_.screenWidth = 540;
    options_.screenHeight = 960;
  }
  language_ = LanguageOfLocale(options_.locale);
  if (!options_.locale.empty() && language_.empty())
    Log("ScriptedInput: locale \"", options_.locale, "\" is not ll or ll_CC; language unknown");
}

Vec2 ScriptedInput::ToPixels(const ScriptEvent& ev) const {
  return {ev.x * static_cast<float>(options_.screenWidth),
          ev.y * static_cast<float>(options_.screenHeight)};
}

bool ScriptedInput::OpenURL(const std::string& url) {
  if (!IsOpenableUrl(url)) {
    Log("OpenURL: refused \"", Printable(url), "\": only https addresses are opened");
    return false;
  }
  opened_.push_back(url);
  return true;
}

bool ScriptedInput::Deliver(Scene& scene, const ScriptEvent& ev) {
  // Set by an earlier event of this frame or by the tap release in BeginFrame.
  const bool edgeThisFrame = pointerDown_ || pointerUp_;
  switch (ev.kind) {
    case ScriptEventKind::Tap:
    case ScriptEventKind::Down:
      if (edgeThisFrame) return false;
      if (pointerHeld_) {
        Log("input script line ", ev.line, ": the pointer is already down; press ignored");
        pointer_ = ToPixels(ev);
        // Counts as delivered: returning false would hold up the queue until some later event
        // released the pointer, and that event would be stuck behind this one.
        return true;
      }
      pointer_ = ToPixels(ev);
      pointerDown_ = true;
      pointerHeld_ = true;
      releasePending_ = ev.kind == ScriptEventKind::Tap;
      return true;
    case ScriptEventKind::Move:
      if (edgeThisFrame && !pointerHeld_) return false;  // a move after a release belongs after it
      pointer_ = ToPixels(ev);
      return true;
    case ScriptEventKind::Up:
      if (edgeThisFrame) return false;
      pointer_ = ToPixels(ev);
      if (!pointerHeld_) {
        Log("input script line ", ev.line, ": the pointer is not down; release ignored");
        return true;
      }
      pointerUp_ = true;
      pointerHeld_ = false;
      return true;
    case ScriptEventKind::Back:
      // Keys have flags of their own, so Back can share a frame with a pointer edge but not with
      // another Back.
      if (backDown_) return false;
      backDown_ = true;
      return true;
    case ScriptEventKind::KeyUp:
      if (upArrowDown_) return false;
      upArrowDown_ = true;
      return true;
    case ScriptEventKind::Pause:
      scene.SendApplicationPause(true);
      return true;
    case ScriptEventKind::Resume:
      scene.SendApplicationPause(false);
      return true;
    case ScriptEventKind::SocialHide:
    case ScriptEventKind::SocialShow:
      if (auto* social = dynamic_cast<LocalSocial*>(scene.GetSystem<Social>())) {
        social->SetGameShown(ev.kind == ScriptEventKind::SocialShow);
      } else {
        Log("input script line ", ev.line, ": no local social SDK to cover the game");
      }
      return true;
  }
  return true;
}

void ScriptedInput::BeginFrame(Scene& scene) {
  ClearFrameEdges();
  if (releasePending_) {
    releasePending_ = false;
    pointerUp_ = true;
    pointerHeld_ = false;
  }
  const double now = options_.clock != nullptr ? options_.clock->Now() : scene.time().realTime;
  for (const ScriptEvent& ev : player_.Due(now)) waiting_.push_back(ev);
  // Two taps due together take four frames: first down, first up, second down, second up. The
  // second is refused in frames one and two, because each already holds an edge.
  while (!waiting_.empty()) {
    if (!Deliver(scene, waiting_.front())) break;
    waiting_.pop_front();
  }
}

}  // namespace upward
