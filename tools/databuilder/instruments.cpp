/*
 * Builds the song's instruments by reading each source line into a Voice and rendering that to
 * sample data. BuildInstruments looks each key up in the table from Setters, and the setter found
 * writes its part of the Voice. The volume key is handled apart because it goes into the
 * instrument and not into the sound. Render sees the Voice only after the line's keys are applied,
 * and its data and loop points are then copied into the s3m instrument.
 */
#include "tools/databuilder/instruments.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "tools/databuilder/note_name.h"
#include "tools/databuilder/source_text.h"
#include "tools/databuilder/synth.h"

namespace databuilder {
namespace {

// "a" or "a:b".
std::pair<double, double> Pair(const SourceLine& at, const std::string& value) {
  // "800:200" gives {800, 200}; a plain "800" gives {800, 800}, so a value meant to glide from a
  // to b stays constant when only one number is written.
  const size_t colon = value.find(':');
  if (colon == std::string::npos) {
    const double a = ParseNumber(at, value);
    return {a, a};
  }
  return {ParseNumber(at, value.substr(0, colon)), ParseNumber(at, value.substr(colon + 1))};
}

// Passes the value through so that a setter can check and assign in one expression. The test is
// written as a negation so that a NaN is refused as well.
double Positive(const SourceLine& at, const std::string& key, double value) {
  if (!(value > 0.0)) throw SourceError(at, key + " must be above 0");
  return value;
}

Wave WaveNamed(const SourceLine& at, const std::string& name) {
  static const std::map<std::string, Wave> kWaves = {
      {"sine", Wave::kSine},     {"triangle", Wave::kTriangle}, {"saw", Wave::kSaw},
      {"square", Wave::kSquare}, {"pulse", Wave::kPulse},       {"noise", Wave::kNoise},
      {"fm", Wave::kFm}};
  const auto it = kWaves.find(name);
  if (it == kWaves.end()) throw SourceError(at, "unknown wave \"" + name + "\"");
  return it->second;
}

using Setter = std::function<void(const SourceLine&, const std::string&, Voice&)>;

// The table is built on the first call and shared by later ones. A setter parses the text of one
// value and writes it to the Voice it is given; to add a parameter, add an entry here.
const std::map<std::string, Setter>& Setters() {
  // Makes a setter for a plain double field. The inner lambda holds the member pointer by value,
  // so it stays valid after this call returns. No range is checked here beyond what ParseNumber
  // does.
  auto number = [](double Voice::*field) {
    return [field](const SourceLine& at, const std::string& value, Voice& v) {
      v.*field = ParseNumber(at, value);
    };
  };
  static const std::map<std::string, Setter> kSetters = {
      {"wave",
       [](const SourceLine& at, const std::string& s, Voice& v) { v.wave = WaveNamed(at, s); }},
      {"pitch",
       [](const SourceLine& at, const std::string& s, Voice& v) {
         // A note name is tried first and other text is read as a frequency in Hz. "A-4" is 9
         // semitones up, so 261.6256 * 2^(9/12) gives 440 Hz.
         const auto semitones = SemitonesFromMiddleC(s);
         v.pitch_hz = semitones ? 261.6256 * std::exp2(*semitones / 12.0)
                                : Positive(at, "pitch", ParseNumber(at, s));
       }},
      {"unison", [](const SourceLine& at, const std::string& s,
                    Voice& v) { v.unison = ParseInt(at, s, 1, 9); }},
      {"detune", number(&Voice::detune)},
      {"chord",
       [](const SourceLine& at, const std::string& s, Voice& v) {
         v.chord.clear();
         size_t from = 0;
         // Splits at commas: "0,4,7" gives 0, 4 and 7. At the last piece comma equals the text's
         // size, so from becomes size + 1 and the loop ends.
         while (from <= s.size()) {
           const size_t comma = std::min(s.find(',', from), s.size());
           v.chord.push_back(ParseInt(at, s.substr(from, comma - from), -24, 36));
           from = comma + 1;
         }
       }},
      {"stagger", number(&Voice::stagger_s)},
      {"duty", number(&Voice::duty)},
      {"fmratio", number(&Voice::fm_ratio)},
      {"fmindex", [](const SourceLine& at, const std::string& s,
                     Voice& v) { std::tie(v.fm_index, v.fm_index_end) = Pair(at, s); }},
      {"sweep",
       [](const SourceLine& at, const std::string& s, Voice& v) {
         std::tie(v.sweep, v.sweep_s) = Pair(at, s);
         // Only the time is checked here; the sweep amount itself may have either sign as far as
         // this setter is concerned.
         Positive(at, "sweep time", v.sweep_s);
       }},
      {"noise", number(&Voice::noise)},
      {"noisedecay", number(&Voice::noise_decay_s)},
      {"attack", [](const SourceLine& at, const std::string& s,
                    Voice& v) { v.attack_s = Positive(at, "attack", ParseNumber(at, s)); }},
      {"decay", number(&Voice::decay_s)},
      {"sustain", number(&Voice::sustain)},
      {"reverse", [](const SourceLine& at, const std::string& s,
                     Voice& v) { v.reverse_envelope = ParseInt(at, s, 0, 1) == 1; }},
      {"length", [](const SourceLine& at, const std::string& s,
                    Voice& v) { v.length_s = Positive(at, "length", ParseNumber(at, s)); }},
      {"lowpass", [](const SourceLine& at, const std::string& s,
                     Voice& v) { std::tie(v.lowpass_hz, v.lowpass_end_hz) = Pair(at, s); }},
      {"filtertime", number(&Voice::filter_s)},
      {"resonance", number(&Voice::resonance)},
      {"highpass", number(&Voice::highpass_hz)},
      {"drive", number(&Voice::drive)},
      {"level", number(&Voice::level)},
      {"loop",
       [](const SourceLine& at, const std::string& s, Voice& v) {
         std::tie(v.loop_s, v.loop_length_s) = Pair(at, s);
         Positive(at, "loop length", v.loop_length_s);
       }},
      {"seed", [](const SourceLine& at, const std::string& s,
                  Voice& v) { v.seed = static_cast<uint32_t>(ParseInt(at, s, 0, 1 << 30)); }},
  };
  return kSetters;
}

}  // namespace

std::vector<s3m::Instrument> BuildInstruments(const std::filesystem::path& source) {
  std::vector<s3m::Instrument> instruments;
  for (const SourceLine& line : ReadSourceLines(source)) {
    const auto words = SplitWords(line.text);
    if (words.size() < 2) throw SourceError(line, "expected a number, a name and parameters");
    const int number = ParseInt(line, words[0], 1, 99);
    // Numbers run from 1 without gaps, so instrument N sits at index N - 1 of the result.
    if (number != static_cast<int>(instruments.size()) + 1)
      throw SourceError(line, "instrument " + std::to_string(instruments.size() + 1) +
                                  " expected here, found " + words[0]);
    if (words[1].size() > 26) throw SourceError(line, "names are at most 26 characters");

    Voice voice;
    // Gives instruments different seeds by default. It is set before the keys are applied so that
    // a seed key can override it.
    voice.seed = static_cast<uint32_t>(number);
    uint8_t volume = 64;
    for (const auto& [key, value] : ParseKeyValues(line, words, 2)) {
      if (key == "volume") {
        volume = static_cast<uint8_t>(ParseInt(line, value, 0, 64));
        continue;
      }
      const auto setter = Setters().find(key);
      if (setter == Setters().end()) throw SourceError(line, "unknown parameter \"" + key + "\"");
      setter->second(line, value, voice);
    }
    // Checked after the loop because the keys involved may come in either order on the line.
    if (voice.loop_length_s > 0.0 && (voice.noise > 0.0 || voice.wave == Wave::kNoise))
      throw SourceError(line, "a looping sample cannot hold noise");

    const Rendered rendered = Render(voice);
    s3m::Instrument instrument;
    instrument.name = words[1];
    instrument.filename = words[1].substr(0, 8);
    instrument.data = rendered.data;
    // A loop_end of 0 from Render means that the sample does not loop.
    instrument.loop = rendered.loop_end != 0;
    instrument.loop_begin = rendered.loop_begin;
    instrument.loop_end = rendered.loop_end;
    instrument.volume = volume;
    // The same rate as kSampleRateHz, at which a sample played at C-4 keeps its own pitch.
    instrument.c2spd = 8363;
    instruments.push_back(std::move(instrument));
  }
  return instruments;
}

}  // namespace databuilder
