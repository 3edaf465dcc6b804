// A module played by the intro's own player on a virtual PC of its own, without the card:
// InitPlayer with the given note table, LoadSong, then MixStep byte after byte from the start
// state of playback, the bytes the card would play after its first silent transfer.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

class ProgramMachine;

namespace render {

// The card's rate under the intro's time constant: 1,000,000 / 22 bytes a second.
inline constexpr double kRateHz = 1'000'000.0 / 22.0;
inline constexpr size_t kNoteTableBytes = 216;

struct RenderError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ModuleRenderer {
 public:
  // Throws RenderError when the player refuses the note table or the module.
  ModuleRenderer(const std::vector<uint8_t>& module, const std::vector<uint8_t>& note_table);
  ~ModuleRenderer();

  // The next output byte.
  uint8_t Next();
  // True once the song has come back to an order entry it played before (a jump back, or the
  // wrap at the order list's end): the byte Next gave last was the last one before it.
  bool Looped() const { return looped_; }

 private:
  std::unique_ptr<ProgramMachine> program_;
  std::vector<bool> played_orders_;
  uint8_t last_row_;
  bool looped_ = false;
};

}  // namespace render
