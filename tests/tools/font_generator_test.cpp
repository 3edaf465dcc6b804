/*
 * Checks the path from a console font file to the fonts compiled into the machine. Most tests
 * assemble small PSF fonts byte by byte, with glyphs that carry their own number, and look at
 * which glyph ends up at each code page 437 position. Others cover the errors for bad or missing
 * files, reading through gzip, and the C++ text written from a font. The last one loads the real
 * console fonts and compares them with the built-in ones.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fonts.h"
#include "tools/fontgen/font_source.h"
#include "tools/fontgen/psf_font.h"

namespace {

using fontgen::Cp437FontFromPsf;

// Font bytes written here: every row of glyph g is g, so a picked glyph names itself.
void Glyphs(std::vector<uint8_t>& bytes, int count, int height) {
  // Appends count * height bytes, one byte per row of eight pixels. The number is stored in a
  // byte, so glyphs stay distinct only up to a count of 256.
  for (int g = 0; g < count; ++g) bytes.insert(bytes.end(), height, static_cast<uint8_t>(g));
}
void Le32(std::vector<uint8_t>& b, uint32_t v) {
  // Low byte first: 0x864AB572 goes in as 72 B5 4A 86, the order in which a PSF2 file starts.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> 8 * i));
}
void Le16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
// Reads only the top row, which is enough because all rows of a test glyph are equal. A wrong
// stride or a lost last row needs the separate checks on font.rows.
uint8_t GlyphOf(const fontgen::Cp437Font& font, uint8_t b) {
  return font.rows[b * font.height];
}

TEST(PsfFontTest, Psf2GlyphsFollowTheUnicodeTableWithAFallback) {
  std::vector<uint8_t> b;
  // The header fields are the magic, version, header size 32, flags 1 for a Unicode table, 4
  // glyphs, 16 bytes per glyph, height 16 and width 8.
  for (uint32_t v : {0x864AB572u, 0u, 32u, 1u, 4u, 16u, 16u, 8u}) Le32(b, v);
  Glyphs(b, 4, 16);
  // glyph 0: '?'; glyph 1: 'A' and U+0391; glyph 2: U+2591 then a sequence; glyph 3: U+FFFD.
  const std::vector<uint8_t> table = {'?',  0xFF, 'A',  0xCE, 0x91, 0xFF, 0xE2, 0x96, 0x91,
                                      0xFE, 'B',  0xCC, 0x81, 0xFF, 0xEF, 0xBF, 0xBD, 0xFF};
  // FFh ends a glyph's entry and FEh opens a sequence of combining characters. 'B' followed by
  // U+0301 is therefore no entry for a plain 'B'.
  b.insert(b.end(), table.begin(), table.end());
  const fontgen::Cp437Font font = Cp437FontFromPsf(b, 16);
  ASSERT_EQ(font.rows.size(), 256u * 16);
  EXPECT_EQ(GlyphOf(font, 'A'), 1);
  EXPECT_EQ(font.rows[0xB0 * 16 + 15], 2);  // light shade, its last row too
  EXPECT_EQ(GlyphOf(font, 'B'), 3);         // only in a sequence: the replacement glyph
  EXPECT_EQ(GlyphOf(font, '?'), 0);
}

TEST(PsfFontTest, Psf1GlyphsFollowTheUnicodeTableWithAFallback) {
  for (int height : {8, 16}) {
    // Mode 02h announces a Unicode table and leaves the font at 256 glyphs; the last byte is the
    // glyph height.
    std::vector<uint8_t> b = {0x36, 0x04, 0x02, static_cast<uint8_t>(height)};
    Glyphs(b, 256, height);
    for (int g = 0; g < 256; ++g) {
      if (g == 1) Le16(b, 0x263A);  // white smiling face
      if (g == 2) Le16(b, '?');
      if (g == 3) Le16(b, 0x00C7);  // C cedilla
      // Each glyph needs its terminator, even one with no character, or the later entries would
      // shift to the wrong glyphs.
      Le16(b, 0xFFFF);
    }
    const fontgen::Cp437Font font = Cp437FontFromPsf(b, height);
    ASSERT_EQ(font.rows.size(), 256u * height);
    EXPECT_EQ(GlyphOf(font, 0x01), 1) << height;
    EXPECT_EQ(font.rows[0x80 * height + height - 1], 3) << height;
    EXPECT_EQ(GlyphOf(font, 'x'), 2) << height;  // no U+FFFD in this font: '?'
  }
}

TEST(PsfFontTest, BadFontBytesAreAClearError) {
  // When nothing is thrown the result is "no error", which contains none of the expected phrases,
  // so a font wrongly accepted fails its case.
  const auto message = [](const std::vector<uint8_t>& bytes, int height) {
    try {
      Cp437FontFromPsf(bytes, height);
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  // Mode 0 means no Unicode table. The glyphs are complete, so the missing table is the only thing
  // left to complain about.
  std::vector<uint8_t> no_table = {0x36, 0x04, 0x00, 16};
  Glyphs(no_table, 256, 16);
  std::vector<uint8_t> psf2_short;
  // The header promises 400 glyphs of 8 bytes, 3,200 in all, and nothing follows it.
  for (uint32_t v : {0x864AB572u, 0u, 32u, 1u, 400u, 8u, 8u, 8u}) Le32(psf2_short, v);
  // The first two cases hold a header and no glyphs, yet expect the size message, so the height
  // has to be checked before the length of the data.
  const struct {
    std::vector<uint8_t> bytes;
    int height;
    const char* says;
  } cases[] = {
      {{0x36, 0x04, 0x02, 8}, 16, "8x16"},  // 8-line glyphs where 16 are wanted
      {{0x36, 0x04, 0x02, 16}, 8, "8x8"},
      {no_table, 16, "Unicode"},
      {{0x36, 0x04, 0x02, 16, 0, 0}, 16, "short"},  // glyphs cut short
      {psf2_short, 8, "short"},
      {{'P', 'K', 3, 4}, 16, "not a PSF"},
      {{}, 16, "not a PSF"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(message(c.bytes, c.height).find(c.says), std::string::npos)
        << c.says << ": " << message(c.bytes, c.height);
  }
}

TEST(PsfFontTest, FontFileIsReadThroughGzipAndItsErrorsNameIt) {
  // The process id keeps test processes running at the same time from sharing the file.
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("veldrin-font-" + std::to_string(::getpid()) + ".psf.gz");
  const auto message = [&path] {
    try {
      fontgen::LoadCp437Font(path, 8);
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  // A file left behind by an earlier run would hide the error for a missing one, which must name
  // both the path and the package to install.
  std::filesystem::remove(path);
  EXPECT_NE(message().find(path.string()), std::string::npos);
  EXPECT_NE(message().find("console-setup-linux"), std::string::npos);

  std::vector<uint8_t> b = {0x36, 0x04, 0x02, 8};
  Glyphs(b, 256, 8);
  // Only 'A' has a glyph here, with neither '?' nor U+FFFD to fall back on, and the load is still
  // expected to succeed.
  for (int g = 0; g < 256; ++g) {
    if (g == 5) Le16(b, 'A');
    Le16(b, 0xFFFF);
  }
  gzFile file = gzopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  gzwrite(file, b.data(), static_cast<unsigned>(b.size()));
  // Closing writes out what zlib still holds, so it must come before the load.
  gzclose(file);
  EXPECT_EQ(GlyphOf(fontgen::LoadCp437Font(path, 8), 'A'), 5);
  std::filesystem::remove(path);
}

TEST(FontSourceTest, WritesEachGlyphAsARowOfBytes) {
  // 256 glyphs of 2 rows make 512 zero bytes. Only 41h is then filled in, which is why FFh is
  // expected as two zeros.
  fontgen::Cp437Font font{2, std::vector<uint8_t>(512)};
  font.rows[0x41 * 2] = 0x18;
  font.rows[0x41 * 2 + 1] = 0xFF;
  std::ostringstream out;
  fontgen::WriteFontSource(out, {{"kSmallFont", "small.psf", font}});
  const std::string text = out.str();
  EXPECT_NE(text.find("#include \"platform/fonts.h\""), std::string::npos);
  EXPECT_NE(text.find("const Font<2> kSmallFont = {{{"), std::string::npos);
  EXPECT_NE(text.find("{{0x18, 0xFF}},  // 41h\n"), std::string::npos);
  EXPECT_NE(text.find("{{0x00, 0x00}},  // FFh\n"), std::string::npos);
  EXPECT_NE(text.find("small.psf"), std::string::npos);
}

// The fonts compiled into the machine are the console fonts' glyphs, byte for byte.
TEST(FontSourceTest, BuiltInFontsAreTheConsoleFonts) {
  const fontgen::Cp437Font text = fontgen::LoadCp437Font(VELDRIN_TEXT_FONT, 16);
  const fontgen::Cp437Font graphics = fontgen::LoadCp437Font(VELDRIN_GRAPHICS_FONT, 8);
  for (int b = 0; b < 256; ++b) {
    // The assertion stops at the first differing row and prints its character code, instead of
    // reporting thousands of rows when the wrong font was built in.
    for (int y = 0; y < 16; ++y) ASSERT_EQ(pc::kTextFont.glyphs[b][y], text.rows[b * 16 + y]) << b;
    for (int y = 0; y < 8; ++y) {
      ASSERT_EQ(pc::kGraphicsFont.glyphs[b][y], graphics.rows[b * 8 + y]) << b;
    }
  }
}

}  // namespace
