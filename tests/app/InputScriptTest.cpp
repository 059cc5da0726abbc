/*
 * Covers timed input scripts from text to playback: parsing sorts the lines into events by time,
 * and a player then releases them as its clock advances. ParseInputScript returns the events
 * together with an error text, and ok() tells whether the events can be used. A malformed line
 * leaves no events at all.
 */
#include <gtest/gtest.h>

#include "platform/InputScript.h"

namespace upward {
namespace {

TEST(InputScriptTest, ParsesEveryEventInTimeOrder) {
  const ParsedScript s = ParseInputScript(
      "# a comment line\n"
      "2.0 back\n"
      "0.5 tap 0.5 0.25   # trailing comment\n"
      "\n"
      "1 down 0.1 0.2\r\n"
      "1.1 move 0.3 0.2\n"
      "1.2 up 0.3 0.2\n"
      "3 key-up\n"
      "4 pause\n"
      "5 resume");
  ASSERT_TRUE(s.ok()) << s.error;
  ASSERT_EQ(s.events.size(), 8u);
  EXPECT_EQ(s.events[0].kind, ScriptEventKind::Tap);
  EXPECT_FLOAT_EQ(s.events[0].y, 0.25f);
  // Line numbers count comment lines and stay with an event through sorting: the tap at 0.5 s
  // comes first in time but stands third in the text.
  EXPECT_EQ(s.events[0].line, 3);
  EXPECT_EQ(s.events[4].kind, ScriptEventKind::Back);
  EXPECT_EQ(s.events[7].kind, ScriptEventKind::Resume);
}

TEST(InputScriptTest, BadLinesAreNamedByNumber) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"soon tap 0.5 0.5", "line 1: expected a time"},
      {"1\n2", "line 1: expected an event"},
      {"0 tap 0.5 0.5\n1 jump", "line 2: unknown event \"jump\""},
      {"1 tap 0.5", "line 1: \"tap\" takes X and Y"},
      {"1 back now", "line 1: \"back\" takes no arguments"},
      {"1 tap 1.5 0.5", "line 1: X and Y must be fractions"},
      {"-1 pause", "line 1: expected a time"},
  };
  for (const Case& c : cases) {
    const ParsedScript s = ParseInputScript(c.text);
    EXPECT_EQ(s.error.rfind(c.error, 0), 0u) << c.text << " -> " << s.error;
    EXPECT_TRUE(s.events.empty());
  }
}

TEST(InputScriptTest, PlayerHandsOutEventsAsTimeReachesThem) {
  InputScriptPlayer player(ParseInputScript("0.5 back\n0.5 pause\n1.0 resume").events);
  EXPECT_TRUE(player.Due(0.4).empty());
  EXPECT_EQ(player.Due(0.5).size(), 2u);
  EXPECT_FALSE(player.finished());
  // Due includes events at exactly the given time and does not repeat them, so the two handed out
  // at 0.5 are absent here.
  EXPECT_EQ(player.Due(2.0).size(), 1u);
  EXPECT_TRUE(player.finished());
}

TEST(InputScriptTest, TheSocialSdkCoversAndUncoversTheGame) {
  const ParsedScript s = ParseInputScript("1 social-hide\n2 social-show");
  ASSERT_TRUE(s.ok()) << s.error;
  ASSERT_EQ(s.events.size(), 2u);
  EXPECT_EQ(s.events[0].kind, ScriptEventKind::SocialHide);
  EXPECT_EQ(s.events[1].kind, ScriptEventKind::SocialShow);
  EXPECT_FALSE(ParseInputScript("1 social-hide 0.5 0.5").ok());
}

}  // namespace
}  // namespace upward
