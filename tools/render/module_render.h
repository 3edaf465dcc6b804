// A module played by the intro's own player on a virtual PC of its own, without the card:
// InitPlayer with the given note table, LoadSong, then MixStep byte after byte from the start
// state of playback, the bytes the card would play after its first silent transfer.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

class ProgramMachine;

namespace render {

// The card's rate under the intro's time constant: 1,000,000 / 22 bytes a second.
inline constexpr double kRateHz = 1'000'000.0 / 22.0;
// That rate to the nearest hertz, as a WAV file's header names it.
inline constexpr uint32_t kWavRateHz = 45455;
inline constexpr size_t kNoteTableBytes = 216;

struct RenderError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ModuleRenderer {
 public:
  // Throws RenderError when the player refuses the note table or the module.
  ModuleRenderer(const std::vector<uint8_t>& module, const std::vector<uint8_t>& note_table);
  ~ModuleRenderer();

  // Fills out with the next output bytes; with stop_at_loop, stops after the last byte before
  // the song comes back to an order entry it played (a jump back, or the wrap at the order
  // list's end). Returns the count of bytes made.
  size_t Render(std::span<uint8_t> out, bool stop_at_loop);
  bool Looped() const { return looped_; }

 private:
  std::unique_ptr<ProgramMachine> program_;
  std::vector<bool> played_orders_;
  uint8_t last_row_;
  bool looped_ = false;
};

}  // namespace render
