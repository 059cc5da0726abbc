#pragma once
// A clip's score as read from its text file: the voices of an effect, or the instruments and
// sequences of a looping piece, and the clip's output settings.
//
//   clip Audio/SFX/button_sfx          resource path the clip is written to (".wav" added)
//   length 0.18                        seconds (effects); pieces take bars x beats at the tempo
//   loudness -18                       target loudness, dB (LUFS-like); default -18
//   voice wave=sine freq=900>1400 at=0 dur=0.05 attack=0.002 decay=0.04 sustain=0 gain=1
//
//   tempo 120  beats 4  bars 16  loop  echo time=0.375 feedback=0.3 mix=0.2
//   instrument lead wave=square duty=0.25 attack=0.01 decay=0.1 sustain=0.6 release=0.08 gain=0.3
//   seq lead from=1 to=8 : C5:1 E5:0.5 G5:0.5 C5+E5+G5:2 r:1 x:1 D5:1!0.6
//
// A voice's keys: wave (sine square saw triangle noise fm pluck), freq (Hz, "a>b" glides over
// sweep seconds), attack decay sustain release, gain, duty, detune (cents, a second
// oscillator), vibrato (Hz) and depth (semitones), ratio and index (fm), lp hp bp (cutoff Hz,
// "a>b" sweeps over the voice), q, decay2 (pluck string damping), seed. A sequence tiles its
// tokens through its bars: NOTE:BEATS, chords joined by "+", "r" a rest, "x" the instrument's own
// pitch, "!v" a velocity.
#include <optional>
#include <string>
#include <vector>

namespace soundsynth {

enum class Wave { Sine, Square, Saw, Triangle, Noise, Fm, Pluck };
enum class FilterKind { None, Low, High, Band };

// A value that may glide from one end to the other.
struct Glide {
  double from = 0.0;
  double to = 0.0;
  bool glides() const { return from != to; }
};

struct VoiceDef {
  Wave wave = Wave::Sine;
  double at = 0.0;   // start, seconds
  double dur = 0.1;  // gate length, seconds
  Glide freq{440.0, 440.0};
  double sweep = 0.0;  // glide time of freq; 0: the gate length
  double attack = 0.005, decay = 0.05, sustain = 0.7, release = 0.05;
  double gain = 0.5;
  double duty = 0.5;
  double detune = 0.0;
  double vibrato = 0.0, depth = 0.0;
  double ratio = 2.0, index = 0.0;
  FilterKind filter = FilterKind::None;
  Glide cutoff{0.0, 0.0};
  double q = 0.707;
  double damping = 0.996;
  double gate = 0.9;  // fraction of a note's beats the gate stays open (sequences)
  unsigned seed = 1;
};

struct Instrument {
  std::string name;
  VoiceDef voice;
};

struct NoteToken {
  std::vector<double> pitches;  // Hz; empty for a rest; a negative entry: the instrument's own
  double beats = 1.0;
  double velocity = 1.0;
};

struct Sequence {
  std::string instrument;
  int fromBar = 1;
  int toBar = 0;  // 0: the last bar
  std::vector<NoteToken> notes;
};

struct Echo {
  double time = 0.0;
  double feedback = 0.0;
  double mix = 0.0;
};

struct Score {
  std::string file;  // where it was read from, for messages
  std::string clip;
  int rate = 22050;
  double length = 0.0;
  double loudness = -18.0;
  bool loop = false;
  double tempo = 120.0;
  int beats = 4;
  int bars = 0;
  Echo echo;
  std::vector<VoiceDef> voices;
  std::vector<Instrument> instruments;
  std::vector<Sequence> sequences;

  // Seconds of the clip: the given length, or the bars at the tempo.
  double Seconds() const;
};

// Parses a score; nullopt with *error ("file:line: why") on the first fault.
std::optional<Score> ParseScore(const std::string& text, const std::string& file,
                                std::string* error);

// The frequency of a note name such as "A4" (440 Hz), "C#5", "Eb3"; nullopt if it is not one.
std::optional<double> NoteFrequency(const std::string& name);

}  // namespace soundsynth
