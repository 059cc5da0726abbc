/*
 * Hands argument lists straight to ParseOptions and checks the ParsedOptions that comes back,
 * without starting the program. A good list must leave the error empty and fill the options; a bad
 * one must give an error that mentions the cause. The lists begin at the first option, with no
 * program name before it. IsHostAndPort is checked directly as well as through the option that
 * takes a host.
 */
#include <gtest/gtest.h>

#include "app/Options.h"

namespace upward {
namespace {

TEST(OptionsTest, ReadsEveryOption) {
  const ParsedOptions p =
      ParseOptions({"--headless",      "--seconds", "2.5",      "--data",       "d",
                    "--pref-dir",      "p",         "--pref",   "Coin=40",      "--pref",
                    "cpvideo=[1]",     "--locale",  "fr_FR",    "--seed",       "7",
                    "--input",         "s.txt",     "--dump",   "--screenshot", "a.png",
                    "--screenshot-at", "1.5",       "b.png",    "--stage-test", "12",
                    "--phase",         "3",         "--window", "1080x1920",    "--fullscreen",
                    "--frame-stats",   "f.json",    "--vibrator"});
  // Stops here on an error, since the optional values dereferenced below might then be unset.
  ASSERT_EQ(p.error, "");
  const Options& o = p.options;
  EXPECT_TRUE(o.headless);
  EXPECT_DOUBLE_EQ(*o.seconds, 2.5);
  EXPECT_EQ(o.dataDir, "d");
  EXPECT_EQ(o.prefDir, "p");
  ASSERT_EQ(o.prefs.size(), 2u);
  // The text after the equals sign decides the kind: 40 reads as an int, while [1] does not and is
  // kept as a string.
  EXPECT_TRUE(o.prefs[0].isInt);
  EXPECT_EQ(o.prefs[0].intValue, 40);
  EXPECT_FALSE(o.prefs[1].isInt);
  EXPECT_EQ(o.prefs[1].value, "[1]");
  EXPECT_EQ(o.locale, "fr_FR");
  EXPECT_EQ(*o.seed, 7u);
  EXPECT_EQ(o.inputFile, "s.txt");
  EXPECT_TRUE(o.dump);
  // Both screenshot options add to one list in command-line order, so the timed b.png comes
  // second, at index 1.
  ASSERT_EQ(o.screenshots.size(), 2u);
  EXPECT_EQ(o.screenshots[1], (std::pair<double, std::string>{1.5, "b.png"}));
  EXPECT_EQ(*o.stageTest, 12);
  EXPECT_EQ(*o.phase, 3);
  EXPECT_EQ(o.windowWidth, 1080);
  EXPECT_EQ(o.windowHeight, 1920);
  EXPECT_TRUE(o.fullscreen);
  EXPECT_EQ(o.frameStatsFile, "f.json");
  EXPECT_TRUE(o.vibrator);
}

TEST(OptionsTest, BadOptionsNameWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    // Looked for as a substring, so the rest of the message may change freely.
    const char* mention;
  };
  // An absent value and an empty one are told apart: --frame-stats alone needs a value, but with
  // "" it needs a file name. A phase of 1 is in range and still refused, because no --stage-test
  // comes with it.
  const Case cases[] = {
      {{"--frobnicate"}, "unknown option \"--frobnicate\""},
      {{"--seconds"}, "--seconds needs a value"},
      {{"--seconds", "soon"}, "--seconds needs a number"},
      {{"--seconds", "-1"}, "--seconds"},
      {{"--pref", "=3"}, "--pref needs KEY=VALUE"},
      {{"--pref", "Coin"}, "--pref needs KEY=VALUE"},
      {{"--seed", "-4"}, "--seed"},
      {{"--stage-test", "0"}, "--stage-test"},
      {{"--screenshot-at", "x", "f.png"}, "--screenshot-at"},
      {{"--stage-test", "3", "--phase", "16"}, "--phase needs 0 to 15"},
      {{"--stage-test", "3", "--phase", "-1"}, "--phase needs 0 to 15"},
      {{"--phase", "1"}, "--phase goes with --stage-test"},
      {{"--window", "540"}, "--window needs WIDTHxHEIGHT"},
      {{"--window", "540x"}, "--window needs WIDTHxHEIGHT"},
      {{"--window", "0x960"}, "--window needs WIDTHxHEIGHT"},
      {{"--window", "540x99999"}, "--window needs WIDTHxHEIGHT"},
      {{"--window", "-540x960"}, "--window needs WIDTHxHEIGHT"},
      {{"--frame-stats"}, "--frame-stats needs a value"},
      {{"--frame-stats", ""}, "--frame-stats needs a file name"},
      {{"--screenshot", ""}, "--screenshot needs a file name"},
      {{"--screenshot-at", "2", ""}, "--screenshot-at needs a file name"},
  };
  for (const Case& c : cases) {
    const ParsedOptions p = ParseOptions(c.args);
    // Wrongly accepted arguments fail here too: a non-empty mention is never found in an empty
    // error.
    EXPECT_NE(p.error.find(c.mention), std::string::npos) << c.args[0] << ": " << p.error;
  }
}

TEST(OptionsTest, APrefValueOutsideTheIntRangeIsAString) {
  // 99999999999 is all digits but above 2147483647, the largest 32-bit int; it is kept as text
  // rather than refused or cut down.
  const ParsedOptions p = ParseOptions({"--pref", "Coin=99999999999"});
  ASSERT_EQ(p.error, "");
  EXPECT_FALSE(p.options.prefs[0].isInt);
}

TEST(OptionsTest, ThePromotionServerAndTheSocialOutcome) {
  const ParsedOptions p = ParseOptions(
      {"--promo-host", "127.0.0.1:8443", "--promo-ca", "ca.pem", "--social", "already"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.promoHost, "127.0.0.1:8443");
  EXPECT_EQ(p.options.promoCa, "ca.pem");
  EXPECT_EQ(p.options.social, "already");
  // With no arguments at all, the outcome defaults to "ok".
  EXPECT_EQ(ParseOptions({}).options.social, "ok");
}

TEST(OptionsTest, APromotionHostIsAHostAndAPortAndNothingMore) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"localhost", true},
      {"promo.example.org:443", true},
      {"127.0.0.1:8443", true},
      {"[::1]:8443", true},
      {"", false},
      {"localhost:", false},
      {"localhost:0", false},
      {"localhost:65536", false},
      {"evil.org/path", false},
      {"evil.org?x=1", false},
      {"user@evil.org", false},
      {"https://evil.org", false},
      {"evil.org#frag", false},
      {"-x", false},
      {"[::1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsHostAndPort(c.text), c.ok) << c.text;
    // The same text goes through the option, so the parser must refuse exactly what the check
    // refuses, the empty host included.
    const ParsedOptions p = ParseOptions({"--promo-host", c.text});
    EXPECT_EQ(p.error.empty(), c.ok) << c.text;
  }
  EXPECT_NE(ParseOptions({"--social", "maybe"}).error.find("--social"), std::string::npos);
}

}  // namespace
}  // namespace upward
