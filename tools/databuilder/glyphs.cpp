#include "tools/databuilder/glyphs.h"

#include <map>
#include <string>

#include "tools/databuilder/picture.h"
#include "tools/databuilder/source_text.h"

namespace databuilder {

Font ReadFont(const std::filesystem::path& source) {
  // Art lines may hold any character, so the file is read raw; '#' starts a comment only at
  // the start of a line.
  std::array<uint8_t, 8> shade{};
  bool have_shade = false;
  int shadow = -1;
  std::map<char, uint8_t> colours;
  Font font{};
  int glyphs = 0;
  const auto lines = ReadRawLines(source);
  for (size_t i = 0; i < lines.size(); ++i) {
    const SourceLine& line = lines[i];
    const auto words = SplitWords(line.text);
    if (words.empty() || words[0][0] == '#') continue;
    if (words[0] == "shade" && words.size() == 9) {
      for (int r = 0; r < 8; ++r)
        shade[r] = static_cast<uint8_t>(ParseInt(line, words[r + 1], 0, 254));
      have_shade = true;
    } else if (words[0] == "shadow" && words.size() == 2) {
      shadow = ParseInt(line, words[1], 0, 254);
    } else if (words[0] == "colour" && words.size() == 3 && words[1].size() == 1) {
      colours[words[1][0]] = static_cast<uint8_t>(ParseInt(line, words[2], 0, 254));
    } else if (words[0] == "glyph" && words.size() >= 2) {
      if (!have_shade || shadow < 0) throw SourceError(line, "shade and shadow come first");
      if (ParseInt(line, words[1], 0, 63) != glyphs)
        throw SourceError(line, "glyph " + std::to_string(glyphs) + " expected here");
      if (i + 8 >= lines.size()) throw SourceError(line, "a glyph has eight rows of art");
      Glyph& g = font[glyphs++];
      std::array<std::array<bool, 8>, 8> body{}, unshaded{};
      for (int r = 0; r < 8; ++r) {
        const SourceLine& art = lines[++i];
        if (art.text.size() != 8) throw SourceError(art, "a glyph row has eight characters");
        for (int c = 0; c < 8; ++c) {
          const char ch = art.text[c];
          g[r][c] = kClear;
          unshaded[r][c] = ch == ',';
          if (ch == '.' || ch == ',') continue;
          body[r][c] = true;
          if (ch == 'X') {
            g[r][c] = shade[r];
          } else if (colours.count(ch)) {
            g[r][c] = colours[ch];
          } else {
            throw SourceError(art, std::string("'") + ch + "' has no colour");
          }
        }
      }
      for (int r = 1; r < 8; ++r)
        for (int c = 1; c < 8; ++c)
          if (!body[r][c] && !unshaded[r][c] && body[r - 1][c - 1])
            g[r][c] = static_cast<uint8_t>(shadow);
    } else {
      throw SourceError(line, "expected shade, shadow, colour or glyph");
    }
  }
  if (glyphs != 64)
    throw SourceError(source.string(), "64 glyphs, found " + std::to_string(glyphs));
  return font;
}

}  // namespace databuilder
