// One real-time run of the program in the page: the machine paced by the page's clock
// (RealTimePolicy), its screen taken where the monitor starts to scan it out, its sound handed to
// the page's audio after each slice, the page's keys pressed into its keyboard.
//
// Run() returns only when the program ends or Stop() is called; between the slices (each a
// yield of the clock) the page calls the other members, while the machine's call stack is
// suspended, never while it runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/key_taps.h"
#include "host/real_time_policy.h"
#include "host/wav_writer.h"
#include "host/web/page_clock.h"
#include "platform/keyboard_controller.h"
#include "platform/machine.h"
#include "platform/scan_codes.h"
#include "platform/vga.h"
#include "program/description.h"

namespace web {

class PageSession : public pc::MachineHost {
 public:
  // Sound that waits for the page's audio beyond this (a page that takes none) is dropped,
  // oldest first: one second of the card.
  static constexpr size_t kMaxPendingSound = 45'455;
  // A recording keeps no more than this: 30 minutes of the card, about 82 MB of the page's
  // memory, where its file lies.
  static constexpr uint64_t kMaxRecording = uint64_t{45'455} * 60 * 30;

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
  // The screen as the monitor shows it now (before Run: the machine's first text screen).
  const pc::Frame& screen() const { return screen_; }
  // The card's bytes played since the last call, in order.
  std::vector<uint8_t> TakeSound();
  // Writes every byte the card plays from now on, up to kMaxRecording, into a WAV file; false
  // with a reason in error.
  bool StartRecording(const std::filesystem::path& file, std::string& error);
  // Ends the recording, its file complete; false with a reason in error.
  bool StopRecording(std::string& error);
  bool recording() const { return recording_.is_open(); }
  uint64_t frames() const { return frames_; }
  uint64_t sound_dropped() const { return sound_dropped_; }

  void OnRetrace(uint64_t frame) override { taps_.OnRetrace(frame); }
  void OnRetraceEnd(uint64_t frame) override;
  void OnSound(std::span<const uint8_t> bytes) override;

 private:
  pc::Machine machine_;
  std::function<void()> entry_;
  PageClock clock_;
  host::RealTimePolicy pacer_{machine_, clock_};
  // Between the page's key events and the keyboard: quick taps (a touch, a key sent by a tool)
  // are held so that the intro sees them.
  host::KeyTaps taps_{[this](std::span<const uint8_t> bytes) {
    for (uint8_t byte : bytes) machine_.keyboard().Push(byte);
  }};
  pc::Frame screen_;
  uint64_t frames_ = 0;
  std::vector<uint8_t> pending_sound_;
  uint64_t sound_dropped_ = 0;
  host::WavFile recording_;
  uint64_t recorded_ = 0;
};

}  // namespace web
