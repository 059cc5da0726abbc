#pragma once
// Which strings are addresses, and which addresses the game may fetch.
#include <string>
#include <string_view>

namespace upward {

// True when text begins with a URL scheme and a colon ("https:", "ftp:", "file:"): it is then an
// address, never a data-folder path. Everything else is a path relative to the data folder.
bool IsAddress(std::string_view text);

// The verdict on one address, reached before any network use.
struct AddressCheck {
  // Why the address may not be fetched; empty when it may.
  std::string refusal;
  // The address as libcurl will use it (scheme and host in lower case).
  std::string url;
  // The host is 127.0.0.1, localhost or [::1].
  bool loopback = false;
  // The scheme is http rather than https.
  bool plainHttp = false;

  // True when the address may be fetched.
  bool allowed() const { return refusal.empty(); }
};

// Allows https to any host and, only when allowLoopbackHttp, plain http to this machine.
AddressCheck CheckAddress(std::string_view url, bool allowLoopbackHttp);

// Allows a redirect from the address `from` to `to`: `to` passes CheckAddress, an https fetch
// never drops to plain http, and a plain-http fetch never leaves this machine.
AddressCheck CheckRedirect(const AddressCheck& from, std::string_view to, bool allowLoopbackHttp);

}  // namespace upward
