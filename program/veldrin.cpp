#include "program/veldrin.h"

#include "intro/intro_data.h"
#include "intro/main_flow.h"
#include "player/song_check.h"
#include "startup/data_segment.h"
#include "startup/program_entry.h"

namespace program {

namespace {

constexpr uint64_t kKiB = 1024, kMiB = 1024 * kKiB;

#if !defined(__EMSCRIPTEN__)
// What the player's loader makes of a song: one it refuses (the intro then shows its error
// for the menu song), or one whose reads run past the file's end (it plays on).
std::optional<pc::FileVerdict> SongVerdict(std::span<const uint8_t> bytes) {
  const SongCheck check = CheckSong(bytes);
  if (check.refusal) return pc::FileVerdict{true, *check.refusal};
  if (check.cut_short) return pc::FileVerdict{false, *check.cut_short};
  return std::nullopt;
}
#else
// The page's data files are the ones it was built with, whose song the player takes as it is:
// the page judges none, and carries none of the judgement's code.
constexpr std::nullptr_t SongVerdict = nullptr;
#endif

Description Make() {
  namespace key = pc::key;
  Description d;
  d.title = "VeldriN";
  d.data_image = DataSegmentImage();
  d.entry = [] { ProgramEntry(IntroMain); };
  // The name the intro opens, from its own initial data.
  d.settings_file = IntroData{}.configFile;
  // Sound on, port byte, IRQ line, DMA channel (ShutDown writes them in place).
  d.settings_bytes = 4;
  // The menus read Up, Down, Enter and Esc; any key ends the show.
  d.keys = {key::kUp,    key::kDown,        key::kLeft, key::kRight,
            key::kEnter, key::kKeypadEnter, key::kEsc,  key::kSpace};
  for (pc::ScanKey letter :
       {key::kA, key::kB, key::kC, key::kD, key::kE, key::kF, key::kG, key::kH, key::kI,
        key::kJ, key::kK, key::kL, key::kM, key::kN, key::kO, key::kP, key::kQ, key::kR,
        key::kS, key::kT, key::kU, key::kV, key::kW, key::kX, key::kY, key::kZ}) {
    d.keys.push_back(letter);
  }
  // The set-up screen steps the port byte from 00h to 50h by 10h (the card's base is 200h plus
  // it), the IRQ through 2, 3, 5, 7 and the DMA channel between 1 and 3.
  d.setup_card = {{0x200, 0x210, 0x220, 0x230, 0x240, 0x250}, {2, 3, 5, 7}, {1, 3}};
  d.file_kinds = {
      // A PCX starts with its manufacturer byte, 0Ah; an S3M has "SCRM" at byte 44.
      {{"PCX"}, "picture", 1 * kMiB, {0x0A}, 0},
      {{"S3M"}, "module", 4 * kMiB, {'S', 'C', 'R', 'M'}, 44, SongVerdict},
      {{"TXT", "CFG"}, "text or settings file", 256 * kKiB},
  };
  d.exit_statuses = {{36, "after the card's fatal failure"}};
  // The player asks for 44,000 Hz before each block (kNominalRate): a time constant of
  // 256 - 1,000,000 / 44,000 = 234, a byte every 22 us.
  d.sound_rate_hz = 45455;
  return d;
}

}  // namespace

const Description& Veldrin() {
  static const Description description = Make();
  return description;
}

}  // namespace program
