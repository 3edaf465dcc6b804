// The launcher's sinks: the card's sound into the --wav file, the console on the terminal as
// UTF-8 and into the --console file, and what the run reports as lines on stderr.
#pragma once

#include <optional>
#include <ostream>

#include "host/launch_options.h"
#include "host/output_file.h"
#include "host/run_sinks.h"
#include "host/wav_writer.h"

namespace host {

// The sound as the --wav file, at its place; without one, nothing is kept.
class WavSink : public SoundSink {
 public:
  explicit WavSink(const LaunchOptions& options) : options_(options) {}
  std::optional<OutputNotKept> Start(uint32_t rate_hz) override;
  void Append(std::span<const uint8_t> bytes, uint32_t rate_hz) override {
    wav_.Append(bytes, rate_hz);
  }
  std::optional<OutputNotKept> Finish() override;

 private:
  const LaunchOptions& options_;
  WavFile wav_;
};

// The console shown on terminal while the program prints (CP437 as UTF-8, its last line ended
// for the shell's prompt), and its exact bytes in the --console file
// when there is one, at its place.
class ConsoleSink : public ByteSink {
 public:
  ConsoleSink(std::ostream& terminal, const LaunchOptions& options)
      : terminal_(terminal), options_(options) {}
  std::optional<OutputNotKept> Start() override;
  void Append(std::span<const uint8_t> bytes) override;
  std::optional<OutputNotKept> Finish() override;

 private:
  std::ostream& terminal_;
  const LaunchOptions& options_;
  OutputFile out_;
  bool line_open_ = false;  // the last byte printed was not a line feed
};

// Each report as a line of the launcher's on err ("veldrin: ...", launcher_words.h).
class LineSink : public DiagnosticSink {
 public:
  explicit LineSink(std::ostream& err) : err_(err) {}
  void Report(const Diagnostic& diagnostic) override;

 private:
  std::ostream& err_;
};

}  // namespace host
