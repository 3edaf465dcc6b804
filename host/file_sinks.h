// The launcher's sinks: the card's sound into the --wav file, the console on the terminal as
// UTF-8 and into the --console file, and what the run reports as lines on stderr.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>

#include "host/output_file.h"
#include "host/run_sinks.h"
#include "host/wav_writer.h"

namespace host {

// The sound as a WAV file; without a file, nothing is kept.
class WavSink : public SoundSink {
 public:
  explicit WavSink(std::optional<std::filesystem::path> file) : file_(std::move(file)) {}
  std::optional<OutputNotKept> Start(uint32_t rate_hz) override;
  void Append(std::span<const uint8_t> bytes, uint32_t rate_hz) override {
    wav_.Append(bytes, rate_hz);
  }
  std::optional<OutputNotKept> Finish() override;

 private:
  std::optional<std::filesystem::path> file_;
  WavFile wav_;
};

// The console shown on terminal while the program prints (CP437 as UTF-8, its last line ended
// for the shell's prompt), and its exact bytes in file when there is one.
class ConsoleSink : public ByteSink {
 public:
  ConsoleSink(std::ostream& terminal, std::optional<std::filesystem::path> file)
      : terminal_(terminal), file_(std::move(file)) {}
  std::optional<OutputNotKept> Start() override;
  void Append(std::span<const uint8_t> bytes) override;
  std::optional<OutputNotKept> Finish() override;

 private:
  std::ostream& terminal_;
  std::optional<std::filesystem::path> file_;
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
