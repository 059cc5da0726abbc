#pragma once
// Where the cross-promotion list comes from when the command line says otherwise than the build.
#include <string>

namespace upward {

struct PromoSettings {
  // "host[:port]" of the promotion server; empty: the build's own.
  std::string host;
};

}  // namespace upward
