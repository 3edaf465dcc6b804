/*
 * Converts note names to semitones and player indices, and indices to note bytes. NoteIndex relies
 * on SemitonesFromMiddleC for the parsing and only shifts and checks its result.
 */
#include "tools/databuilder/note_name.h"

#include <optional>
#include <string_view>

#include "tools/databuilder/note_table.h"

namespace databuilder {

std::optional<int> SemitonesFromMiddleC(const std::string& name) {
  static constexpr std::string_view kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                                  "F#", "G-", "G#", "A-", "A#", "B-"};
  if (name.size() != 3 || name[2] < '0' || name[2] > '9') return std::nullopt;
  // "A-3" gives 12 * (3 - 4) + 9 = -3.
  for (int semitone = 0; semitone < 12; ++semitone)
    if (name.compare(0, 2, kNames[semitone]) == 0) return 12 * (name[2] - '4') + semitone;
  return std::nullopt;
}

int NoteIndex(const std::string& name) {
  const auto semitones = SemitonesFromMiddleC(name);
  if (!semitones) return -1;
  // "C#1" is -35 semitones and gives index 0; "C-1" would give -1 and is refused.
  const int index = kMiddleCIndex + *semitones;
  return index >= 0 && index < kNoteCount ? index : -1;
}

uint8_t NoteByte(int index) {
  // Index 35 gives 48, which is octave 4, semitone 0, and so byte 40h.
  const int from_c0 = index + 13;  // C-0 would be index -13
  return static_cast<uint8_t>((from_c0 / 12) << 4 | from_c0 % 12);
}

}  // namespace databuilder
