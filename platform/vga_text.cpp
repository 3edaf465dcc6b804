#include "platform/vga_text.h"

#include <zlib.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/vga_palettes.h"

namespace pc {

namespace {

// Code page 437 as a VGA shows it: the control bytes as the symbols of the ROM font.
constexpr std::array<char16_t, 256> kCp437{
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  //
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20: ASCII up to 7Eh
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  //
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  //
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  //
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  //
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  //
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  //
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

[[noreturn]] void Fail(const std::filesystem::path& path, const std::string& why) {
  throw std::runtime_error("text-mode screen: console font " + path.string() + " " + why +
                           " (it comes with the Debian package console-setup-linux)");
}

std::vector<uint8_t> ReadGzip(const std::filesystem::path& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) Fail(path, "cannot be opened");
  std::vector<uint8_t> bytes;
  uint8_t chunk[16384];
  int n;
  while ((n = gzread(file, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  const bool failed = n < 0;
  gzclose(file);
  if (failed) Fail(path, "is not readable gzip data");
  return bytes;
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}

// What the font file holds: glyph bitmaps and which glyph shows each code point.
struct Psf {
  size_t glyph_offset = 0, glyph_count = 0;
  std::unordered_map<char32_t, size_t> glyph_of;
};

// PSF1 table: per glyph, 16-bit code points up to FFFFh; FFFEh starts the glyph's sequences.
void ReadPsf1Table(const std::vector<uint8_t>& b, size_t at, Psf& psf) {
  for (size_t glyph = 0; glyph < psf.glyph_count && at + 1 < b.size(); ++glyph) {
    bool in_sequence = false;
    for (; at + 1 < b.size(); at += 2) {
      const char32_t u = b[at] | b[at + 1] << 8;
      if (u == 0xFFFF) break;
      if (u == 0xFFFE) in_sequence = true;
      if (!in_sequence) psf.glyph_of.emplace(u, glyph);
    }
    at += 2;
  }
}

// PSF2 table: per glyph, UTF-8 code points up to FFh; FEh starts the glyph's sequences.
void ReadPsf2Table(const std::vector<uint8_t>& b, size_t at, Psf& psf) {
  for (size_t glyph = 0; glyph < psf.glyph_count && at < b.size(); ++glyph) {
    bool in_sequence = false;
    while (at < b.size() && b[at] != 0xFF) {
      const uint8_t lead = b[at];
      if (lead == 0xFE) {
        in_sequence = true;
        ++at;
        continue;
      }
      const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      char32_t u = length == 1 ? lead : lead & (0x7F >> length);
      for (int i = 1; i < length && at + i < b.size(); ++i) u = u << 6 | (b[at + i] & 0x3F);
      if (!in_sequence) psf.glyph_of.emplace(u, glyph);
      at += length;
    }
    ++at;
  }
}

Psf ReadPsf(const std::filesystem::path& path, const std::vector<uint8_t>& b) {
  Psf psf;
  size_t table = 0;
  if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
    const uint8_t mode = b[2];
    if (b[3] != kGlyphHeight) Fail(path, "does not hold 8x16 glyphs");
    if ((mode & 0x06) == 0) Fail(path, "has no Unicode table");
    psf.glyph_offset = 4;
    psf.glyph_count = mode & 0x01 ? 512 : 256;
    table = psf.glyph_offset + psf.glyph_count * kGlyphHeight;
    if (table > b.size()) Fail(path, "is cut short");
    ReadPsf1Table(b, table, psf);
  } else if (b.size() >= 32 && Le32(b, 0) == 0x864AB572) {
    const uint32_t header = Le32(b, 8), flags = Le32(b, 12), count = Le32(b, 16);
    const uint32_t bytes_per_glyph = Le32(b, 20), height = Le32(b, 24), width = Le32(b, 28);
    if (width != kGlyphWidth || height != kGlyphHeight || bytes_per_glyph != kGlyphHeight) {
      Fail(path, "does not hold 8x16 glyphs");
    }
    if ((flags & 1) == 0) Fail(path, "has no Unicode table");
    psf.glyph_offset = header;
    psf.glyph_count = count;
    table = size_t{header} + size_t{count} * kGlyphHeight;
    if (header < 32 || table > b.size()) Fail(path, "is cut short");
    ReadPsf2Table(b, table, psf);
  } else {
    Fail(path, "is not a PSF font");
  }
  return psf;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t b) {
  return kCp437[b];
}

TextFont LoadTextFont(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = ReadGzip(path);
  const Psf psf = ReadPsf(path, bytes);
  const auto find = [&psf](char32_t u) -> std::optional<size_t> {
    auto it = psf.glyph_of.find(u);
    if (it == psf.glyph_of.end()) return std::nullopt;
    return it->second;
  };
  const size_t fallback = find(0xFFFD).value_or(find(U'?').value_or(0));
  TextFont font;
  for (int b = 0; b < 256; ++b) {
    const size_t glyph = find(kCp437[b]).value_or(fallback);
    const uint8_t* rows = bytes.data() + psf.glyph_offset + glyph * kGlyphHeight;
    std::copy(rows, rows + kGlyphHeight, font.glyphs[b].begin());
  }
  return font;
}

const TextFont& ConsoleFont() {
  // A failed load throws out of the initialisation, so the next capture tries again.
  static const TextFont font = LoadTextFont(kConsoleFontPath);
  return font;
}

void RenderText(const uint8_t* cells, const TextFont& font, uint8_t* pixels) {
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const uint8_t* cell = cells + (row * kTextColumns + column) * 2;
      const auto& glyph = font.glyphs[cell[0]];
      const uint8_t foreground = kTextAttributeDac[cell[1] & 0x0F];
      const uint8_t background = kTextAttributeDac[cell[1] >> 4 & 0x07];
      uint8_t* out = pixels + row * kGlyphHeight * kTextPixelWidth + column * kGlyphWidth;
      for (int y = 0; y < kGlyphHeight; ++y, out += kTextPixelWidth) {
        for (int x = 0; x < kGlyphWidth; ++x) {
          out[x] = glyph[y] & (0x80 >> x) ? foreground : background;
        }
      }
    }
  }
}

}  // namespace pc
