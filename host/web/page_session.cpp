#include "host/web/page_session.h"

#include <algorithm>

namespace web {

PageSession::PageSession(const program::Description& program, const pc::MachineConfig& config,
                         PageClock::Yield yield)
    : machine_(config),
      entry_(program.entry),
      // The card's bytes go to the page at every yield, not only at the next retrace: a slice
      // ends anywhere in a frame, and what was played up to there is due at the speaker.
      clock_([this, yield = std::move(yield)] {
        machine_.FlushSound();
        yield();
      }) {
  machine_.LoadProgram(program.data_image);
  machine_.SetHost(this);
  machine_.SetPacer(&pacer_);
  screen_ = machine_.vga().Capture();
}

int PageSession::Run() {
  const int status = machine_.Run(entry_);
  machine_.FlushSound();
  // What the program printed after the last retrace (its farewell) is on the screen now.
  screen_ = machine_.vga().Capture();
  return status;
}

bool PageSession::Key(std::string_view code, pc::KeyAction action) {
  const pc::ScanKey key = pc::KeyByCode(code);
  if (key == pc::key::kNone) return false;
  const std::vector<uint8_t> bytes = pc::ScanCodeBytes(key, action);
  taps_.Send(bytes);
  pacer_.Wake();
  return true;
}

void PageSession::OnRetraceEnd(uint64_t frame) {
  frames_ = frame;
  screen_ = machine_.vga().Capture();
}

void PageSession::OnSound(std::span<const uint8_t> bytes) {
  pending_sound_.insert(pending_sound_.end(), bytes.begin(), bytes.end());
  if (pending_sound_.size() > kMaxPendingSound) {
    const size_t excess = pending_sound_.size() - kMaxPendingSound;
    pending_sound_.erase(pending_sound_.begin(), pending_sound_.begin() + excess);
    sound_dropped_ += excess;
  }
  if (recording_.is_open() && recorded_ < kMaxRecording) {
    const size_t taken =
        static_cast<size_t>(std::min<uint64_t>(kMaxRecording - recorded_, bytes.size()));
    recording_.Append(bytes.first(taken));
    recorded_ += taken;
  }
}

std::vector<uint8_t> PageSession::TakeSound() {
  std::vector<uint8_t> taken;
  taken.swap(pending_sound_);
  return taken;
}

bool PageSession::StartRecording(const std::filesystem::path& file, std::string& error) {
  std::string ignored;
  if (recording_.is_open()) recording_.Close(ignored);
  recorded_ = 0;
  return recording_.Open(file, host::kWavRateHz, error);
}

bool PageSession::StopRecording(std::string& error) {
  if (!recording_.is_open()) {
    error = "no recording";
    return false;
  }
  return recording_.Close(error);
}

}  // namespace web
