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

bool ToDouble(const std::string& s, double& out) {
  auto [p, ec] = FromChars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

bool ToLong(const std::string& s, long long& out) {
  auto [p, ec] = FromChars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// Smaller than a thumbnail is no game; larger than a texture side is no picture.
constexpr long long MIN_WINDOW_SIDE = 64;
constexpr long long MAX_WINDOW_SIDE = 8192;

}  // namespace

bool IsHostAndPort(const std::string& text) {
  if (text.empty() || text.size() > 260) return false;
  std::string host = text;
  std::string port;
  if (text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos || close < 2) return false;
    host = text.substr(1, close - 1);
    for (char ch : host)
      if (!std::isxdigit(static_cast<unsigned char>(ch)) && ch != ':' && ch != '.') return false;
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
      if (port.empty()) return false;
    }
    if (host.empty() || host.front() == '.' || host.front() == '-') return false;
    for (char ch : host)
      if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.' && ch != '-') return false;
  }
  if (!port.empty()) {
    long long n = 0;
    if (port.size() > 5 || !ToLong(port, n) || n < 1 || n > 65535) return false;
  }
  return true;
}

const char* UsageText() {
  return "usage: upward [options]\n"
         "  --headless              run without a window on the simulated clock, as fast as it "
         "can\n"
         "  --seconds S             stop after S seconds of simulated time (headless default 10)\n"
         "  --data DIR              the read-only data folder\n"
         "  --pref-dir DIR          the folder of the preference store\n"
         "  --pref KEY=VALUE        write a stored value before start (int when VALUE is one)\n"
         "  --locale ll_CC          the device language\n"
         "  --seed N                seed of the game's random engine\n"
         "  --input FILE            a timed input script\n"
         "  --dump                  print the state as JSON at exit\n"
         "  --screenshot FILE       write the last frame as PNG at exit\n"
         "  --screenshot-at S FILE  write the frame at S seconds as PNG (repeatable)\n"
         "  --stage-test N          play stage N directly and report the outcome\n"
         "  --phase K               with --stage-test: meet the stage at phase K (0 to 15), as\n"
         "                          a retry after a death reaches it\n"
         "  --window WxH            the window's size (headless: the frame size of pictures)\n"
         "  --fullscreen            start fullscreen (F11 or Alt+Enter toggles it)\n"
         "  --safe-area T,B,L,R     insets in pixels that the interface and the play area keep\n"
         "                          out of, as a phone's notch and rounded corners\n"
         "  --frame-stats FILE      write frame work and frame interval statistics as JSON at "
         "exit\n"
         "  --ads-fill F            share of advertisement requests filled, 0 to 1 (default 1)\n"
         "  --ads-latency S         seconds an advertisement request takes (default 0.5)\n"
         "  --ads-fail MODE         load, show or none: what the advertising network fails\n"
         "  --promo-host HOST[:PORT] the cross-promotion server to fetch from\n"
         "  --promo-ca FILE         a certificate authority trusted for that server alone\n"
         "  --social ok|fail|already how the social SDK's initialisation ends\n"
         "  --vibrator              headless: the device has a vibrator, as a phone has\n"
         "  --version               the program's version\n"
         "  --help                  this text\n";
}

