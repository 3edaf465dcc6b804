#include "tools/fontgen/psf_font.h"

#include <zlib.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "platform/cp437.h"

namespace fontgen {

namespace {

[[noreturn]] void Fail(const std::string& why) {
  throw std::runtime_error(why);
}

// Reads a little-endian value; the caller makes sure that four bytes exist at this offset. The top
// byte is widened first so that 80h or more is not shifted into an int's sign bit.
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
      // emplace keeps the first glyph listed for a code point and ignores later ones. Sequence
      // members are skipped because they do not stand for the glyph on their own.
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
      // The mask keeps the lead byte's payload bits, and each following byte adds six more: E2h
      // 96h 88h gives 2, then 96h, then 2588h.
      char32_t u = length == 1 ? lead : lead & (0x7F >> length);
      for (int i = 1; i < length && at + i < b.size(); ++i) u = u << 6 | (b[at + i] & 0x3F);
      if (!in_sequence) psf.glyph_of.emplace(u, glyph);
      at += length;
    }
    ++at;
  }
}

Psf ReadPsf(const std::vector<uint8_t>& b, int height) {
  const std::string size = "8x" + std::to_string(height);
  Psf psf;
  if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
    const uint8_t mode = b[2];
    if (b[3] != height) Fail("does not hold " + size + " glyphs");
    if ((mode & 0x06) == 0) Fail("has no Unicode table");
    psf.glyph_offset = 4;
    psf.glyph_count = mode & 0x01 ? 512 : 256;
    // The table follows the bitmaps, for 256 glyphs of 16 rows at 4 + 4096 = 4100. Checking this
    // offset against the size also proves that every glyph's rows are present for the later copy.
    const size_t table = psf.glyph_offset + psf.glyph_count * height;
    if (table > b.size()) Fail("is cut short");
    ReadPsf1Table(b, table, psf);
  } else if (b.size() >= 32 && Le32(b, 0) == 0x864AB572) {
    const uint32_t header = Le32(b, 8), flags = Le32(b, 12), count = Le32(b, 16);
    const uint32_t bytes_per_glyph = Le32(b, 20), rows = Le32(b, 24), width = Le32(b, 28);
    if (width != 8 || rows != uint32_t(height) || bytes_per_glyph != uint32_t(height)) {
      Fail("does not hold " + size + " glyphs");
    }
    if ((flags & 1) == 0) Fail("has no Unicode table");
    psf.glyph_offset = header;
    psf.glyph_count = count;
    const size_t table = size_t{header} + size_t{count} * height;
    if (header < 32 || table > b.size()) Fail("is cut short");
    ReadPsf2Table(b, table, psf);
  } else {
    Fail("is not a PSF font");
  }
  // Glyph 0 is the last fallback in Cp437FontFromPsf, so at least one glyph must exist.
  if (psf.glyph_count == 0) Fail("holds no glyphs");
  return psf;
}

// gzread hands over data without a gzip header unchanged, which is why plain fonts load too.
std::vector<uint8_t> ReadGzip(const std::filesystem::path& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) Fail("cannot be opened");
  std::vector<uint8_t> bytes;
  uint8_t chunk[16384];
  int n;
  while ((n = gzread(file, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  // The result is kept until the file is closed, since Fail throws and would skip gzclose.
  const bool failed = n < 0;
  gzclose(file);
  if (failed) Fail("is not readable gzip data");
  return bytes;
}

}  // namespace

Cp437Font Cp437FontFromPsf(const std::vector<uint8_t>& bytes, int height) {
  const Psf psf = ReadPsf(bytes, height);
  const auto find = [&psf](char32_t u) -> std::optional<size_t> {
    auto it = psf.glyph_of.find(u);
    if (it == psf.glyph_of.end() || it->second >= psf.glyph_count) return std::nullopt;
    return it->second;
  };
  const size_t fallback = find(0xFFFD).value_or(find(U'?').value_or(0));
  Cp437Font font{height, std::vector<uint8_t>(256 * size_t(height))};
  for (int b = 0; b < 256; ++b) {
    const size_t glyph = find(pc::Cp437ToUnicode(static_cast<uint8_t>(b))).value_or(fallback);
    const auto rows = bytes.begin() + psf.glyph_offset + glyph * height;
    std::copy(rows, rows + height, font.rows.begin() + b * height);
  }
  return font;
}

Cp437Font LoadCp437Font(const std::filesystem::path& path, int height) {
  try {
    return Cp437FontFromPsf(ReadGzip(path), height);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error("console font " + path.string() + " " + e.what() +
                             " (the fonts come with the Debian package console-setup-linux)");
  }
}

}  // namespace fontgen
