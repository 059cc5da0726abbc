/*
 * Parses the line-based text that describes a clip into a Score. ParseScore strips comments,
 * splits each line into words and acts on the first one, passing key=value words to SetVoiceKeys
 * and notes to ParseToken. Those helpers return an error text, empty on success, to which
 * ParseScore adds the file and line before giving up at the first error. Instruments must be
 * defined above the lines that use them, while checks that span several commands wait until the
 * whole text is read.
 */
#include "Score.h"

#include <charconv>
#include <cmath>
#include <map>
#include <sstream>

namespace soundsynth {
namespace {

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) out.push_back(part);
  return out;
}

// The whole string must be one finite number: "1.5s", "inf" and an empty string are all refused.
// After a failure such as "1.5s" out may already hold 1.5, so callers must not use it.
bool ToNumber(const std::string& s, double& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// Reads "200>800" as a glide between two numbers; a plain "200" fills both ends and so stays
// constant.
bool ToGlide(const std::string& s, Glide& out) {
  const size_t arrow = s.find('>');
  if (arrow == std::string::npos) {
    if (!ToNumber(s, out.from)) return false;
    out.to = out.from;
    return true;
  }
  return ToNumber(s.substr(0, arrow), out.from) && ToNumber(s.substr(arrow + 1), out.to);
}

// Applies one key=value to a voice; an error text, empty on success.
std::string SetVoiceKey(VoiceDef& v, const std::string& key, const std::string& value) {
  static const std::map<std::string, Wave> waves = {
      {"sine", Wave::Sine},         {"square", Wave::Square}, {"saw", Wave::Saw},
      {"triangle", Wave::Triangle}, {"noise", Wave::Noise},   {"fm", Wave::Fm},
      {"pluck", Wave::Pluck}};
  if (key == "wave") {
    auto it = waves.find(value);
    if (it == waves.end()) return "unknown wave \"" + value + "\"";
    v.wave = it->second;
    return {};
  }
  if (key == "freq") {
    // Note names are tried first, so "A4" holds 440 Hz at both ends. Glides take numbers only:
    // "440>880" works, "A4>A5" is an error.
    if (auto note = NoteFrequency(value)) {
      v.freq = {*note, *note};
      return {};
    }
    return ToGlide(value, v.freq) && v.freq.from > 0 && v.freq.to > 0
               ? ""
               : "bad frequency \"" + value + "\"";
  }
  if (key == "lp" || key == "hp" || key == "bp") {
    // A voice has a single filter, so a later lp, hp or bp on the same line replaces an earlier
    // one.
    v.filter = key == "lp" ? FilterKind::Low : key == "hp" ? FilterKind::High : FilterKind::Band;
    return ToGlide(value, v.cutoff) && v.cutoff.from > 0 && v.cutoff.to > 0
               ? ""
               : "bad cutoff \"" + value + "\"";
  }
  // Unlike the wave table this map cannot be static, because its pointers lead into the voice
  // passed to this call.
  const std::map<std::string, double*> numbers = {
      {"at", &v.at},           {"dur", &v.dur},         {"sweep", &v.sweep},
      {"attack", &v.attack},   {"decay", &v.decay},     {"sustain", &v.sustain},
      {"release", &v.release}, {"gain", &v.gain},       {"duty", &v.duty},
      {"detune", &v.detune},   {"vibrato", &v.vibrato}, {"depth", &v.depth},
      {"ratio", &v.ratio},     {"index", &v.index},     {"q", &v.q},
      {"decay2", &v.damping},  {"gate", &v.gate}};
  if (key == "seed") {
    double s = 0;
    if (!ToNumber(value, s) || s < 0) return "bad seed";
    v.seed = static_cast<unsigned>(s);
    return {};
  }
  auto it = numbers.find(key);
  if (it == numbers.end()) return "unknown key \"" + key + "\"";
  // The number is stored before its sign is checked, so after an error the voice may hold a bad
  // value; the callers discard it.
  if (!ToNumber(value, *it->second) || *it->second < 0)
    return "bad value for " + key + ": \"" + value + "\"";
  return {};
}

std::string SetVoiceKeys(VoiceDef& v, const std::vector<std::string>& words, size_t from,
                         const std::map<std::string, VoiceDef>& instruments) {
  // Words apply from left to right, and a later key overrides an earlier one.
  for (size_t i = from; i < words.size(); ++i) {
    const size_t eq = words[i].find('=');
    if (eq == std::string::npos) return "expected key=value, got \"" + words[i] + "\"";
    const std::string key = words[i].substr(0, eq);
    const std::string value = words[i].substr(eq + 1);
    if (key == "inst") {
      auto it = instruments.find(value);
      if (it == instruments.end()) return "unknown instrument \"" + value + "\"";
      // Replaces the whole voice, so keys written before inst= are lost. "inst=bass gain=0.5" is
      // bass with its gain changed; the other way round the gain is that of bass.
      v = it->second;
      continue;
    }
    std::string err = SetVoiceKey(v, key, value);
    if (!err.empty()) return err;
  }
  return {};
}

// Takes a token apart from its end: "C4+E4:2!0.8" loses "!0.8" as the velocity, then ":2" as the
// beats, leaving the pitches to split at '+'. Pitches are appended, so out must be a fresh token.
std::string ParseToken(const std::string& word, NoteToken& out) {
  std::string body = word;
  const size_t bang = body.find('!');
  if (bang != std::string::npos) {
    if (!ToNumber(body.substr(bang + 1), out.velocity) || out.velocity < 0)
      return "bad velocity in \"" + word + "\"";
    body = body.substr(0, bang);
  }
  const size_t colon = body.find(':');
  if (colon == std::string::npos) return "a note needs \":beats\": \"" + word + "\"";
  if (!ToNumber(body.substr(colon + 1), out.beats) || out.beats <= 0)
    return "bad beats in \"" + word + "\"";
  const std::string pitch = body.substr(0, colon);
  // A rest keeps its beats but leaves the pitch list empty.
  if (pitch == "r") return {};
  for (const std::string& name : Split(pitch, '+')) {
    if (name == "x") {
      // Marks an "x" in place of a frequency; it cannot clash with a real note, since
      // NoteFrequency gives positive values only.
      out.pitches.push_back(-1.0);
    } else if (auto f = NoteFrequency(name)) {
      out.pitches.push_back(*f);
    } else {
      return "bad note \"" + name + "\"";
    }
  }
  return {};
}

}  // namespace

