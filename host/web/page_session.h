// One real-time run of the program in the page: the machine paced by the page's clock
// (RealTimePolicy), its screen taken where the monitor starts to scan it out, its sound handed
// to the page's audio after each slice, the page's keys pressed into its keyboard, and what the
// machine sees go wrong explained as it happens.
//
// Run() returns only when the program ends or Stop() is called; between the slices (each a
// yield of the clock) the page calls the other members, while the machine's call stack is
// suspended, never while it runs.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/explanations.h"
#include "host/key_input.h"
#include "host/presenter.h"
#include "host/real_time_policy.h"
#include "host/wav_writer.h"
#include "host/web/page_clock.h"
#include "platform/keyboard_controller.h"
#include "platform/machine.h"
#include "platform/scan_codes.h"
#include "platform/vga.h"
#include "program/description.h"

namespace web {

// Bytes the card played at one rate.
struct SoundBlock {
  std::vector<uint8_t> bytes;
  uint32_t rate_hz = 0;
};

class PageSession : public pc::MachineHost {
 public:
  // Sound that waits for the page's audio beyond one second at the card's latest rate (a page
  // that takes none) is dropped, oldest first.
  static constexpr int64_t kMaxPendingSoundNs = 1'000'000'000;
  // A recording keeps no more than 30 minutes of sound (about 82 MB at the intro's rate), and
  // never more than kMaxRecordingBytes of the page's memory, where its file lies.
  static constexpr int64_t kMaxRecordingNs = int64_t{30} * 60 * 1'000'000'000;
  static constexpr uint64_t kMaxRecordingBytes = uint64_t{80} << 20;

  // Builds the machine and loads the program; throws what the machine throws when it cannot.
  PageSession(const program::Description& program, const pc::MachineConfig& config,
              PageClock::Yield yield);

  // Runs the program; returns its exit status, or the status given to Stop. The screen then
  // shows what the program left on it.
  int Run();
  const std::optional<std::string>& fault() const { return machine_.fault(); }

  // The page's side, between slices.
  void SetClock(int64_t page_ns) { clock_.Set(page_ns); }
  void Stop(int status) { pacer_.Stop(status); }
  // The key at the position named code (a browser's KeyboardEvent.code), through the tap rule
  // of host::KeyTaps; false when the keyboard has no such key.
  bool Key(std::string_view code, pc::KeyAction action);
  // Every key byte so far with the retrace it reached the machine at, as the key script that the
  // page's deterministic mode replays (host/key_recording.h).
  std::string Replay() const;
  // The screen as the monitor shows it now (before Run: the machine's first text screen).
  const pc::Frame& screen() const { return screen_; }
  // The picture to show at the end of the latest retrace: the retraces the eye took in mixed
  // (host/presenter.h), or raw.
  const host::ShownPicture& Present() {
    return presenter_.Present(static_cast<int64_t>(frames_ + 1) * pc::Vga::kFrameNs);
  }
  host::Presenter& presenter() { return presenter_; }
  // The oldest of the card's bytes played since the last call, as far as they have one rate;
  // no bytes when none wait. The page takes blocks until it gets none.
  SoundBlock TakeSound();
  // Writes every byte the card plays from now on, up to kMaxRecordingNs, into a WAV file at the
  // card's rate; false with a reason in error.
  bool StartRecording(const std::filesystem::path& file, std::string& error);
  // Ends the recording, its file complete; false with a reason in error.
  bool StopRecording(std::string& error);
  bool recording() const { return recording_.is_open(); }
  uint64_t frames() const { return frames_; }
  uint64_t sound_dropped() const { return sound_dropped_; }
  // What the machine has seen go wrong so far, explained. A new observation may change the
  // remedy of one before it (an IRQ line, then the DMA channel, of the same card): each one
  // makes the records anew and counts explanations_made.
  const std::vector<host::Explanation>& explanations() const { return explanations_; }
  uint64_t explanations_made() const { return explanations_made_; }

  void OnRetrace(uint64_t frame) override { input_.OnRetrace(frame); }
  void OnRetraceEnd(uint64_t frame) override;
  void OnSound(std::span<const uint8_t> bytes, uint32_t rate_hz) override;
  void OnObservation(const pc::Observation& observation) override;

 private:
  pc::Machine machine_;
  std::function<void()> entry_;
  uint32_t sound_rate_hz_;  // what a recording names until the card plays
  program::CardChoices setup_card_;
  PageClock clock_;
  host::RealTimePolicy pacer_{machine_, clock_};
  // Always recorded, so that the replay can be asked for at any moment; quick taps (a touch, a
  // key sent by a tool) are held so that the intro sees them.
  host::KeyInput input_{machine_, pacer_};
  pc::Frame screen_;
  host::Presenter presenter_;  // given each new screen
  uint64_t frames_ = 0;
  std::deque<SoundBlock> pending_sound_;  // a block for each rate, in order
  uint64_t pending_bytes_ = 0;
  uint64_t sound_dropped_ = 0;
  host::WavFile recording_;
  int64_t recorded_ns_ = 0;
  uint64_t recorded_bytes_ = 0;
  std::vector<host::Explanation> explanations_;
  uint64_t explanations_made_ = 0;
};

}  // namespace web
