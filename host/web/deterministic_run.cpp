#include "host/web/deterministic_run.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "host/recorded_run.h"
#include "platform/machine.h"

namespace web {

namespace {

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The samples of a WAV file as host::WavFile writes it: a 44-byte header whose last field
// counts the data bytes, the data, and a pad byte after an odd count.
std::vector<uint8_t> WavData(const std::vector<uint8_t>& wav) {
  constexpr size_t kHeaderBytes = 44;
  if (wav.size() < kHeaderBytes) return {};
  const uint32_t count =
      wav[40] | wav[41] << 8 | wav[42] << 16 | static_cast<uint32_t>(wav[43]) << 24;
  const size_t end = kHeaderBytes + std::min<size_t>(count, wav.size() - kHeaderBytes);
  return {wav.begin() + kHeaderBytes, wav.begin() + static_cast<std::ptrdiff_t>(end)};
}

void AddLines(const std::string& text, std::vector<std::string>& errors) {
  std::istringstream lines(text);
  constexpr std::string_view kPrefix = "veldrin: ";
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(kPrefix)) line.erase(0, kPrefix.size());
    errors.push_back(line);
  }
}

}  // namespace

DeterministicResult RunDeterministic(const program::Description& program,
                                     const std::filesystem::path& data_dir,
                                     const std::filesystem::path& work_dir,
                                     host::LaunchOptions options, YieldingPacer::Yield yield) {
  options.wav = work_dir / "sound.wav";
  options.console = work_dir / "console.bin";
  DeterministicResult result;
  const host::FrontEnd front_end = [&yield](pc::Machine& machine,
                                            const std::function<void()>& entry, pc::MachineHost&,
                                            const host::LaunchOptions&, std::ostream&) {
    YieldingPacer pacer(yield);
    machine.SetPacer(&pacer);
    const int status = machine.Run(entry);
    machine.SetPacer(nullptr);
    return status;
  };
  const host::ScreenshotWriter keep = [&result](const host::Screenshot&, const pc::Frame& picture,
                                                std::string&) {
    result.captures.push_back(picture);
    return true;
  };
  std::ostream no_output(nullptr);  // the console is kept as bytes, not shown
  std::ostringstream err;
  result.status = host::RunRecorded(data_dir, program, front_end, options, keep, no_output, err);
  AddLines(err.str(), result.errors);
  result.sound = WavData(ReadBytes(*options.wav));
  result.console = ReadBytes(*options.console);
  std::error_code ec;
  std::filesystem::remove(*options.wav, ec);
  std::filesystem::remove(*options.console, ec);
  return result;
}

}  // namespace web
