// What the player's loader makes of a module file, judged from the file's bytes by the reads
// LoadSong makes (module_layout.h): whether it refuses the song, and where one of its reads
// first runs past the end of the file (LoadSong goes on without the rest: a pattern's last
// rows stay empty, a sample's missing bytes are what SampleMemory held). The words are the
// ones the render tool prints and the hosts' explanations quote. What the loader cannot know
// from the file (a pattern block DOS refuses) is not judged here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct SongCheck {
  // Why LoadSong refuses it ("it enables no channel").
  std::optional<std::string> refusal;
  // The part the first read that the file could not fill was for ("instrument 2's sample runs
  // past the end of the file"), among the reads made before any refusal.
  std::optional<std::string> cut_short;
};

SongCheck CheckSong(std::span<const uint8_t> file);
