#include "host/file_sinks.h"

#include <string>

#include "host/launcher_words.h"
#include "platform/cp437.h"

namespace host {

std::optional<OutputNotKept> WavSink::Start(uint32_t rate_hz) {
  if (!options_.wav) return std::nullopt;
  std::string error;
  const std::optional<OutputPlace> place = options_.PlaceOf(*options_.wav, error);
  if (!place || !wav_.Open(*place, rate_hz, error)) {
    return OutputNotKept{options_.wav->string(), error};
  }
  return std::nullopt;
}

std::optional<OutputNotKept> WavSink::Finish() {
  std::string error;
  if (!wav_.Close(error)) return OutputNotKept{options_.wav->string(), error};
  return std::nullopt;
}

std::optional<OutputNotKept> ConsoleSink::Start() {
  if (!options_.console) return std::nullopt;
  std::string error;
  const std::optional<OutputPlace> place = options_.PlaceOf(*options_.console, error);
  if (!place || !out_.Open(*place, error)) return OutputNotKept{options_.console->string(), error};
  return std::nullopt;
}

void ConsoleSink::Append(std::span<const uint8_t> bytes) {
  out_.Write(bytes);
  std::string text;
  for (uint8_t byte : bytes) pc::AppendCp437(text, byte);
  terminal_ << text;
  if (bytes.empty()) return;
  line_open_ = bytes.back() != '\n';
  if (!line_open_) terminal_.flush();
}

std::optional<OutputNotKept> ConsoleSink::Finish() {
  // The shell's prompt starts on a line of its own; the console file keeps the exact bytes.
  if (line_open_) terminal_ << '\n';
  terminal_.flush();
  std::string error;
  if (!out_.Close(error)) return OutputNotKept{options_.console->string(), error};
  return std::nullopt;
}

void LineSink::Report(const Diagnostic& diagnostic) {
  err_ << "veldrin: " << LauncherWords(diagnostic) << "\n";
}

}  // namespace host
