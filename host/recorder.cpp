#include "host/recorder.h"

#include <utility>

#include "platform/cp437.h"
#include "platform/keyboard_controller.h"
#include "platform/vga.h"

namespace host {

Recorder::Recorder(pc::Machine& machine, const LaunchOptions& options, std::ostream& out,
                   ScreenshotWriter write_screenshot)
    : machine_(machine),
      options_(options),
      out_(out),
      write_screenshot_(std::move(write_screenshot)) {}

// The cursors only move forward, so both lists must be in ascending frame order: an entry placed
// after a later frame would wait for that frame.
void Recorder::OnRetrace(uint64_t frame) {
  last_frame_ = frame;
  const std::vector<Screenshot>& shots = options_.screenshots;
  if (next_screenshot_ < shots.size() && shots[next_screenshot_].frame <= frame) {
    // One capture serves every screenshot due now, and retraces with none due take no picture.
    const pc::Frame picture = machine_.vga().Capture();
    for (; next_screenshot_ < shots.size() && shots[next_screenshot_].frame <= frame;
         ++next_screenshot_) {
      WriteScreenshot(shots[next_screenshot_], picture);
    }
  }
  for (; next_key_ < options_.keys.size() && options_.keys[next_key_].frame <= frame; ++next_key_) {
    for (uint8_t byte : options_.keys[next_key_].bytes) machine_.keyboard().Push(byte);
  }
  // Thrown last, so that with a limit of 100 a screenshot or key of retrace 100 is still handled.
  if (options_.max_frames && frame >= *options_.max_frames) throw pc::MachineStop{kStoppedStatus};
}

// A failed write does not stop the run. The cursor passes the shot all the same, so it counts
// against written, not against complete.
void Recorder::WriteScreenshot(const Screenshot& shot, const pc::Frame& picture) {
  std::string error;
  if (!write_screenshot_(shot, picture, error)) {
    failures_.push_back("cannot write " + shot.file.string() + ": " + error);
  }
}

void Recorder::OnSound(std::span<const uint8_t> bytes) {
  wav_.Append(bytes);
}

void Recorder::OnConsole(uint8_t byte) {
  console_.Write({&byte, 1});
  std::string text;
  pc::AppendCp437(text, byte);
  out_ << text;
  line_open_ = byte != '\n';
  if (byte == '\n') out_.flush();
}

// Both files are tried even when the first fails, so err names each one.
bool Recorder::Start(std::ostream& err) {
  std::string error;
  bool started = true;
  if (options_.wav && !wav_.Open(*options_.wav, kWavRateHz, error)) {
    err << "veldrin: cannot write " << options_.wav->string() << ": " << error << "\n";
    started = false;
  }
  if (options_.console && !console_.Open(*options_.console, error)) {
    err << "veldrin: cannot write " << options_.console->string() << ": " << error << "\n";
    started = false;
  }
  return started;
}

Recorder::Outcome Recorder::Finish(std::ostream& err) {
  // The shell's prompt starts on a line of its own; the console file keeps the exact bytes.
  if (line_open_) out_ << '\n';
  out_.flush();
  std::string error;
  if (!wav_.Close(error))
    failures_.push_back("cannot write " + options_.wav->string() + ": " + error);
  if (!console_.Close(error)) {
    failures_.push_back("cannot write " + options_.console->string() + ": " + error);
  }
  // The screenshots of the end (last in frame order): the screen as the program left it,
  // after its last retrace. Any before them are frames the run did not reach.
  const std::vector<Screenshot>& shots = options_.screenshots;
  size_t end_shots = shots.size();
  // With shots at 10, 50 and kAtEnd and a run ending at retrace 30, next_screenshot_ is 1 and
  // end_shots drops from 3 to 2: the last is captured now, the one at 50 is reported as not
  // reached.
  while (end_shots > next_screenshot_ && shots[end_shots - 1].frame == Screenshot::kAtEnd) {
    --end_shots;
  }
  if (end_shots < shots.size()) {
    const pc::Frame picture = machine_.vga().Capture();
    for (size_t i = end_shots; i < shots.size(); ++i) WriteScreenshot(shots[i], picture);
  }
  for (const std::string& failure : failures_) err << "veldrin: " << failure << "\n";
  for (size_t i = next_screenshot_; i < end_shots; ++i) {
    err << "veldrin: no screenshot " << shots[i].file.string() << ": the run ended at retrace "
        << last_frame_ << ", before retrace " << shots[i].frame << "\n";
  }
  return Outcome{failures_.empty(), next_screenshot_ == end_shots};
}

}  // namespace host
