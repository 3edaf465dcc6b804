#include "host/recorder.h"

#include "platform/keyboard_controller.h"
#include "platform/vga.h"

namespace host {

Recorder::Recorder(pc::Machine& machine, const LaunchOptions& options, const RunSinks& sinks)
    : machine_(machine), options_(options), sinks_(sinks) {}

void Recorder::OnRetrace(uint64_t frame) {
  last_frame_ = frame;
  const std::vector<Screenshot>& shots = options_.screenshots;
  if (next_screenshot_ < shots.size() && shots[next_screenshot_].frame <= frame) {
    const pc::Frame picture = machine_.vga().Capture();
    for (; next_screenshot_ < shots.size() && shots[next_screenshot_].frame <= frame;
         ++next_screenshot_) {
      KeepScreenshot(shots[next_screenshot_], picture);
    }
  }
  for (; next_key_ < options_.keys.size() && options_.keys[next_key_].frame <= frame; ++next_key_) {
    for (uint8_t byte : options_.keys[next_key_].bytes) machine_.keyboard().Push(byte);
  }
  if (options_.max_frames && frame >= *options_.max_frames) throw pc::MachineStop{kStoppedStatus};
}

void Recorder::KeepScreenshot(const Screenshot& shot, const pc::Frame& picture) {
  std::string error;
  if (!sinks_.frames.Keep(shot, picture, error)) failures_.push_back({shot.file.string(), error});
}

void Recorder::OnSound(std::span<const uint8_t> bytes, uint32_t rate_hz) {
  sinks_.sound.Append(bytes, rate_hz);
}

void Recorder::OnConsole(uint8_t byte) {
  sinks_.console.Append({&byte, 1});
}

bool Recorder::Start(uint32_t sound_rate_hz) {
  bool started = true;
  const auto report = [this, &started](std::optional<OutputNotKept> failure) {
    if (!failure) return;
    sinks_.diagnostics.Report(*failure);
    started = false;
  };
  report(sinks_.sound.Start(sound_rate_hz));
  report(sinks_.console.Start());
  return started;
}

Recorder::Outcome Recorder::Finish() {
  for (std::optional<OutputNotKept> failure : {sinks_.sound.Finish(), sinks_.console.Finish()}) {
    if (failure) failures_.push_back(*failure);
  }
  // The screenshots of the end (last in frame order): the screen as the program left it,
  // after its last retrace. Any before them are frames the run did not reach.
  const std::vector<Screenshot>& shots = options_.screenshots;
  size_t end_shots = shots.size();
  while (end_shots > next_screenshot_ && shots[end_shots - 1].frame == Screenshot::kAtEnd) {
    --end_shots;
  }
  if (end_shots < shots.size()) {
    const pc::Frame picture = machine_.vga().Capture();
    for (size_t i = end_shots; i < shots.size(); ++i) KeepScreenshot(shots[i], picture);
  }
  for (const OutputNotKept& failure : failures_) sinks_.diagnostics.Report(failure);
  for (size_t i = next_screenshot_; i < end_shots; ++i) {
    sinks_.diagnostics.Report(
        ScreenshotNotReached{shots[i].file.string(), shots[i].frame, last_frame_});
  }
  return Outcome{failures_.empty(), next_screenshot_ == end_shots};
}

}  // namespace host
