// Where a recorded run's outputs go: its screenshots, the card's bytes, the console's bytes and
// what it has to report. The launcher's sinks write the files its options name and print its
// lines (file_sinks.h); the page's keep everything in memory. What a run reports are records,
// never text: each front end words them for its users.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "host/explanations.h"
#include "host/launch_options.h"
#include "platform/vga.h"

namespace host {

// The machine could not be built or the program not loaded.
struct CannotStart {
  std::string reason;
};

// An output could not be kept: output names it as its sink knows it (a file, a retrace).
struct OutputNotKept {
  std::string output;
  std::string reason;
};

// The run ended at retrace last_frame, before the screenshot output's frame.
struct ScreenshotNotReached {
  std::string output;
  uint64_t frame = 0;
  uint64_t last_frame = 0;
};

// The program did something that stopped the machine (fault as the machine gives it).
struct MachineCrashed {
  std::string fault;
};

using Diagnostic =
    std::variant<CannotStart, OutputNotKept, ScreenshotNotReached, MachineCrashed, Explanation>;

class DiagnosticSink {
 public:
  virtual ~DiagnosticSink() = default;
  virtual void Report(const Diagnostic& diagnostic) = 0;
};

// Keeps a screenshot's picture; false with a reason in error when it cannot.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual bool Keep(const Screenshot& shot, const pc::Frame& picture, std::string& error) = 0;
};

// The console's bytes, as the program printed them through DOS.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Before the run: what cannot be kept at all.
  virtual std::optional<OutputNotKept> Start() { return std::nullopt; }
  virtual void Append(std::span<const uint8_t> bytes) = 0;
  // After the run: the output complete, or what of it could not be kept.
  virtual std::optional<OutputNotKept> Finish() { return std::nullopt; }
};

// The card's sound: its bytes in the order it played them, each block at the rate it played it.
class SoundSink {
 public:
  virtual ~SoundSink() = default;
  // Before the run, with the rate the program's sound has until the card plays (program::
  // Description::sound_rate_hz): what cannot be kept at all.
  virtual std::optional<OutputNotKept> Start(uint32_t /*rate_hz*/) { return std::nullopt; }
  virtual void Append(std::span<const uint8_t> bytes, uint32_t rate_hz) = 0;
  // After the run: the output complete, or what of it could not be kept.
  virtual std::optional<OutputNotKept> Finish() { return std::nullopt; }
};

struct RunSinks {
  FrameSink& frames;
  SoundSink& sound;
  ByteSink& console;
  DiagnosticSink& diagnostics;
};

}  // namespace host
