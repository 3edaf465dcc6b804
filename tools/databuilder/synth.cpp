/*
 * Renders one voice description to unsigned 8-bit samples. Each sample sums the oscillators of all
 * chord notes, adds noise, then passes through the low-pass, the high-pass and the drive, in that
 * order. Oscillator phases and filter states carry over from sample to sample, so samples must be
 * computed in sequence. The finished buffer is faded if it does not loop, then scaled by its peak.
 * For loops, frequencies are fitted to the loop's length and the time is frozen at its start.
 */
#include "tools/databuilder/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/databuilder/note_table.h"

namespace databuilder {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Fixed-seed generator, so every build makes the same noise.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
  double Next() {
    // The upper 24 bits are scaled to the range from -1 up to, but not including, 1.
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 23) - 1.0;
  }

 private:
  uint32_t state_;
};

// phase counts cycles and may be any number; floor also wraps negative values, which frequency
// modulation can produce. Noise is silent here because Render adds it separately.
double Oscillator(Wave wave, double phase, double duty) {
  const double p = phase - std::floor(phase);
  switch (wave) {
    case Wave::kSine:
    case Wave::kFm:
      return std::sin(kTwoPi * p);
    case Wave::kTriangle:
      return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
    case Wave::kSaw:
      return 2.0 * p - 1.0;
    case Wave::kSquare:
      return p < 0.5 ? 1.0 : -1.0;
    case Wave::kPulse:
      return p < duty ? 1.0 : -1.0;
    case Wave::kNoise:
      return 0.0;
  }
  return 0.0;
}

// Two-pole state-variable low-pass in its trapezoidal form, stable at every cutoff.
class LowPass {
 public:
  double Run(double in, double cutoff_hz, double resonance) {
    // tan grows without bound towards half the sample rate, so the cutoff is held at 0.45 of it.
    const double g =
        std::tan(std::numbers::pi * std::min(cutoff_hz, 0.45 * kSampleRateHz) / kSampleRateHz);
    // Damping is the inverse of resonance; the floor of 0.5 limits it to 2.
    const double k = 1.0 / std::max(resonance, 0.5);
    const double a1 = 1.0 / (1.0 + g * (g + k));
    const double a2 = g * a1;
    const double a3 = g * a2;
    const double v3 = in - ic2_;
    const double v1 = a1 * ic1_ + a2 * v3;
    const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    return v2;
  }

 private:
  double ic1_ = 0.0, ic2_ = 0.0;
};

// Rises linearly to 1, then decays exponentially towards sustain. With attack 0.01, decay 0.1 and
// sustain 0.5, t = 0.11 gives 0.5 + 0.5 * 0.368 = 0.684. An attack of 0 skips the division.
double Envelope(const Voice& v, double t) {
  if (t < v.attack_s) return t / v.attack_s;
  const double after = t - v.attack_s;
  return v.sustain + (1.0 - v.sustain) * std::exp(-after / std::max(v.decay_s, 1e-4));
}

// For a loop, every oscillator's frequency is moved (by well under a cent for tones) to a whole
// number of cycles in the loop, so that the loop's end meets its start.
double Fit(double hz, int loop_samples) {
  if (loop_samples == 0) return hz;
  // In a loop of 0.1 s, 442 Hz makes 44.2 cycles, rounded to 44, which is 440 Hz. At least one
  // cycle is kept, so a very low tone is raised.
  const double cycles = std::max(1.0, std::round(hz * loop_samples / kSampleRateHz));
  return cycles * kSampleRateHz / loop_samples;
}

}  // namespace

