/*
 * Turns command-line arguments into an Options value by way of one table, whose rows pair an
 * option's name and value count with the function that checks and stores its values and with its
 * help lines. ParseOptions walks the arguments, finds the row, makes sure enough arguments follow
 * and hands them to that function, stopping at the first error. The help text is joined from the
 * same rows, so a new row is at once parsed and documented. A repeated option overwrites its
 * earlier value, except preferences and screenshots, which add up.
 */
#include "app/Options.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "app/StageTest.h"
#include "platform/AppInfo.h"
#include "platform/StdCompat.h"

namespace upward {
namespace {

// The number must fill the whole string, so "5s" and "" fail. The finite test matters to callers:
// NaN compares false with everything and would pass a check such as s < 0.
bool ToDouble(const std::string& s, double& out) {
  auto [p, ec] = FromChars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// Trailing text fails here too ("12x"), and so does a number too large for long long. Callers
// narrow the result only after their own range check.
bool ToLong(const std::string& s, long long& out) {
  auto [p, ec] = FromChars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// Smaller than a thumbnail is no game; larger than a texture side is no picture.
constexpr long long MIN_WINDOW_SIDE = 64;
// Also the upper limit of each --safe-area inset, so a change here moves both checks and their
// messages.
constexpr long long MAX_WINDOW_SIDE = 8192;

}  // namespace

// Splits the text into host and port, then checks each by its characters and range; nothing is
// looked up. An address containing colons has to be in brackets, as in "[::1]:8080", because
// without them the first colon starts the port: a bare "::1" leaves an empty host and is refused.
bool IsHostAndPort(const std::string& text) {
  if (text.empty() || text.size() > 260) return false;
  std::string host = text;
  std::string port;
  if (text.front() == '[') {
    const size_t close = text.find(']');
    // A closing bracket at index 1 means "[]", an empty host.
    if (close == std::string::npos || close < 2) return false;
    host = text.substr(1, close - 1);
    for (char ch : host)
      if (!std::isxdigit(static_cast<unsigned char>(ch)) && ch != ':' && ch != '.') return false;
    // Only nothing or ":port" may follow the bracket, so "[::1]x" is refused.
    const std::string rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
      if (port.empty()) return false;
    }
  } else {
    if (const size_t colon = text.find(':'); colon != std::string::npos) {
      host = text.substr(0, colon);
      port = text.substr(colon + 1);
      // A colon promises a port. Without this test "host:" would pass, since an empty port counts
      // below as none given.
      if (port.empty()) return false;
    }
    if (host.empty() || host.front() == '.' || host.front() == '-') return false;
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold for non-ASCII bytes. Slashes, spaces and "@" fail here, so "host/path" is no host.
    for (char ch : host)
      if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.' && ch != '-') return false;
  }
  if (!port.empty()) {
    long long n = 0;
    if (port.size() > 5 || !ToLong(port, n) || n < 1 || n > 65535) return false;
  }
  return true;
}

namespace {

// The quotes keep an empty or blank value visible in an error message.
std::string Quoted(const std::string& v) { return "\"" + v + "\""; }

// One option: its name (and another spelling), how many values follow it, what it makes of them
// (the error naming what is wrong, or ""), and its lines of the help text, in the help's order.
struct OptionRow {
  const char* name;
  const char* alias;
  // ParseOptions guarantees this many strings behind the pointer that read gets; a reader must not
  // index past them.
  size_t values;
  // A plain function pointer, so the lambdas in the table cannot capture. Each of their returns
  // must have the type std::string, which is why success is std::string() and not "".
  std::string (*read)(Options& o, const std::string* v);
  const char* help;
};

const OptionRow OPTIONS[] = {
    {"--headless", nullptr, 0,
     [](Options& o, const std::string*) {
       o.headless = true;
       return std::string();
     },
     "  --headless              run without a window on the simulated clock, as fast as it can\n"},
    {"--seconds", nullptr, 1,
     [](Options& o, const std::string* v) {
       double s = 0;
       if (!ToDouble(v[0], s) || s < 0)
         return "--seconds needs a number of seconds, got " + Quoted(v[0]);
       o.seconds = s;
       return std::string();
     },
     "  --seconds S             stop after S seconds of simulated time (headless default 10)\n"},
    {"--data", nullptr, 1,
     [](Options& o, const std::string* v) {
       o.dataDir = v[0];
       return std::string();
     },
     "  --data DIR              the read-only data folder\n"},
    {"--pref-dir", nullptr, 1,
     [](Options& o, const std::string* v) {
       o.prefDir = v[0];
       return std::string();
     },
     "  --pref-dir DIR          the folder of the preference store\n"},
    {"--pref", nullptr, 1,
     [](Options& o, const std::string* v) {
       const size_t eq = v[0].find('=');
       // The first "=" splits, so "a=b=c" stores "b=c" under "a". "a=" is accepted with an empty
       // value, while "=b" has no key and is refused.
       if (eq == std::string::npos || eq == 0) return "--pref needs KEY=VALUE, got " + Quoted(v[0]);
       PrefSetting p;
       p.key = v[0].substr(0, eq);
       p.value = v[0].substr(eq + 1);
       long long n = 0;
       // The text stays in value either way. "7" is also marked as an int, but "3000000000" does
       // not fit one and remains a string only.
       if (ToLong(p.value, n) && n >= std::numeric_limits<int>::min() &&
           n <= std::numeric_limits<int>::max()) {
         p.isInt = true;
         p.intValue = static_cast<int>(n);
       }
       o.prefs.push_back(std::move(p));
       return std::string();
     },
     "  --pref KEY=VALUE        write a stored value before start (int when VALUE is one)\n"},
    {"--locale", nullptr, 1,
     [](Options& o, const std::string* v) {
       o.locale = v[0];
       return std::string();
     },
     "  --locale ll_CC          the device language\n"},
    {"--seed", nullptr, 1,
     [](Options& o, const std::string* v) {
       long long n = 0;
       // Both ends are checked before the cast, which would otherwise wrap: -1 would become the
       // largest unsigned value.
       if (!ToLong(v[0], n) || n < 0 || n > std::numeric_limits<unsigned>::max())
         return "--seed needs a non-negative integer, got " + Quoted(v[0]);
       o.seed = static_cast<unsigned>(n);
       return std::string();
     },
     "  --seed N                seed of the game's random engine\n"},
    {"--input", nullptr, 1,
     [](Options& o, const std::string* v) {
       o.inputFile = v[0];
       return std::string();
     },
     "  --input FILE            a timed input script\n"},
    {"--dump", nullptr, 0,
     [](Options& o, const std::string*) {
       o.dump = true;
       return std::string();
     },
     "  --dump                  print the state as JSON at exit\n"},
    {"--screenshot", nullptr, 1,
     [](Options& o, const std::string* v) {
       // An empty name could only fail once the whole run has been played.
       if (v[0].empty()) return std::string("--screenshot needs a file name");
       // The time -1 marks the picture taken at exit. --screenshot-at refuses negative times, so
       // the two kinds cannot be confused.
       o.screenshots.emplace_back(-1.0, v[0]);
       return std::string();
     },
     "  --screenshot FILE       write the last frame as PNG at exit\n"},
    {"--screenshot-at", nullptr, 2,
     [](Options& o, const std::string* v) {
       double s = 0;
       if (!ToDouble(v[0], s) || s < 0) return "--screenshot-at needs seconds, got " + Quoted(v[0]);
       if (v[1].empty()) return std::string("--screenshot-at needs a file name");
       o.screenshots.emplace_back(s, v[1]);
       return std::string();
     },
     "  --screenshot-at S FILE  write the frame at S seconds as PNG (repeatable)\n"},
    {"--stage-test", nullptr, 1,
     [](Options& o, const std::string* v) {
       long long n = 0;
       if (!ToLong(v[0], n) || n < 1 || n > 1000000)
         return "--stage-test needs a stage number from 1, got " + Quoted(v[0]);
       o.stageTest = static_cast<int>(n);
       return std::string();
     },
     "  --stage-test N          play stage N directly and report the outcome\n"},
    {"--phase", nullptr, 1,
     [](Options& o, const std::string* v) {
       long long n = 0;
       // The limit and the message follow PHASE_COUNT, but the "0 to 15" in the help lines is
       // fixed text and has to be changed along with it.
       if (!ToLong(v[0], n) || n < 0 || n >= PHASE_COUNT)
         return "--phase needs 0 to " + std::to_string(PHASE_COUNT - 1) + ", got " + Quoted(v[0]);
       o.phase = static_cast<int>(n);
       return std::string();
     },
     "  --phase K               with --stage-test: meet the stage at phase K (0 to 15), as\n"
     "                          a retry after a death reaches it\n"},
    {"--window", nullptr, 1,
     [](Options& o, const std::string* v) {
       const size_t x = v[0].find('x');
       long long w = 0, h = 0;
       // For "540x960" x is 3, giving "540" and "960". The npos test has to come first, and a
       // second "x" fails because ToLong wants the whole remainder to be a number.
       if (x == std::string::npos || !ToLong(v[0].substr(0, x), w) ||
           !ToLong(v[0].substr(x + 1), h) || w < MIN_WINDOW_SIDE || h < MIN_WINDOW_SIDE ||
           w > MAX_WINDOW_SIDE || h > MAX_WINDOW_SIDE)
         return "--window needs WIDTHxHEIGHT, each from " + std::to_string(MIN_WINDOW_SIDE) +
                " to " + std::to_string(MAX_WINDOW_SIDE) + ", got " + Quoted(v[0]);
       // Both sides are set together; ConfigFromOptions tests only the width before it takes the
       // two.
       o.windowWidth = static_cast<int>(w);
       o.windowHeight = static_cast<int>(h);
       return std::string();
     },
     "  --window WxH            the window's size (headless: the frame size of pictures)\n"},
    {"--fullscreen", nullptr, 0,
     [](Options& o, const std::string*) {
       o.fullscreen = true;
       return std::string();
     },
     "  --fullscreen            start fullscreen (F11 or Alt+Enter toggles it)\n"},
    {"--safe-area", nullptr, 1,
     [](Options& o, const std::string* v) {
       std::array<int, 4> insets{};
       size_t at = 0;
       bool ok = true;
       for (size_t k = 0; k < insets.size() && ok; ++k) {
         // The first three numbers end at a comma and the last takes all that is left. "10,20,0,5"
         // is cut at 2, 5, 7 and the end, whereas a fifth number would leave "0,5" or the like for
         // the last, which ToLong refuses. With too few numbers find gives npos, and ok ends the
         // loop before the wrapped position is used.
         const size_t comma = k + 1 < insets.size() ? v[0].find(',', at) : v[0].size();
         long long n = 0;
         ok = comma != std::string::npos && ToLong(v[0].substr(at, comma - at), n) && n >= 0 &&
              n <= MAX_WINDOW_SIDE;
         if (ok) insets[k] = static_cast<int>(n);
         at = comma + 1;
       }
       if (!ok)
         return "--safe-area needs TOP,BOTTOM,LEFT,RIGHT in pixels, each from 0 to " +
                std::to_string(MAX_WINDOW_SIDE) + ", got " + Quoted(v[0]);
       // Stored only when all four are good, in the order top, bottom, left, right that
       // ConfigFromOptions unpacks.
       o.safeArea = insets;
       return std::string();
     },
     "  --safe-area T,B,L,R     insets in pixels that the interface and the play area keep\n"
     "                          out of, as a phone's notch and rounded corners\n"},
    {"--frame-stats", nullptr, 1,
     [](Options& o, const std::string* v) {
       // An empty name means no statistics to ConfigFromOptions, so accepting one would silently
       // ignore the option.
       if (v[0].empty()) return std::string("--frame-stats needs a file name");
       o.frameStatsFile = v[0];
       return std::string();
     },
     "  --frame-stats FILE      write frame work and frame interval statistics as JSON at exit\n"},
    {"--ads-fill", nullptr, 1,
     [](Options& o, const std::string* v) {
       double f = 0;
       if (!ToDouble(v[0], f) || f < 0 || f > 1)
         return "--ads-fill needs a share from 0 to 1, got " + Quoted(v[0]);
       o.adsFill = f;
       return std::string();
     },
     "  --ads-fill F            share of advertisement requests filled, 0 to 1 (default 1)\n"},
    {"--ads-latency", nullptr, 1,
     [](Options& o, const std::string* v) {
       double s = 0;
       if (!ToDouble(v[0], s) || s < 0 || s > 3600)
         return "--ads-latency needs seconds from 0 to 3600, got " + Quoted(v[0]);
       o.adsLatency = s;
       return std::string();
     },
     "  --ads-latency S         seconds an advertisement request takes (default 0.5)\n"},
    {"--ads-fail", nullptr, 1,
     [](Options& o, const std::string* v) {
       // The spelling is settled here, where a wrong word can still be reported; ConfigFromOptions
       // passes it on to ParseAdFailMode without a check of its own.
       if (v[0] != "load" && v[0] != "show" && v[0] != "none")
         return "--ads-fail needs load, show or none, got " + Quoted(v[0]);
       o.adsFail = v[0];
       return std::string();
     },
     "  --ads-fail MODE         load, show or none: what the advertising network fails\n"},
    {"--promo-host", nullptr, 1,
     [](Options& o, const std::string* v) {
       // An empty host is refused as well; the build's own server is chosen by leaving the option
       // out.
       if (!IsHostAndPort(v[0])) return "--promo-host needs HOST or HOST:PORT, got " + Quoted(v[0]);
       o.promoHost = v[0];
       return std::string();
     },
     "  --promo-host HOST[:PORT] the cross-promotion server to fetch from\n"},
    {"--promo-ca", nullptr, 1,
     [](Options& o, const std::string* v) {
       o.promoCa = v[0];
       return std::string();
     },
     "  --promo-ca FILE         a certificate authority trusted for that server alone\n"},
    {"--social", nullptr, 1,
     [](Options& o, const std::string* v) {
       if (v[0] != "ok" && v[0] != "fail" && v[0] != "already")
         return "--social needs ok, fail or already, got " + Quoted(v[0]);
       o.social = v[0];
       return std::string();
     },
     "  --social ok|fail|already how the social SDK's initialisation ends\n"},
    {"--vibrator", nullptr, 0,
     [](Options& o, const std::string*) {
       o.vibrator = true;
       return std::string();
     },
     "  --vibrator              headless: the device has a vibrator, as a phone has\n"},
    {"--version", nullptr, 0,
     [](Options& o, const std::string*) {
       o.version = true;
       return std::string();
     },
     "  --version               the program's version\n"},
    {"--help", "-h", 0,
     [](Options& o, const std::string*) {
       // Only sets a flag. Parsing goes on, so a bad argument after --help still gives an error.
       o.help = true;
       return std::string();
     },
     "  --help                  this text\n"},
};

// Matches whole arguments only, so "--seed=5" is unknown: values come as separate arguments. Null
// means no such option.
const OptionRow* FindOption(const std::string& arg) {
  for (const OptionRow& row : OPTIONS)
    if (arg == row.name || (row.alias != nullptr && arg == row.alias)) return &row;
  return nullptr;
}

}  // namespace

// Joined once, on the first call, and kept in a static, so the returned pointer stays valid after
// the function returns.
const char* UsageText() {
  static const std::string text = [] {
    std::string t = "usage: upward [options]\n";
    for (const OptionRow& row : OPTIONS) t += row.help;
    return t;
  }();
  return text.c_str();
}

std::string VersionText() { return std::string("upward ") + APP_VERSION + "\n"; }

// On an error the options read before it remain filled in, so callers must look at error first.
ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  ParsedOptions out;
  for (size_t i = 0; i < args.size(); ++i) {
    const OptionRow* row = FindOption(args[i]);
    if (row == nullptr) {
      out.error = "unknown option " + Quoted(args[i]);
      return out;
    }
    // Counts what follows the name. Whatever comes next is taken as the value, even if it looks
    // like an option: "--data --dump" names a folder "--dump".
    if (args.size() - i - 1 < row->values) {
      out.error = args[i] + " needs a value";
      return out;
    }
    out.error = row->read(out.options, args.data() + i + 1);
    if (!out.error.empty()) return out;
    // Steps over the values, and the loop's own increment over the name: "--screenshot-at 3 a.png"
    // at index 0 continues at 3.
    i += row->values;
  }
  // Checked after the loop because the two options may come in either order.
  if (out.options.phase && !out.options.stageTest) out.error = "--phase goes with --stage-test";
  return out;
}

}  // namespace upward
