// The title logo: letters of text art, scaled up, with chrome shading (dark on the rows that
// text is printed over), a bevel, an outline and
// a drop shadow. Its art file has "scale SX SY", "gap N" (columns between letters), "rows N"
// and per letter a line "letter NAME" followed by that many lines of art ('X' set, '.' not).
#pragma once

#include <filesystem>
#include <vector>

#include "tools/databuilder/picture.h"
#include "tools/databuilder/settings.h"

namespace databuilder {

// The logo's mask, scaled: [y][x], true where a letter is.
std::vector<std::vector<bool>> ReadLogoMask(const std::filesystem::path& source);

// Draws the logo centred in the title rectangle of the settings, on colour 255.
void DrawLogo(Picture& picture, const std::vector<std::vector<bool>>& mask,
              const Settings& settings);

}  // namespace databuilder
