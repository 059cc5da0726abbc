#pragma once
// The engine log: switched on in debug builds only, so a shipped game writes nothing.
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace upward {

// Where log lines go; tests install their own to read what was logged.
using LogSink = std::function<void(std::string_view line)>;

// Replaces the sink (an empty one restores standard error) and returns the previous one.
LogSink SetLogSink(LogSink sink);

// Writes one line to the sink, whatever the build, unless log output has been switched off.
void WriteLogLine(std::string_view line);

// Switches the engine's log output on or off at run time (on until switched off).
void SetLogOutput(bool on);
bool LogOutput();

// True when the engine log is on in this build.
constexpr bool LOG_ENABLED =
#ifdef UPWARD_DEBUG_LOG
    true;
#else
    false;
#endif

// Logs the parts, streamed together, as one line; compiled out of release builds.
template <class... Parts>
void Log(const Parts&... parts) {
  if constexpr (LOG_ENABLED) {
    std::ostringstream out;
    (out << ... << parts);
    WriteLogLine(out.str());
  }
}

}  // namespace upward
