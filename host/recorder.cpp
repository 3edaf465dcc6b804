#include "host/recorder.h"

#include <utility>

#include "host/cp437.h"
#include "host/output_file.h"
#include "host/wav_writer.h"
#include "platform/keyboard_controller.h"
#include "platform/vga.h"

namespace host {

Recorder::Recorder(pc::Machine& machine, const LaunchOptions& options, std::ostream& out,
                   ScreenshotWriter write_screenshot)
    : machine_(machine),
      options_(options),
      out_(out),
      write_screenshot_(std::move(write_screenshot)) {}

void Recorder::OnRetrace(uint64_t frame) {
  last_frame_ = frame;
  const std::vector<Screenshot>& shots = options_.screenshots;
  if (next_screenshot_ < shots.size() && shots[next_screenshot_].frame <= frame) {
    const pc::Frame picture = machine_.vga().Capture();
    for (; next_screenshot_ < shots.size() && shots[next_screenshot_].frame <= frame;
         ++next_screenshot_) {
      std::string error;
      if (!write_screenshot_(shots[next_screenshot_], picture, error)) {
        failures_.push_back("cannot write " + shots[next_screenshot_].file.string() + ": " + error);
      }
    }
  }
  for (; next_key_ < options_.keys.size() && options_.keys[next_key_].frame <= frame; ++next_key_) {
    for (uint8_t byte : options_.keys[next_key_].bytes) machine_.keyboard().Push(byte);
  }
  if (options_.max_frames && frame >= *options_.max_frames) throw pc::MachineStop{kStoppedStatus};
}

void Recorder::OnSound(std::span<const uint8_t> bytes) {
  sound_.insert(sound_.end(), bytes.begin(), bytes.end());
}

void Recorder::OnConsole(uint8_t byte) {
  console_.push_back(byte);
  std::string text;
  AppendCp437(text, byte);
  out_ << text;
  if (byte == '\n') out_.flush();
}

bool Recorder::Finish(std::ostream& err) {
  out_.flush();
  std::string error;
  if (options_.wav && !WriteWav(*options_.wav, sound_, kWavRateHz, error)) {
    failures_.push_back("cannot write " + options_.wav->string() + ": " + error);
  }
  if (options_.console && !WriteFileBytes(*options_.console, {console_}, error)) {
    failures_.push_back("cannot write " + options_.console->string() + ": " + error);
  }
  for (size_t i = next_screenshot_; i < options_.screenshots.size(); ++i) {
    failures_.push_back("no screenshot " + options_.screenshots[i].file.string() + ": the run " +
                        "ended at retrace " + std::to_string(last_frame_) + ", before retrace " +
                        std::to_string(options_.screenshots[i].frame));
  }
  for (const std::string& failure : failures_) err << "veldrin: " << failure << "\n";
  return failures_.empty();
}

}  // namespace host
