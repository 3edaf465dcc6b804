// What the intro's player makes of a module file, read from the file itself before it is
// played: what makes the player refuse it (errors: the intro shows its error for the song and
// plays none), what it plays on through although the file is wrong (warnings: a part that runs
// past the end of the file, a header without "SCRM"), and what it plays otherwise than a
// tracker would (notes). The errors and the cut-short warning are the loader's own judgement
// (player/song_check.h), which the intro's explanations quote too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace render {

struct ModuleCheck {
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  std::vector<std::string> notes;
};

ModuleCheck CheckModule(const std::vector<uint8_t>& module);

}  // namespace render
