#pragma once
// The command line of the upward program.
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace upward {

struct PrefSetting {
  std::string key;
  std::string value;
  bool isInt = false;
  int intValue = 0;
};

struct Options {
  bool headless = false;
  std::optional<double> seconds;
  std::string dataDir;
  std::string prefDir;
  std::vector<PrefSetting> prefs;
  std::string locale;
  std::optional<unsigned> seed;
  std::string inputFile;
  bool dump = false;
  std::vector<std::pair<double, std::string>> screenshots;  // (seconds, file); -1: at exit
  std::optional<int> stageTest;
  std::optional<int> phase;  // with --stage-test: 0 to PHASE_COUNT - 1
  // --window WxH: the window's size in a window; the frame size pictures are taken at headless.
  int windowWidth = 0;
  int windowHeight = 0;
  bool fullscreen = false;
  // --vibrator: headless, the device has a vibrator (requests are counted, as a phone's would
  // be carried out); in a window the first rumble device SDL finds serves.
  bool vibrator = false;
  // --safe-area TOP,BOTTOM,LEFT,RIGHT: a phone's insets in pixels of the window, on desktop.
  std::optional<std::array<int, 4>> safeArea;
  // --frame-stats FILE: frame work and frame-to-frame timing written as JSON at exit.
  std::string frameStatsFile;
  // The local advertising network: share of requests filled, seconds to answer, what fails.
  double adsFill = 1.0;
  double adsLatency = 0.5;
  std::string adsFail = "none";
  // The promotion server ("host[:port]") and a certificate authority trusted for it alone.
  std::string promoHost;
  std::string promoCa;
  // How the social SDK's initialisation ends: "ok", "fail" or "already".
  std::string social = "ok";
  bool help = false;
  bool version = false;
};

struct ParsedOptions {
  Options options;
  std::string error;  // names the option; empty when fine
};

ParsedOptions ParseOptions(const std::vector<std::string>& args);

// True for "host" or "host:port" with a DNS name, an IPv4 address or a bracketed IPv6 address
// and a port from 1 to 65535: nothing that could add a path, a query or credentials.
bool IsHostAndPort(const std::string& text);

// The --help text.
const char* UsageText();

// The --version line: the program's name and version.
std::string VersionText();

}  // namespace upward
