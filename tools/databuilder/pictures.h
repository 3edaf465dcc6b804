// SMENU.PCX and SPRITES.PCX, drawn from assets/gfx: palette.txt (both pictures' colours),
// menu.txt (the backdrop's settings), logo.txt (the title's letters) and font.txt (the glyphs).
#pragma once

#include <filesystem>

#include "tools/databuilder/picture.h"

namespace databuilder {

Picture BuildMenuPicture(const std::filesystem::path& gfx_dir);
Picture BuildSpriteSheet(const std::filesystem::path& gfx_dir);

}  // namespace databuilder
