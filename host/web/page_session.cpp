#include "host/web/page_session.h"

#include <algorithm>
#include <string>

namespace web {

PageSession::PageSession(const program::Description& program, const pc::MachineConfig& config,
                         PageClock::Yield yield)
    : machine_(config),
      entry_(program.entry),
      sound_rate_hz_(program.sound_rate_hz),
      setup_card_(program.setup_card),
      // The card's bytes go to the page at every yield, not only at the next retrace: a slice
      // ends anywhere in a frame, and what was played up to there is due at the speaker.
      clock_([this, yield = std::move(yield)] {
        machine_.FlushSound();
        yield();
      }) {
  machine_.LoadProgram(program.data_image);
  input_.Record();
  machine_.SetHost(this);
  machine_.SetPacer(&pacer_);
  screen_ = machine_.vga().Capture();
  presenter_.Add(screen_);
}

int PageSession::Run() {
  const int status = machine_.Run(entry_);
  machine_.FlushSound();
  // What the program printed after the last retrace (its farewell) is on the screen now.
  screen_ = machine_.vga().Capture();
  presenter_.Add(screen_);
  return status;
}

bool PageSession::Key(std::string_view code, pc::KeyAction action) {
  const pc::ScanKey key = pc::KeyByCode(code);
  if (key == pc::key::kNone) return false;
  input_.Send(pc::ScanCodeBytes(key, action));
  return true;
}

std::string PageSession::Replay() const {
  return input_.recording()->Script(
      "# The keys of a session in VeldriN's page, each at the start of the retrace at which it\n"
      "# reached the machine. The page's deterministic mode replays it (runDeterministic's keys,\n"
      "# or ?deterministic&keys= with it URL-encoded, and the session's sb= and mem=), as\n"
      "# veldrin --headless --keys @FILE does, from the settings as the session found them (the\n"
      "# built ones until the set-up saves others).\n");
}

void PageSession::OnRetraceEnd(uint64_t frame) {
  frames_ = frame;
  if (machine_.vga().Shows(screen_)) {
    screen_.number = frame;
    return;
  }
  screen_ = machine_.vga().Capture();
  presenter_.Add(screen_);
}

namespace {

// Bytes at rate_hz in a time of span_ns, and the time of count bytes at rate_hz.
uint64_t BytesIn(int64_t span_ns, uint32_t rate_hz) {
  return static_cast<uint64_t>(span_ns) * rate_hz / 1'000'000'000;
}
int64_t TimeOf(uint64_t count, uint32_t rate_hz) {
  return static_cast<int64_t>(count * 1'000'000'000 / rate_hz);
}

}  // namespace

void PageSession::OnSound(std::span<const uint8_t> bytes, uint32_t rate_hz) {
  if (pending_sound_.empty() || pending_sound_.back().rate_hz != rate_hz)
    pending_sound_.push_back({{}, rate_hz});
  std::vector<uint8_t>& newest = pending_sound_.back().bytes;
  newest.insert(newest.end(), bytes.begin(), bytes.end());
  pending_bytes_ += bytes.size();
  for (const uint64_t most = BytesIn(kMaxPendingSoundNs, rate_hz); pending_bytes_ > most;) {
    std::vector<uint8_t>& oldest = pending_sound_.front().bytes;
    const size_t drop =
        static_cast<size_t>(std::min<uint64_t>(pending_bytes_ - most, oldest.size()));
    oldest.erase(oldest.begin(), oldest.begin() + static_cast<std::ptrdiff_t>(drop));
    if (oldest.empty()) pending_sound_.pop_front();
    pending_bytes_ -= drop;
    sound_dropped_ += drop;
  }
  if (recording_.is_open() && recorded_ns_ < kMaxRecordingNs) {
    const size_t taken = static_cast<size_t>(
        std::min({uint64_t{bytes.size()}, BytesIn(kMaxRecordingNs - recorded_ns_, rate_hz),
                  kMaxRecordingBytes - recorded_bytes_}));
    recording_.Append(bytes.first(taken), rate_hz);
    recorded_bytes_ += taken;
    recorded_ns_ += TimeOf(taken, rate_hz);
    // What no whole byte fits in any more is the end.
    if (taken < bytes.size()) recorded_ns_ = kMaxRecordingNs;
  }
}

void PageSession::OnObservation(const pc::Observation&) {
  explanations_ = host::Explain(machine_.observations().all(), machine_.config(), setup_card_);
  ++explanations_made_;
}

SoundBlock PageSession::TakeSound() {
  if (pending_sound_.empty()) return {};
  SoundBlock taken = std::move(pending_sound_.front());
  pending_sound_.pop_front();
  pending_bytes_ -= taken.bytes.size();
  return taken;
}

bool PageSession::StartRecording(const std::filesystem::path& file, std::string& error) {
  std::string ignored;
  if (recording_.is_open()) recording_.Close(ignored);
  recorded_ns_ = 0;
  recorded_bytes_ = 0;
  return recording_.Open(file, sound_rate_hz_, error);
}

bool PageSession::StopRecording(std::string& error) {
  if (!recording_.is_open()) {
    error = "no recording";
    return false;
  }
  return recording_.Close(error);
}

}  // namespace web