// Takes a letter, an optional '#' or 'b' and one octave digit from 0 to 8. "A4" gives 12 * 5 + 9 =
// 69 and so 440 Hz; "F#4" gives 66, about 370 Hz.
std::optional<double> NoteFrequency(const std::string& name) {
  static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return std::nullopt;
  // An accidental may push this below 0 or above 11, which still comes out right: "Cb4" gives 59,
  // the same as "B3".
  int semitone = base[name[0] - 'A'];
  size_t at = 1;
  if (name[at] == '#')
    ++semitone, ++at;
  else if (name[at] == 'b')
    --semitone, ++at;
  // The octave must be the last character. The length is compared first, so a name that ends at
  // its accidental, such as "B#", is refused before its digit is looked at.
  if (at + 1 != name.size() || name[at] < '0' || name[at] > '8') return std::nullopt;
  const int midi = 12 * (name[at] - '0' + 1) + semitone;
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

double Score::Seconds() const {
  // Bars take precedence over an explicit length: 8 bars of 4 beats at tempo 120 last 8 * 4 * 60 /
  // 120 = 16 seconds.
  if (bars > 0) return bars * beats * 60.0 / tempo;
  return length;
}

std::optional<Score> ParseScore(const std::string& text, const std::string& file,
                                std::string* error) {
  Score score;
  score.file = file;
  // Serves lookups by name, where a repeated name replaces the earlier definition;
  // score.instruments keeps every definition in file order.
  std::map<std::string, VoiceDef> instruments;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  // The checks after the reading loop also report through this, and then lineNo is that of the
  // last line read.
  auto fail = [&](const std::string& why) -> std::optional<Score> {
    if (error != nullptr) *error = file + ":" + std::to_string(lineNo) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    // A comment starts at a '#' that begins a word, so sharps ("F#4") stay notes.
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
        line.resize(i);
        break;
      }
    }
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    const std::string& cmd = w[0];
    // Accepts exactly one argument within the inclusive range. The target may be written before
    // the range test fails, which does no harm because each caller then abandons the score.
    auto number = [&](double& out, double lo, double hi) {
      return w.size() == 2 && ToNumber(w[1], out) && out >= lo && out <= hi;
    };
    double n = 0;
    if (cmd == "clip") {
      // Only a relative path without ".." is taken. Words split at whitespace are never empty, so
      // front() always has a character to read.
      if (w.size() != 2 || w[1].find("..") != std::string::npos || w[1].front() == '/')
        return fail("clip needs a resource path");
      score.clip = w[1];
    } else if (cmd == "length") {
      if (!number(score.length, 0.01, 600)) return fail("length needs seconds");
    } else if (cmd == "loudness") {
      if (!number(score.loudness, -60, -3)) return fail("loudness needs dB from -60 to -3");
    } else if (cmd == "rate") {
      if (!number(n, 8000, 96000)) return fail("rate needs Hz");
      score.rate = static_cast<int>(n);
    } else if (cmd == "tempo") {
      if (!number(score.tempo, 20, 400)) return fail("tempo needs beats per minute");
    } else if (cmd == "beats") {
      if (!number(n, 1, 16)) return fail("beats needs beats per bar");
      score.beats = static_cast<int>(n);
    } else if (cmd == "bars") {
      if (!number(n, 1, 512)) return fail("bars needs a count");
      score.bars = static_cast<int>(n);
    } else if (cmd == "loop") {
      score.loop = true;
    } else if (cmd == "echo") {
      for (size_t i = 1; i < w.size(); ++i) {
        const size_t eq = w[i].find('=');
        double v = 0;
        if (eq == std::string::npos || !ToNumber(w[i].substr(eq + 1), v) || v < 0)
          return fail("echo needs key=value");
        const std::string key = w[i].substr(0, eq);
        // An out-of-range feedback or mix falls through to the same error as an unknown key.
        if (key == "time")
          score.echo.time = v;
        else if (key == "feedback" && v < 0.95)
          score.echo.feedback = v;
        else if (key == "mix" && v <= 1)
          score.echo.mix = v;
        else
          return fail("bad echo setting \"" + w[i] + "\"");
      }
    } else if (cmd == "instrument") {
      if (w.size() < 2) return fail("instrument needs a name");
      VoiceDef v;
      // Keys start at word 2, after the name. With inst= an instrument can build on an earlier
      // one; it takes a copy, so redefining that one later leaves this one unchanged.
      std::string err = SetVoiceKeys(v, w, 2, instruments);
      if (!err.empty()) return fail(err);
      instruments[w[1]] = v;
      score.instruments.push_back({w[1], v});
    } else if (cmd == "voice") {
      VoiceDef v;
      std::string err = SetVoiceKeys(v, w, 1, instruments);
      if (!err.empty()) return fail(err);
      score.voices.push_back(v);
    } else if (cmd == "seq") {
      if (w.size() < 2 || instruments.find(w[1]) == instruments.end())
        return fail("seq needs a known instrument");
      Sequence s;
      s.instrument = w[1];
      size_t i = 2;
      // Settings run up to a ":" standing alone as a word. Values under 1 are refused, as bars
      // count from 1.
      for (; i < w.size() && w[i] != ":"; ++i) {
        const size_t eq = w[i].find('=');
        double v = 0;
        if (eq == std::string::npos || !ToNumber(w[i].substr(eq + 1), v) || v < 1)
          return fail("bad seq setting \"" + w[i] + "\"");
        const std::string key = w[i].substr(0, eq);
        if (key == "from")
          s.fromBar = static_cast<int>(v);
        else if (key == "to")
          s.toBar = static_cast<int>(v);
        else
          return fail("unknown seq setting \"" + key + "\"");
      }
      if (i == w.size()) return fail("seq needs \":\" before its notes");
      // Steps over the ":" itself, so every remaining word is read as a note.
      for (++i; i < w.size(); ++i) {
        NoteToken t;
        std::string err = ParseToken(w[i], t);
        if (!err.empty()) return fail(err);
        s.notes.push_back(t);
      }
      if (s.notes.empty()) return fail("seq has no notes");
      score.sequences.push_back(std::move(s));
    } else {
      return fail("unknown command \"" + cmd + "\"");
    }
  }
  // These checks come last so that tempo, beats, bars and the rest may appear in any order in the
  // text.
  if (score.clip.empty()) return fail("no clip path");
  if (score.Seconds() <= 0) return fail("no length or bars");
  if (score.voices.empty() && score.sequences.empty()) return fail("nothing to play");
  if (!score.sequences.empty() && score.bars == 0) return fail("sequences need bars");
  for (const Sequence& s : score.sequences) {
    // A sequence that does not fill whole bars drifts against the others as it tiles.
    double total = 0;
    for (const NoteToken& t : s.notes) total += t.beats;
    // A sequence passes if it fills whole bars or fits a whole number of times into one. With 4
    // beats to a bar, 8 beats make 2 bars and 2 beats fit twice, but 3 beats give 0.75 and 1.333
    // and are refused. The total is above zero because every token has positive beats.
    const double bars = total / score.beats;
    const double perBar = score.beats / total;
    // The small tolerance absorbs rounding from beats written as decimals.
    if (std::abs(bars - std::round(bars)) > 1e-6 && std::abs(perBar - std::round(perBar)) > 1e-6) {
      return fail("seq " + s.instrument + " lasts " + std::to_string(total) +
                  " beats, not whole bars");
    }
  }
  return score;
}

}  // namespace soundsynth
