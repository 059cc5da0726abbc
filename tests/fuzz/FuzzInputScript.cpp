// Any bytes as an input script: parsing never crashes, and what it accepts is well formed.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const upward::ParsedScript script = upward::ParseInputScript(text);
  if (!script.ok() && !script.events.empty()) std::abort();
  double last = 0;
  for (const upward::ScriptEvent& e : script.events) {
    if (!std::isfinite(e.time) || e.time < last) std::abort();
    if (e.x < 0 || e.x > 1 || e.y < 0 || e.y > 1) std::abort();
    last = e.time;
  }
  upward::InputScriptPlayer player(script.events);
  (void)player.Due(last + 1);
  if (!player.finished()) std::abort();
  return 0;
}
