/*
 * Checks, with tables of addresses, the rules that decide what may be fetched from the network.
 * IsAddress tells an address from a path in the data folder, CheckAddress allows or refuses an
 * address, and CheckRedirect judges a new address by the result of the one that led to it. None of
 * these tests makes a connection.
 */
#include <gtest/gtest.h>

#include "platform/net/FetchAddress.h"

namespace upward::test {
namespace {

TEST(FetchAddressTest, TellsAddressesFromDataPaths) {
  struct Case {
    const char* text;
    bool address;
  };
  // What counts is a scheme at the very start, not whether it may be fetched: ftp and file are
  // addresses too. A scheme cannot begin with a digit, and a colon after a slash belongs to a
  // path.
  const Case cases[] = {
      {"https://example.org/x", true},
      {"HTTP://127.0.0.1/", true},
      {"ftp://host/f", true},
      {"file:///etc/passwd", true},
      {"javascript:alert(1)", true},
      {"DB/dbs.txt", false},
      {"DB_france/dbs.txt", false},
      {"/etc/passwd", false},
      {"../x", false},
      {"", false},
      {"1http://x", false},
      {"dir/a:b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAddress(c.text), c.address) << c.text;
}

TEST(FetchAddressTest, AllowsOnlyHttpsOrLoopbackHttp) {
  struct Case {
    const char* url;
    bool allowLoopbackHttp;
    bool allowed;
  };
  const Case cases[] = {
      {"https://example.org/a?pkg=p&plt=1", false, true},
      {"HTTPS://Example.org/", false, true},
      {"http://example.org/", false, false},
      {"http://127.0.0.1:8080/", false, false},
      {"http://127.0.0.1:8080/", true, true},
      {"http://localhost/", true, true},
      {"http://[::1]:9/", true, true},
      {"http://127.0.0.2/", true, false},
      {"http://192.0.2.1/", true, false},
      {"http://localhost.example.org/", true, false},
      {"ftp://127.0.0.1/", true, false},
      {"file:///etc/passwd", true, false},
      {"javascript:alert(1)", true, false},
      {"https://", false, false},
      {"https://exa mple.org/", false, false},
      {"example.org/x", false, false},
  };
  for (const Case& c : cases) {
    const AddressCheck check = CheckAddress(c.url, c.allowLoopbackHttp);
    EXPECT_EQ(check.allowed(), c.allowed) << c.url << ": " << check.refusal;
    if (!c.allowed) {
      // A refusal always comes with its reason.
      EXPECT_FALSE(check.refusal.empty()) << c.url;
    }
  }
}

TEST(FetchAddressTest, RedirectsNeitherDowngradeNorLeaveThisMachine) {
  const AddressCheck https = CheckAddress("https://example.org/a", true);
  const AddressCheck loopback = CheckAddress("http://127.0.0.1:5000/a", true);
  ASSERT_TRUE(https.allowed());
  ASSERT_TRUE(loopback.allowed());
  EXPECT_TRUE(CheckRedirect(https, "https://cdn.example.org/b", true).allowed());
  // Loopback http is allowed here as a first address, but not as the target of a redirect from
  // https. In the other direction, a loopback address may lead only to loopback, not even to https
  // elsewhere.
  EXPECT_FALSE(CheckRedirect(https, "http://127.0.0.1:5000/b", true).allowed());
  EXPECT_TRUE(CheckRedirect(loopback, "http://localhost:5000/b", true).allowed());
  EXPECT_FALSE(CheckRedirect(loopback, "https://example.org/b", true).allowed());
  EXPECT_FALSE(CheckRedirect(loopback, "ftp://127.0.0.1/b", true).allowed());
}

}  // namespace
}  // namespace upward::test
