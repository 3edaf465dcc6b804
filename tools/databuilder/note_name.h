// Note names as the sources write them: "C-4", "F#2"; C-4 is the player's note index 35.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace databuilder {

// Semitones above C-4 (negative below), or nothing when the text is not a note name.
std::optional<int> SemitonesFromMiddleC(const std::string& name);
// The player's note index 12 x (octave - 1) + (semitone - 1), or -1 when the text is not a
// note name or names a note outside the note table (0 to 107).
int NoteIndex(const std::string& name);
// The file's note byte: octave in the high nibble, semitone (C = 0) in the low one.
uint8_t NoteByte(int index);

}  // namespace databuilder