std::string VersionText() { return std::string("upward ") + APP_VERSION + "\n"; }

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  ParsedOptions out;
  Options& o = out.options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        out.error = a + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--dump") {
      o.dump = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--seconds") {
      if (!value(v)) return out;
      double s = 0;
      if (!ToDouble(v, s) || s < 0)
        return out.error = "--seconds needs a number of seconds, got \"" + v + "\"", out;
      o.seconds = s;
    } else if (a == "--data") {
      if (!value(o.dataDir)) return out;
    } else if (a == "--pref-dir") {
      if (!value(o.prefDir)) return out;
    } else if (a == "--locale") {
      if (!value(o.locale)) return out;
    } else if (a == "--input") {
      if (!value(o.inputFile)) return out;
    } else if (a == "--pref") {
      if (!value(v)) return out;
      const size_t eq = v.find('=');
      if (eq == std::string::npos || eq == 0)
        return out.error = "--pref needs KEY=VALUE, got \"" + v + "\"", out;
      PrefSetting p;
      p.key = v.substr(0, eq);
      p.value = v.substr(eq + 1);
      long long n = 0;
      if (ToLong(p.value, n) && n >= std::numeric_limits<int>::min() &&
          n <= std::numeric_limits<int>::max()) {
        p.isInt = true;
        p.intValue = static_cast<int>(n);
      }
      o.prefs.push_back(std::move(p));
    } else if (a == "--seed") {
      if (!value(v)) return out;
      long long n = 0;
      if (!ToLong(v, n) || n < 0 || n > std::numeric_limits<unsigned>::max())
        return out.error = "--seed needs a non-negative integer, got \"" + v + "\"", out;
      o.seed = static_cast<unsigned>(n);
    } else if (a == "--screenshot") {
      if (!value(v)) return out;
      // An empty name could only fail once the whole run has been played.
      if (v.empty()) return out.error = "--screenshot needs a file name", out;
      o.screenshots.emplace_back(-1.0, v);
    } else if (a == "--screenshot-at") {
      std::string file;
      if (!value(v) || !value(file)) return out;
      double s = 0;
      if (!ToDouble(v, s) || s < 0)
        return out.error = "--screenshot-at needs seconds, got \"" + v + "\"", out;
      if (file.empty()) return out.error = "--screenshot-at needs a file name", out;
      o.screenshots.emplace_back(s, file);
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--vibrator") {
      o.vibrator = true;
    } else if (a == "--frame-stats") {
      if (!value(o.frameStatsFile)) return out;
      if (o.frameStatsFile.empty()) return out.error = "--frame-stats needs a file name", out;
    } else if (a == "--window") {
      if (!value(v)) return out;
      const size_t x = v.find('x');
      long long w = 0, h = 0;
      if (x == std::string::npos || !ToLong(v.substr(0, x), w) || !ToLong(v.substr(x + 1), h) ||
          w < MIN_WINDOW_SIDE || h < MIN_WINDOW_SIDE || w > MAX_WINDOW_SIDE || h > MAX_WINDOW_SIDE)
        return out.error = "--window needs WIDTHxHEIGHT, each from " +
                           std::to_string(MIN_WINDOW_SIDE) + " to " +
                           std::to_string(MAX_WINDOW_SIDE) + ", got \"" + v + "\"",
               out;
      o.windowWidth = static_cast<int>(w);
      o.windowHeight = static_cast<int>(h);
    } else if (a == "--safe-area") {
      if (!value(v)) return out;
      std::array<int, 4> insets{};
      size_t at = 0;
      bool ok = true;
      for (size_t k = 0; k < insets.size() && ok; ++k) {
        const size_t comma = k + 1 < insets.size() ? v.find(',', at) : v.size();
        long long n = 0;
        ok = comma != std::string::npos && ToLong(v.substr(at, comma - at), n) && n >= 0 &&
             n <= MAX_WINDOW_SIDE;
        if (ok) insets[k] = static_cast<int>(n);
        at = comma + 1;
      }
      if (!ok)
        return out.error = "--safe-area needs TOP,BOTTOM,LEFT,RIGHT in pixels, each from 0 to " +
                           std::to_string(MAX_WINDOW_SIDE) + ", got \"" + v + "\"",
               out;
      o.safeArea = insets;
    } else if (a == "--stage-test") {
      if (!value(v)) return out;
      long long n = 0;
      if (!ToLong(v, n) || n < 1 || n > 1000000)
        return out.error = "--stage-test needs a stage number from 1, got \"" + v + "\"", out;
      o.stageTest = static_cast<int>(n);
    } else if (a == "--phase") {
      if (!value(v)) return out;
      long long n = 0;
      if (!ToLong(v, n) || n < 0 || n >= PHASE_COUNT)
        return out.error = "--phase needs 0 to " + std::to_string(PHASE_COUNT - 1) + ", got \"" +
                           v + "\"",
               out;
      o.phase = static_cast<int>(n);
    } else if (a == "--ads-fill") {
      if (!value(v)) return out;
      double f = 0;
      if (!ToDouble(v, f) || f < 0 || f > 1)
        return out.error = "--ads-fill needs a share from 0 to 1, got \"" + v + "\"", out;
      o.adsFill = f;
    } else if (a == "--ads-latency") {
      if (!value(v)) return out;
      double s = 0;
      if (!ToDouble(v, s) || s < 0 || s > 3600)
        return out.error = "--ads-latency needs seconds from 0 to 3600, got \"" + v + "\"", out;
      o.adsLatency = s;
    } else if (a == "--ads-fail") {
      if (!value(v)) return out;
      if (v != "load" && v != "show" && v != "none")
        return out.error = "--ads-fail needs load, show or none, got \"" + v + "\"", out;
      o.adsFail = v;
    } else if (a == "--promo-host") {
      if (!value(v)) return out;
      if (!IsHostAndPort(v))
        return out.error = "--promo-host needs HOST or HOST:PORT, got \"" + v + "\"", out;
      o.promoHost = v;
    } else if (a == "--promo-ca") {
      if (!value(o.promoCa)) return out;
    } else if (a == "--social") {
      if (!value(v)) return out;
      if (v != "ok" && v != "fail" && v != "already")
        return out.error = "--social needs ok, fail or already, got \"" + v + "\"", out;
      o.social = v;
    } else {
      out.error = "unknown option \"" + a + "\"";
      return out;
    }
  }
  if (o.phase && !o.stageTest) out.error = "--phase goes with --stage-test";
  return out;
}

}  // namespace upward
