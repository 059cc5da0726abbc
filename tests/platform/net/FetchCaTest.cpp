// A certificate authority trusted for one host only: the promotion server's own, over real HTTPS
// on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/DataFolder.h"
#include "platform/net/FetchService.h"
#include "support/PromoServer.h"

namespace upward::test {
namespace {

// Drives the request by calling Pump until it is done or 20 s have passed, so a request that hangs
// cannot block the test for good. The result is read either way.
FetchResult GetNow(FetchService& fetch, const std::string& url) {
  auto op = fetch.Get(url);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!op->IsDone() && std::chrono::steady_clock::now() < until) fetch.Pump();
  return op->Result();
}

TEST(FetchCaTest, TheGivenAuthorityIsTrustedForItsHostAlone) {
  // The server answers /list with an empty JSON list, which a successful fetch must return
  // unchanged.
  nlohmann::json routes = {{"/list", {{"body", "[]"}}}};
  PromoServer server(routes);
  ASSERT_TRUE(server.ok());
  const std::string port = std::to_string(server.port());
  const struct {
    const char* name;
    std::string caHost;
    bool withCa;
    std::string url;
    bool ok;
  } cases[] = {
      {"its host and port", "localhost:" + port, true, server.origin() + "/list", true},
      {"the system's authorities only", "", false, server.origin() + "/list", false},
      {"another host", "example.org", true, server.origin() + "/list", false},
      {"the host on the default port only", "localhost", true, server.origin() + "/list", false},
      {"the same server by another name", "localhost:" + port, true,
       "https://127.0.0.1:" + port + "/list", false},
  };
  DataFolder data(DataDir());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FetchOptions options;
    options.caHost = c.caHost;
    if (c.withCa) options.caFile = server.caFile();
    // A new service for each case, so the authority given in one cannot carry over into the next.
    FetchService fetch(data, options);
    const FetchResult r = GetNow(fetch, c.url);
    EXPECT_EQ(r.ok(), c.ok) << r.error;
    if (c.ok) {
      EXPECT_EQ(r.text, "[]");
    }
  }
}

}  // namespace
}  // namespace upward::test
