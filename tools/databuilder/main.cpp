// databuilder ASSETS_DIR OUT_DIR: makes the intro's six data files from their text sources.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>

#include "tools/databuilder/config_file.h"
#include "tools/databuilder/note_table.h"
#include "tools/databuilder/pictures.h"
#include "tools/databuilder/script.h"
#include "tools/databuilder/song.h"
#include "tools/databuilder/source_text.h"

namespace {

// Replaces the file if it exists. A failed open leaves the stream in a failed state in which the
// write does nothing, so the check at the end reports that case too.
void Save(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error(path.string() + ": cannot be written");
}

}  // namespace

// Returns 0 on success, 1 when a build step or a save throws, and 2 for a wrong argument count.
// Files are saved one at a time as they are built, so those written before an error stay in
// OUT_DIR.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: databuilder ASSETS_DIR OUT_DIR\n";
    return 2;
  }
  const std::filesystem::path assets = argv[1], out = argv[2];
  try {
    using namespace databuilder;
    // Also makes missing parent directories, and accepts a directory that already exists.
    std::filesystem::create_directories(out);
    Save(out / "VELDRIN.CFG", BuildConfig(assets / "config.txt"));
    Save(out / "NOTTABLE.SB", NoteTableFile());

    // Kept in a variable because the summary at the end needs its counts and timing.
    const Song song = BuildSong(assets / "music");
    Save(out / "veldrin.s3m", s3m::Write(song.module));

    Save(out / "SMENU.PCX", WritePcx(BuildMenuPicture(assets / "gfx")));
    Save(out / "SPRITES.PCX", WritePcx(BuildSpriteSheet(assets / "gfx")));

    ScriptRun run;
    Save(out / "veldrin.txt", BuildScript(assets / "script" / "veldrin.txt", run));

    std::printf("databuilder: song %zu patterns, %zu orders, %zu instruments, %.1f s to its loop\n",
                song.module.patterns.size(), song.module.orders.size(),
                song.module.instruments.size(), song.timing.seconds_to_loop);
    std::printf("databuilder: script %d characters, %.1f s at the show's pace\n", run.typed,
                run.seconds());
  } catch (const std::exception& error) {
    std::cerr << "databuilder: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
