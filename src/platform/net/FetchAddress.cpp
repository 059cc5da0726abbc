#include "platform/net/FetchAddress.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace upward {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

CurlText GetPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return CurlText(nullptr);
  return CurlText(text);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

AddressCheck Refuse(std::string why) {
  AddressCheck check;
  check.refusal = std::move(why);
  return check;
}

}  // namespace

bool IsAddress(std::string_view text) {
  if (text.empty() || std::isalpha(static_cast<unsigned char>(text.front())) == 0) return false;
  for (size_t i = 1; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ':') return true;
    if (std::isalnum(c) == 0 && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

AddressCheck CheckAddress(std::string_view url, bool allowLoopbackHttp) {
  if (url.find('\0') != std::string_view::npos) return Refuse("address holds a NUL byte");
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed) return Refuse("out of memory");
  const std::string text(url);
  // No default scheme and no guessing: a string without a scheme is not an address.
  const CURLUcode code = curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0);
  if (code != CURLUE_OK)
    return Refuse(std::string("malformed address: ") + curl_url_strerror(code));

  const CurlText schemePart = GetPart(parsed.get(), CURLUPART_SCHEME);
  if (!schemePart) return Refuse("malformed address: no scheme");
  const std::string scheme = Lower(schemePart.get());
  if (scheme != "https" && scheme != "http") {
    return Refuse("refused address: scheme " + scheme + " is not fetched");
  }
  const CurlText hostPart = GetPart(parsed.get(), CURLUPART_HOST);
  const CurlText full = GetPart(parsed.get(), CURLUPART_URL);
  if (!hostPart || !full) return Refuse("malformed address: no host");

  AddressCheck check;
  const std::string host = Lower(hostPart.get());
  check.url = full.get();
  check.loopback = host == "127.0.0.1" || host == "localhost" || host == "[::1]";
  check.plainHttp = scheme == "http";
  if (check.plainHttp && !allowLoopbackHttp)
    return Refuse("refused address: only https is fetched");
  if (check.plainHttp && !check.loopback) {
    return Refuse("refused address: plain http only to this machine");
  }
  return check;
}

AddressCheck CheckRedirect(const AddressCheck& from, std::string_view to, bool allowLoopbackHttp) {
  AddressCheck check = CheckAddress(to, allowLoopbackHttp);
  if (!check.allowed()) return Refuse("refused redirect: " + check.refusal);
  if (!from.plainHttp && check.plainHttp) return Refuse("refused redirect from https to http");
  if (from.plainHttp && !check.loopback) return Refuse("refused redirect: leaves this machine");
  return check;
}

}  // namespace upward
