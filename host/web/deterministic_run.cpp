#include "host/web/deterministic_run.h"

#include <ostream>

#include "host/recorded_run.h"
#include "platform/machine.h"

namespace web {

namespace {

// Every output and report of the run, kept in result.
class Kept : public host::FrameSink, public host::DiagnosticSink {
 public:
  explicit Kept(DeterministicResult& result) : result_(result) {}
  bool Keep(const host::Screenshot&, const pc::Frame& picture, std::string&) override {
    result_.captures.push_back(picture);
    return true;
  }
  void Report(const host::Diagnostic& diagnostic) override {
    result_.diagnostics.push_back(diagnostic);
  }

 private:
  DeterministicResult& result_;
};

// The card's bytes, and the rate they started at (as a WAV file names it).
class Sound : public host::SoundSink {
 public:
  explicit Sound(DeterministicResult& result) : result_(result) {}
  std::optional<host::OutputNotKept> Start(uint32_t rate_hz) override {
    result_.sound_rate_hz = rate_hz;
    return std::nullopt;
  }
  void Append(std::span<const uint8_t> bytes, uint32_t rate_hz) override {
    if (result_.sound.empty()) result_.sound_rate_hz = rate_hz;
    result_.sound.insert(result_.sound.end(), bytes.begin(), bytes.end());
  }

 private:
  DeterministicResult& result_;
};

class Bytes : public host::ByteSink {
 public:
  explicit Bytes(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  void Append(std::span<const uint8_t> bytes) override {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }

 private:
  std::vector<uint8_t>& bytes_;
};

}  // namespace

DeterministicResult RunDeterministic(const program::Description& program,
                                     const std::filesystem::path& data_dir,
                                     host::LaunchOptions options, YieldingPacer::Yield yield) {
  DeterministicResult result;
  const host::FrontEnd front_end = [&yield](pc::Machine& machine, const program::Description& run,
                                            pc::MachineHost&, const host::LaunchOptions&,
                                            std::ostream&) {
    YieldingPacer pacer(yield);
    machine.SetPacer(&pacer);
    const int status = machine.Run(run.entry);
    machine.SetPacer(nullptr);
    return status;
  };
  Kept keep(result);
  Sound sound(result);
  Bytes console(result.console);
  std::ostream no_lines(nullptr);  // the front end above prints nothing of its own
  result.status = host::RunRecorded(data_dir, program, front_end, options,
                                    host::RunSinks{keep, sound, console, keep}, no_lines);
  return result;
}

}  // namespace web
