// Reading scores: what a line means, and a clear message naming the line for what is wrong.
#include <gtest/gtest.h>

#include "Score.h"
#include "Synth.h"

namespace soundsynth {
namespace {

TEST(ScoreTest, NoteNames) {
  EXPECT_NEAR(*NoteFrequency("A4"), 440.0, 1e-9);
  EXPECT_NEAR(*NoteFrequency("A5"), 880.0, 1e-9);
  // C4 lies nine semitones below A4: 440 * 2^(-9/12) = 261.6256.
  EXPECT_NEAR(*NoteFrequency("C4"), 261.6256, 1e-3);
  EXPECT_NEAR(*NoteFrequency("C#4"), *NoteFrequency("Db4"), 1e-9);
  // In turn: a letter beyond G, no octave, a sharp with no octave, octave 9, a lower-case letter
  // and a two-digit octave.
  for (const char* bad : {"H4", "A", "A#", "A9", "a4", "C44"})
    EXPECT_FALSE(NoteFrequency(bad)) << bad;
}

TEST(ScoreTest, ReadsAPieceWithSharpsAndComments) {
  std::string error;
  // The # of F#4 must survive although # also starts a comment, both on a line of its own and
  // after a command.
  const auto s = ParseScore(
      "# a test piece\n"
      "clip Audio/BGM/t  # where it goes\n"
      "tempo 120\nbeats 4\nbars 2\nloop\n"
      "instrument lead wave=square duty=0.25 gain=0.3\n"
      "seq lead from=2 : F#4:1 C4+E4+G4:2 r:0.5 x:0.5!0.5\n",
      "t.score", &error);
  ASSERT_TRUE(s.has_value()) << error;
  EXPECT_EQ(s->clip, "Audio/BGM/t");
  EXPECT_TRUE(s->loop);
  // 2 bars of 4 beats are 8 beats, and at 120 beats a minute each takes 0.5 s.
  EXPECT_DOUBLE_EQ(s->Seconds(), 4.0);
  ASSERT_EQ(s->sequences.size(), 1u);
  const Sequence& q = s->sequences[0];
  EXPECT_EQ(q.fromBar, 2);
  // The four entries last 1 + 2 + 0.5 + 0.5 = 4 beats, exactly one bar; a sequence that does not
  // fill whole bars is refused.
  ASSERT_EQ(q.notes.size(), 4u);
  EXPECT_NEAR(q.notes[0].pitches[0], *NoteFrequency("F#4"), 1e-9);
  EXPECT_EQ(q.notes[1].pitches.size(), 3u);
  // A rest stays in the list as a note without pitches, so it still takes up its time.
  EXPECT_TRUE(q.notes[2].pitches.empty());
  EXPECT_DOUBLE_EQ(q.notes[3].velocity, 0.5);
  // Rendering gives one sample per 1/22050 s over the full 4 s.
  EXPECT_EQ(Render(*s).size(), 4u * 22050u);
}

TEST(ScoreTest, FaultsNameTheLine) {
  struct Case {
    const char* text;
    const char* line;
    const char* says;
  } cases[] = {
      {"clip a\nlength 0.1\nvoice wave=kazoo\n", ":3:", "unknown wave"},
      {"clip a\nlength 0.1\nvoice freq=-3\n", ":3:", "bad frequency"},
      {"clip a\nlength 0.1\nvoice gain\n", ":3:", "key=value"},
      {"clip a\nlength nope\n", ":2:", "length"},
      {"clip ../up\nlength 1\n", ":1:", "resource path"},
      {"clip a\nbars 1\nseq ghost : C4:1\n", ":3:", "known instrument"},
      {"clip a\nbars 1\ninstrument i\nseq i : C4:1 D4:0.5\n", "", "not whole bars"},
      {"clip a\nbars 1\ninstrument i\nseq i : C4\n", ":4:", "beats"},
      {"length 1\nvoice\n", "", "no clip"},
      {"clip a\nlength 1\n", "", "nothing to play"},
      {"clip a\nwobble 3\n", ":2:", "unknown command"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseScore(c.text, "s.score", &error).has_value()) << c.text;
    // Where a case has an empty line text, this check passes for any message, because an empty
    // string is found in every string. Only the wording is tested there.
    EXPECT_NE(error.find(c.line), std::string::npos) << c.text << " -> " << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " -> " << error;
  }
}

}  // namespace
}  // namespace soundsynth