Rendered Render(const Voice& v) {
  const bool loops = v.loop_length_s > 0.0;
  const int loop_begin = loops ? static_cast<int>(std::lround(v.loop_s * kSampleRateHz)) : 0;
  const int loop_samples =
      loops ? static_cast<int>(std::lround(v.loop_length_s * kSampleRateHz)) : 0;
  // A loop sets the sample count by itself; length_s still times the modulation index and a
  // reversed envelope.
  const int count =
      loops ? loop_begin + loop_samples : static_cast<int>(std::lround(v.length_s * kSampleRateHz));

  struct Osc {
    double hz, phase, start_s;
  };
  std::vector<Osc> oscs;
  for (size_t n = 0; n < v.chord.size(); ++n) {
    for (int u = 0; u < v.unison; ++u) {
      // Three unison voices get -1, 0 and 1 times detune. A single voice gets 0, which also avoids
      // dividing by unison - 1.
      const double spread = v.unison > 1 ? (2.0 * u / (v.unison - 1) - 1.0) * v.detune : 0.0;
      const double hz = v.pitch_hz * std::exp2(v.chord[n] / 12.0) * (1.0 + spread);
      // Unison copies start 0.13 cycles apart, so they do not all begin in step. Each later chord
      // note starts stagger_s after the one before.
      oscs.push_back({Fit(hz, loop_samples), 0.13 * u, v.stagger_s * static_cast<double>(n)});
    }
  }
  const double fm_hz = Fit(v.pitch_hz * v.fm_ratio, loop_samples);

  Noise noise(v.seed);
  LowPass lowpass;
  double fm_phase = 0.0, hp_state = 0.0, hp_last = 0.0;
  std::vector<double> out(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // In the loop everything that changes with time is held at its value at the loop start.
    const double t = (loops ? std::min(i, loop_begin) : i) / kSampleRateHz;
    // A sweep of 1 starts an octave up and falls back to pitch. For a loop it should have died
    // away by the loop start, since a leftover bend is held and spoils the whole cycles chosen by
    // Fit.
    const double bend = 1.0 + v.sweep * std::exp(-t / v.sweep_s);
    const double index = v.fm_index + (v.fm_index_end - v.fm_index) * std::min(1.0, t / v.length_s);
    const double modulator = std::sin(kTwoPi * fm_phase) * index;
    fm_phase += fm_hz * bend / kSampleRateHz;

    // Each chord note has the envelope from its own start.
    double tone = 0.0;
    if (v.wave != Wave::kNoise) {
      // The modulator is in radians and phases are in cycles, hence the division.
      const double shift = v.wave == Wave::kFm ? modulator / kTwoPi : 0.0;
      for (Osc& o : oscs) {
        // A waiting note does not advance its phase. In a loop t stops at the loop start, so a
        // note due later than that never sounds.
        if (t < o.start_s) continue;
        const double age = t - o.start_s;
        const double env = Envelope(v, v.reverse_envelope ? v.length_s - age : age);
        tone += Oscillator(v.wave, o.phase + shift, v.duty) * env;
        o.phase += o.hz * bend / kSampleRateHz;
        o.phase -= std::floor(o.phase);
      }
      // Dividing by the square root keeps loudness roughly even as voices are added: four
      // oscillators are halved.
      tone /= std::sqrt(static_cast<double>(oscs.size()));
    }
    const double env = Envelope(v, v.reverse_envelope ? v.length_s - t : t);
    const double hiss = noise.Next();  // a looping sample holds no noise
    // With its own decay the noise rises over 1 ms and fades independently; otherwise it follows
    // the voice's envelope.
    const double hiss_env =
        v.noise_decay_s > 0.0 ? std::exp(-t / v.noise_decay_s) * std::min(1.0, t / 0.001) : env;
    const double noise_amount = v.wave == Wave::kNoise ? 1.0 : v.noise;
    double s = tone + hiss * noise_amount * hiss_env;

    if (v.lowpass_hz > 0.0) {
      const double end = v.lowpass_end_hz > 0.0 ? v.lowpass_end_hz : v.lowpass_hz;
      // The cutoff glides from lowpass_hz to the end value; without an end value it stays put.
      const double cutoff = end + (v.lowpass_hz - end) * std::exp(-t / v.filter_s);
      s = lowpass.Run(s, cutoff, v.resonance);
    }
    if (v.highpass_hz > 0.0) {
      const double a = 1.0 / (1.0 + kTwoPi * v.highpass_hz / kSampleRateHz);
      // Only changes of the input enter the state, which also leaks by the factor a, so a constant
      // level dies away.
      hp_state = a * (hp_state + s - hp_last);
      hp_last = s;
      s = hp_state;
    }
    // The divisor maps an input of 1 back to 1, so more drive bends the curve without raising that
    // level.
    if (v.drive > 0.0) s = std::tanh(s * (1.0 + v.drive)) / std::tanh(1.0 + v.drive);
    out[static_cast<size_t>(i)] = s;
  }

  // A one-shot fades out over its last 4 ms so that its end does not click.
  if (!loops) {
    // A sound shorter than 33 samples fades over its whole length; the last sample becomes exactly
    // 0.
    const int fade = std::min(count, 33);
    for (int i = 0; i < fade; ++i) out[static_cast<size_t>(count - 1 - i)] *= i / double(fade);
  }
  // The tiny starting peak keeps a silent buffer from dividing by zero; its samples all become
  // 128.
  double peak = 1e-9;
  for (double s : out) peak = std::max(peak, std::abs(s));
  Rendered r;
  r.data.reserve(out.size());
  for (double s : out) {
    // Silence is 128. Level 1 reaches 255 or 1 at the peak, and level 0.5 at most 192; byte 0 is
    // never written.
    const long q = std::lround(128.0 + s / peak * v.level * 127.0);
    r.data.push_back(static_cast<uint8_t>(std::clamp(q, 1L, 255L)));
  }
  if (loops) {
    r.loop_begin = static_cast<uint32_t>(loop_begin);
    // The loop end is one past the last sample, so the loop runs to the end of the data.
    r.loop_end = static_cast<uint32_t>(count);
  }
  return r;
}

}  // namespace databuilder
