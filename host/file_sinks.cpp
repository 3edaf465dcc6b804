#include "host/file_sinks.h"

#include <string>

#include "host/launcher_words.h"
#include "platform/cp437.h"

namespace host {

std::optional<OutputNotKept> WavSink::Start(uint32_t rate_hz) {
  std::string error;
  if (file_ && !wav_.Open(*file_, rate_hz, error)) return OutputNotKept{file_->string(), error};
  return std::nullopt;
}

std::optional<OutputNotKept> WavSink::Finish() {
  std::string error;
  if (!wav_.Close(error)) return OutputNotKept{file_->string(), error};
  return std::nullopt;
}

std::optional<OutputNotKept> ConsoleSink::Start() {
  std::string error;
  if (file_ && !out_.Open(*file_, error)) return OutputNotKept{file_->string(), error};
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
  if (!out_.Close(error)) return OutputNotKept{file_->string(), error};
  return std::nullopt;
}

void LineSink::Report(const Diagnostic& diagnostic) {
  err_ << "veldrin: " << LauncherWords(diagnostic) << "\n";
}

}  // namespace host
