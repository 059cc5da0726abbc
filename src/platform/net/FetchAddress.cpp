/*
 * Decides whether a string is an address and whether it may be fetched, without touching the
 * network. CheckAddress has ParseUrl split the text, then applies the scheme and host rules to the
 * parsed parts, so no rule depends on hand-made splitting. CheckRedirect runs the same check on
 * the target and adds rules that depend on where the fetch came from. Refusals travel as text
 * inside AddressCheck.
 */
#include "platform/net/FetchAddress.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
#include <curl/curl.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <optional>

namespace upward {
namespace {

// An address taken apart by a real URL parser: libcurl's, or in the browser the browser's own.
struct ParsedUrl {
  std::string scheme;  // as written; compared in lower case
  std::string host;
  std::string url;  // the whole address, normalised by the parser
};

#ifdef __EMSCRIPTEN__
// clang-format off
EM_JS(char*, upward_parse_url, (const char* text), {
  try {
    // No base address is given, so relative text throws and ends in the catch, which returns 0.
    var u = new URL(UTF8ToString(text));
    var host = u.hostname;
    // An IPv6 host must carry brackets to match the "[::1]" comparison in CheckAddress.
    if (host.indexOf(":") >= 0 && host[0] !== "[") host = "[" + host + "]";
    // protocol ends in a colon, which slice drops. A newline can separate the parts because the
    // URL parser removes newlines from its input.
    var out = u.protocol.slice(0, -1) + "\n" + host + "\n" + u.href;
    // Counted in UTF-8 bytes, with one more for the terminating NUL.
    var size = lengthBytesUTF8(out) + 1;
    var buffer = _malloc(size);
    stringToUTF8(out, buffer, size);
    return buffer;
  } catch (e) {
    return 0;
  }
});
// clang-format on

std::optional<ParsedUrl> ParseUrl(const std::string& text, std::string* error) {
  char* raw = upward_parse_url(text.c_str());
  if (raw == nullptr) {
    *error = "malformed address";
    return std::nullopt;
  }
  const std::string parts(raw);
  // The script side allocated this with _malloc; it is released once parts holds a copy.
  std::free(raw);
  const size_t a = parts.find('\n');
  // A missing first newline makes b npos too, so the single test below covers both.
  const size_t b = a == std::string::npos ? a : parts.find('\n', a + 1);
  if (b == std::string::npos) {
    *error = "malformed address";
    return std::nullopt;
  }
  ParsedUrl url{parts.substr(0, a), parts.substr(a + 1, b - a - 1), parts.substr(b + 1)};
  if (url.host.empty()) {
    *error = "malformed address: no host";
    return std::nullopt;
  }
  return url;
}
#else
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
// Text from curl_url_get has to go back through curl_free.
struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

// Null stands for a part that is absent or could not be read; otherwise the caller owns the text.
CurlText GetPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return CurlText(nullptr);
  return CurlText(text);
}

std::optional<ParsedUrl> ParseUrl(const std::string& text, std::string* error) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed) {
    *error = "out of memory";
    return std::nullopt;
  }
  // No default scheme and no guessing: a string without a scheme is not an address.
  const CURLUcode code = curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0);
  if (code != CURLUE_OK) {
    *error = std::string("malformed address: ") + curl_url_strerror(code);
    return std::nullopt;
  }
  const CurlText scheme = GetPart(parsed.get(), CURLUPART_SCHEME);
  if (!scheme) {
    *error = "malformed address: no scheme";
    return std::nullopt;
  }
  const CurlText host = GetPart(parsed.get(), CURLUPART_HOST);
  const CurlText full = GetPart(parsed.get(), CURLUPART_URL);
  if (!host || !full) {
    *error = "malformed address: no host";
    return std::nullopt;
  }
  return ParsedUrl{scheme.get(), host.get(), full.get()};
}
#endif

std::string Lower(std::string text) {
  // Taken as unsigned char because std::tolower is undefined for negative values other than EOF.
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

// The colon must come before any character a scheme cannot hold: "file:x" is an address, while
// "levels/a:1" stops at the slash and is a path.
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
  // The parser receives a C string and would stop at the NUL, judging only the front part of the
  // text.
  if (url.find('\0') != std::string_view::npos) return Refuse("address holds a NUL byte");
  std::string error;
  const std::optional<ParsedUrl> parsed = ParseUrl(std::string(url), &error);
  if (!parsed) return Refuse(error);
  const std::string scheme = Lower(parsed->scheme);
  if (scheme != "https" && scheme != "http") {
    return Refuse("refused address: scheme " + scheme + " is not fetched");
  }

  AddressCheck check;
  const std::string host = Lower(parsed->host);
  // The parser's own rewriting is passed on, so the address used is the one whose scheme and host
  // were examined.
  check.url = parsed->url;
  check.loopback = host == "127.0.0.1" || host == "localhost" || host == "[::1]";
  check.plainHttp = scheme == "http";
  // With the flag off, plain http is refused even to this machine.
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
  // CheckAddress alone would accept plain http to this machine when the flag is set, so the drop
  // from https is caught here.
  if (!from.plainHttp && check.plainHttp) return Refuse("refused redirect from https to http");
  // From plain http on localhost, https on localhost passes but https to another host does not.
  if (from.plainHttp && !check.loopback) return Refuse("refused redirect: leaves this machine");
  return check;
}

}  // namespace upward
