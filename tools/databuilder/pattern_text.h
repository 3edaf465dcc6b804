// Patterns from their text sources.
//
// A pattern file holds one or more lines per channel, "chN" and then one word per row:
//   .          an empty row          .3         three empty rows
//   A-3/09     note and instrument   A-3/09/v40 with a volume (00-64, decimal)
//   J37        a command and its info in hex, alone or after a note: A-3/16/J37
//   v00        a volume alone        ( ... )*4  the rows inside, four times
//   @name      a phrase from the phrase file, which holds lines "name words..."
// A channel's lines follow one another; a channel given at all has exactly 64 rows.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/s3m/s3m_writer.h"

namespace databuilder {

inline constexpr int kSongChannels = 8;

struct PatternSource {
  s3m::Pattern pattern;
  std::string file;
  std::array<std::array<int, kSongChannels>, 64> line{};  // source line of each cell, 0 = empty
};

using Phrases = std::map<std::string, std::vector<std::string>>;

Phrases ReadPhrases(const std::filesystem::path& source);
PatternSource ReadPattern(const std::filesystem::path& source, const Phrases& phrases);

}  // namespace databuilder
