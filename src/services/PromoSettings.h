#pragma once
// Where the cross-promotion list comes from when the command line says otherwise than the build.
#include <string>

namespace upward {

struct PromoSettings {
  // "host[:port]" of the promotion server; empty: the build's own.
  std::string host;
  // Off: the promotion list is never asked for (a stage test measures the climb alone, and must
  // not reach for a server that may or may not be listening).
  bool fetch = true;
};

}  // namespace upward
