// Any bytes as a command line (one argument a line): parsing never crashes, and a command line
// it accepts holds only values in range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/StageTest.h"

// Splits the input at newlines, parses the pieces and aborts, which the fuzzer reports as a crash,
// when an accepted result breaks a rule; a refused command line simply passes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Starting with one empty string keeps back() valid: "a\n\nb" gives "a", "" and "b", and empty
  // input gives one empty argument.
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  const upward::ParsedOptions parsed = upward::ParseOptions(args);
  if (!parsed.error.empty()) return 0;
  const upward::Options& o = parsed.options;
  if (o.seconds && (!std::isfinite(*o.seconds) || *o.seconds < 0)) std::abort();
  for (const auto& [at, file] : o.screenshots)
    if (!std::isfinite(at) || file.empty()) std::abort();
  // Zero by zero skips the range check, but 800 by 0 counts as sized and aborts on its height.
  const bool sized = o.windowWidth != 0 || o.windowHeight != 0;
  if (sized &&
      (o.windowWidth < 64 || o.windowHeight < 64 || o.windowWidth > 8192 || o.windowHeight > 8192))
    std::abort();
  if (o.stageTest && *o.stageTest < 1) std::abort();
  if (o.phase && (!o.stageTest || *o.phase < 0 || *o.phase >= upward::PHASE_COUNT)) std::abort();
  // Negated ranges also catch NaN, which fails every comparison and would slip past a test like
  // adsFill < 0.
  if (!(o.adsFill >= 0 && o.adsFill <= 1) || !(o.adsLatency >= 0 && o.adsLatency <= 3600))
    std::abort();
  if (o.adsFail != "none" && o.adsFail != "load" && o.adsFail != "show") std::abort();
  for (const upward::PrefSetting& p : o.prefs)
    if (p.key.empty() || (!p.isInt && p.intValue != 0)) std::abort();
  return 0;
}
