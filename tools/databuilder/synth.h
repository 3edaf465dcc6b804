// Sample synthesis: oscillators, noise, envelopes and filters, rendered at 8,363 samples per
// second as unsigned 8-bit bytes (80h = silence).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace databuilder {

enum class Wave { kSine, kTriangle, kSaw, kSquare, kPulse, kNoise, kFm };

struct Voice {
  Wave wave = Wave::kSine;
  double pitch_hz = 261.6256;  // the pitch heard when the sample plays at C-4
  int unison = 1;              // detuned copies of every oscillator
  double detune = 0.0;         // relative spread of the copies, e.g. 0.01 = 1 %
  std::vector<int> chord{0};   // semitone offsets, one oscillator each
  double stagger_s = 0.0;      // each chord note starts this much after the one before
  double duty = 0.5;           // pulse width
  double fm_ratio = 1.0, fm_index = 0.0, fm_index_end = 0.0;
  double sweep = 0.0, sweep_s = 0.05;  // pitch = pitch_hz x (1 + sweep x e^(-t / sweep_s))
  double noise = 0.0;                  // white noise mixed in (and alone for kNoise)
  double noise_decay_s = 0.0;          // 0 = the noise follows the main envelope
  double attack_s = 0.002, decay_s = 0.2, sustain = 0.0;
  bool reverse_envelope = false;  // the envelope runs backwards: a swell into the end
  double length_s = 0.5;
  double lowpass_hz = 0.0, lowpass_end_hz = 0.0, filter_s = 0.1, resonance = 0.7;
  double highpass_hz = 0.0;
  double drive = 0.0;  // tanh saturation
  double level = 0.97;
  // Looping: the loop starts at loop_s and lasts loop_length_s; the sound is steady there.
  double loop_s = 0.0, loop_length_s = 0.0;
  uint32_t seed = 1;
};

struct Rendered {
  std::vector<uint8_t> data;
  uint32_t loop_begin = 0, loop_end = 0;  // loop_end 0: plays once
};

Rendered Render(const Voice& voice);

}  // namespace databuilder
