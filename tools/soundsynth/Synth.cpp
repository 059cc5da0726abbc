/*
 * Turns a score into mono float samples. Each voice, or each pitch of each sequenced note, is
 * rendered on its own as oscillator or plucked string, then filter, then envelope, and added into
 * one shared buffer. Looping pieces then fold their ringing tail back onto the start and lose
 * their mean, the echo is applied, and one-shot clips get a closing fade. The order matters: the
 * echo treats the buffer's size as the loop's length, so the tail must be gone by then. Noise is
 * seeded from the score, which makes every run repeat the same samples.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace soundsynth {
namespace {

constexpr double PI = 3.14159265358979323846;

// A small, fixed generator so that noise is the same on every run and platform.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {
    // Zero would stay zero under the shifts and XORs of Next, giving a constant instead of noise.
    if (state_ == 0) state_ = 1;
  }
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The state runs from 1 to 2^32 - 1, so the result lies strictly between -1 and 1.
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  std::uint32_t state_;
};

// RBJ biquad; coefficients refreshed as the cutoff sweeps.
class Biquad {
 public:
  void Set(FilterKind kind, double cutoff, double q, int rate) {
    // The cutoff stays below half the sample rate, where the formulas stop making sense: at 22050
    // Hz the ceiling is 9922.5 Hz.
    const double f = std::clamp(cutoff, 20.0, rate * 0.45);
    const double w = 2.0 * PI * f / rate;
    const double alpha = std::sin(w) / (2.0 * std::max(0.1, q));
    const double c = std::cos(w);
    double b0 = 0, b1 = 0, b2 = 0;
    switch (kind) {
      case FilterKind::Low:
        b0 = (1 - c) / 2;
        b1 = 1 - c;
        b2 = (1 - c) / 2;
        break;
      case FilterKind::High:
        b0 = (1 + c) / 2;
        b1 = -(1 + c);
        b2 = (1 + c) / 2;
        break;
      case FilterKind::Band:
        b0 = alpha;
        b1 = 0;
        b2 = -alpha;
        break;
      case FilterKind::None:
        b0 = 1 + alpha;
        break;
    }
    const double a0 = 1 + alpha;
    b0_ = b0 / a0;
    b1_ = b1 / a0;
    b2_ = b2 / a0;
    a1_ = -2 * c / a0;
    a2_ = (1 - alpha) / a0;
  }
  // The last two inputs and outputs survive a call to Set, so a sweep changes the coefficients
  // without restarting the filter.
  double Run(double x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Smooths the jump of a square or saw so the waves do not alias into hiss.
double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

struct Oscillator {
  double phase = 0.0;
  double modPhase = 0.0;

  // Returns the sample at the current phase and only then advances, so the starting phase is
  // heard. The envelope matters to Fm alone, where it scales the modulation index and so dulls the
  // tone as the note fades.
  double Step(const VoiceDef& v, double freq, double envelope, int rate, Noise& noise) {
    const double dt = std::min(0.5, freq / rate);
    double out = 0.0;
    switch (v.wave) {
      case Wave::Sine:
        out = std::sin(2 * PI * phase);
        break;
      case Wave::Triangle:
        out = 1.0 - 4.0 * std::abs(phase - 0.5);
        break;
      case Wave::Saw:
        out = 2.0 * phase - 1.0 - PolyBlep(phase, dt);
        break;
      case Wave::Square: {
        const double duty = std::clamp(v.duty, 0.05, 0.95);
        // The rising edge is at phase 0 and the falling one at duty; the second correction shifts
        // the phase so that its jump also falls at 0.
        out = (phase < duty ? 1.0 : -1.0) + PolyBlep(phase, dt) -
              PolyBlep(std::fmod(phase + 1.0 - duty, 1.0), dt);
        break;
      }
      case Wave::Noise:
        out = noise.Next();
        break;
      case Wave::Fm:
        out = std::sin(2 * PI * phase + v.index * envelope * std::sin(2 * PI * modPhase));
        modPhase += dt * v.ratio;
        modPhase -= std::floor(modPhase);
        break;
      case Wave::Pluck:
        break;  // rendered by its string
    }
    phase += dt;
    phase -= std::floor(phase);
    return out;
  }
};

double Envelope(const VoiceDef& v, double t) {
  const double attack = std::max(0.001, v.attack);
  const double release = std::max(0.002, v.release);
  auto held = [&](double u) {
    if (u < attack) return u / attack;
    const double d = u - attack;
    if (v.decay <= 0.0) return 1.0;
    // exp(-4.6) is about 0.01, so after decay seconds the level has covered 99% of the way to
    // sustain.
    return v.sustain + (1.0 - v.sustain) * std::exp(-4.6 * d / v.decay);
  };
  if (t < v.dur) return held(t);
  const double r = (t - v.dur) / release;
  if (r >= 1.0) return 0.0;
  // The release starts from the level reached when the gate closed, so a gate shorter than the
  // attack makes no jump. With attack 0.1 and dur 0.05 it falls from 0.5, and is at a quarter of
  // that halfway through.
  return held(v.dur) * (1.0 - r) * (1.0 - r);
}

void RenderVoice(const VoiceDef& v, double velocity, int rate, std::vector<float>& out) {
  const auto start = static_cast<std::int64_t>(std::llround(v.at * rate));
  // The release floor must match the one in Envelope, or the voice would be cut before it reaches
  // zero.
  const auto count =
      static_cast<std::int64_t>(std::ceil((v.dur + std::max(0.002, v.release)) * rate));
  if (start >= static_cast<std::int64_t>(out.size())) return;
  Noise noise(v.seed);
  Oscillator a, b;
  b.phase = 0.25;  // the detuned twin starts apart so the pair does not begin cancelled
  Biquad filter;
  const double sweep = v.sweep > 0 ? v.sweep : v.dur;
  // The cutoff sweeps over gate and release together, while the pitch glide by default ends with
  // the gate.
  const double total = static_cast<double>(count) / rate;
  std::vector<double> string;
  size_t stringAt = 0;
  if (v.wave == Wave::Pluck) {
    // The string holds one period of the starting pitch: 440 Hz at 22050 Hz gives 50 samples. Its
    // length sets the pitch, so glide, vibrato and detune do not affect a pluck.
    string.resize(static_cast<size_t>(std::max(2.0, std::round(rate / v.freq.from))));
    for (double& s : string) s = noise.Next();
  }
  for (std::int64_t i = 0; i < count && start + i < static_cast<std::int64_t>(out.size()); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double env = Envelope(v, t);
    // Glides by equal ratios, not equal steps in Hz: halfway from 900 to 1400 is about 1122 Hz.
    // Both ends must be positive.
    double freq = v.freq.from * std::pow(v.freq.to / v.freq.from, std::min(1.0, t / sweep));
    if (v.vibrato > 0 && v.depth > 0)
      freq *= std::pow(2.0, v.depth * std::sin(2 * PI * v.vibrato * t) / 12.0);
    double s = 0.0;
    if (v.wave == Wave::Pluck) {
      const size_t next = (stringAt + 1) % string.size();
      s = string[stringAt];
      // Each sample is averaged with its neighbour as it is read, so every pass round the string
      // is duller and quieter.
      string[stringAt] = v.damping * 0.5 * (string[stringAt] + string[next]);
      stringAt = next;
    } else {
      s = a.Step(v, freq, env, rate, noise);
      if (v.detune > 0)
        s = 0.5 * (s + b.Step(v, freq * std::pow(2.0, v.detune / 1200.0), env, rate, noise));
    }
    if (v.filter != FilterKind::None) {
      // Refreshing every 32 samples saves trigonometry; i = 0 qualifies, so the coefficients are
      // set before the first Run.
      if (i % 32 == 0) {
        const double cutoff =
            v.cutoff.from * std::pow(v.cutoff.to / v.cutoff.from, std::min(1.0, t / total));
        filter.Set(v.filter, cutoff, v.q, rate);
      }
      s = filter.Run(s);
    }
    if (start + i >= 0)
      out[static_cast<size_t>(start + i)] += static_cast<float>(v.gain * velocity * env * s);
  }
}

void ApplyEcho(const Echo& e, bool circular, int rate, std::vector<float>& buf) {
  const auto delay = static_cast<size_t>(std::llround(e.time * rate));
  if (delay == 0 || e.mix <= 0 || delay >= buf.size()) return;
  const size_t n = buf.size();
  std::vector<float> wet(n, 0.0f);
  // Around a loop the echo is what it would be after playing forever: enough turns to settle.
  int turns = 1;
  if (circular && e.feedback > 0) {
    // Each delay multiplies the echo by feedback, so this counts the turns until it falls below
    // 1e-5, plus one. With feedback 0.3, 0.375 s and a 32 s loop, 9.6 repeats span 0.11 turns,
    // giving 3 turns in all.
    turns += static_cast<int>(std::ceil(std::log(1e-5) / std::log(e.feedback) * delay / n)) + 1;
  }
  for (int turn = 0; turn < turns; ++turn) {
    for (size_t i = 0; i < n; ++i) {
      if (!circular && i < delay) continue;
      // In later turns wet[j] near the start reads the end of the turn before, which carries the
      // feedback across the seam.
      const size_t j = (i + n - delay) % n;
      wet[i] = buf[j] + static_cast<float>(e.feedback) * wet[j];
    }
  }
  for (size_t i = 0; i < n; ++i) buf[i] += static_cast<float>(e.mix) * wet[i];
}

}  // namespace

std::vector<float> Render(const Score& score) {
  const int rate = score.rate;
  const auto length = static_cast<size_t>(std::llround(score.Seconds() * rate));
  const size_t tail = score.loop ? static_cast<size_t>(rate) * 8 : 0;
  std::vector<float> buf(length + tail, 0.0f);

  for (const VoiceDef& v : score.voices) RenderVoice(v, 1.0, rate, buf);

  const double beat = 60.0 / score.tempo;
  std::uint32_t noteCount = 0;
  for (size_t si = 0; si < score.sequences.size(); ++si) {
    const Sequence& seq = score.sequences[si];
    const auto inst = std::find_if(score.instruments.begin(), score.instruments.end(),
                                   [&](const Instrument& i) { return i.name == seq.instrument; });
    const int lastBar = seq.toBar > 0 ? std::min(seq.toBar, score.bars) : score.bars;
    double t = (seq.fromBar - 1) * score.beats * beat;
    const double end = lastBar * score.beats * beat;
    // The tolerance keeps rounding in the summed beats from starting an extra note at the end. The
    // tokens repeat until the last bar closes, even in mid-pattern.
    while (t + 1e-9 < end) {
      for (const NoteToken& note : seq.notes) {
        if (t + 1e-9 >= end) break;
        for (double pitch : note.pitches) {
          VoiceDef v = inst->voice;
          v.at = t;
          v.dur = note.beats * beat * std::clamp(v.gate, 0.05, 1.0);
          if (pitch > 0) {
            // Scaling both ends keeps the glide's interval: an instrument gliding 400 to 800 Hz,
            // played at 440, glides 440 to 880.
            const double ratio = pitch / v.freq.from;
            v.freq.from *= ratio;
            v.freq.to *= ratio;
          }
          // The running count gives each pitch its own noise, yet the same one on every run.
          v.seed = v.seed * 7919u + ++noteCount;
          RenderVoice(v, note.velocity, rate, buf);
        }
        t += note.beats * beat;
      }
    }
  }

  if (score.loop) {
    // What rings on past the end belongs to the start of the next turn.
    for (size_t i = 0; i < tail; ++i) buf[i % length] += buf[length + i];
    buf.resize(length);
    double mean = 0;
    for (float s : buf) mean += s;
    mean /= static_cast<double>(length);
    for (float& s : buf) s -= static_cast<float>(mean);
  } else {
    buf.resize(length);
  }
  ApplyEcho(score.echo, score.loop, rate, buf);
  if (!score.loop) {
    // An effect ends on silence even when a voice rings past its length.
    const size_t fade = std::min(buf.size(), static_cast<size_t>(rate / 200));
    // Runs backwards from the last sample, which becomes exactly 0; at 22050 Hz the fade is 110
    // samples, about 5 ms.
    for (size_t i = 0; i < fade; ++i) {
      buf[buf.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    }
  }
  return buf;
}

}  // namespace soundsynth
