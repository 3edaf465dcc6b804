/*
 * Serialises one small module with s3m::Write and checks the result in two ways. The first test
 * reads header fields, instrument headers, sample data and a packed pattern straight from the byte
 * vector, following the stored pointers from one to the next. The second writes the same bytes to
 * a temporary file and searches what openmpt123 or xmp prints about it. Both take their input from
 * Example(), so a change there changes the numbers expected in both.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tools/s3m/s3m_writer.h"

namespace {

namespace fs = std::filesystem;

// Little-endian: the bytes 34h 12h give 1234h. Nothing checks the range, so at + 1 must lie inside
// f.
uint16_t Word(const std::vector<uint8_t>& f, size_t at) {
  return static_cast<uint16_t>(f[at] | f[at + 1] << 8);
}

s3m::Module Example() {
  s3m::Module m;
  m.title = "writer test";
  m.channels = 5;
  // The closing 255 marks the end of the song and is stored like any order, so the order count is
  // 4.
  m.orders = {1, 0, 1, 255};
  m.patterns.resize(2);
  m.patterns[0].rows[0][0] = {s3m::Note(4, 0), 1, 64, s3m::Command('A'), 3};
  m.patterns[1].rows[7][4] = {s3m::kNoNote, 0, 20, 0, 0};
  for (int k = 0; k < 3; ++k) {
    s3m::Instrument in;
    in.name = "instrument " + std::to_string(k);
    // Lengths 100, 137 and 174 with fill bytes 80h, 81h and 82h: a sample stored at the wrong
    // place or with the wrong length shows up.
    in.data.assign(100 + 37 * k, static_cast<uint8_t>(0x80 + k));
    m.instruments.push_back(in);
  }
  // An empty slot between two filled ones: it still needs a header but has no sample data.
  m.instruments[1].type = 0;
  m.instruments[1].data.clear();
  return m;
}

TEST(S3mWriterTest, LayoutOfHeaderPatternsAndInstruments) {
  const std::vector<uint8_t> f = s3m::Write(Example());
  EXPECT_EQ(f[0x1C], 0x1A);
  EXPECT_EQ(f[0x1D], 0x10);
  EXPECT_EQ(std::string(f.begin() + 0x2C, f.begin() + 0x30), "SCRM");
  EXPECT_EQ(Word(f, 0x20), 4);
  EXPECT_EQ(Word(f, 0x22), 3);
  EXPECT_EQ(Word(f, 0x24), 2);
  EXPECT_EQ(Word(f, 0x2A), 2) << "unsigned samples";
  // Five channels use settings 0 to 4; FFh marks the sixth as unused.
  EXPECT_LT(f[0x40 + 4], 0x20);
  EXPECT_EQ(f[0x40 + 5], 0xFF);
  // Instrument headers at consecutive paragraphs, 80 bytes apart.
  const size_t first = Word(f, 0x64) * 16u;
  // The order list starts at 60h and takes 4 bytes, so the instrument pointers start at 64h and,
  // three words later, the pattern pointers at 6Ah.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Word(f, 0x64 + 2 * k) * 16u, first + 80u * k);
  EXPECT_EQ(std::string(f.begin() + first + 0x4C, f.begin() + first + 0x50), "SCRS");
  EXPECT_EQ(f[first + 80], 0) << "the empty slot";
  // Each sample at its MemSeg paragraph.
  for (int k : {0, 2}) {
    const size_t h = first + 80u * k;
    // The paragraph number has 24 bits: its high byte comes first at 0Dh, its low word follows at
    // 0Eh.
    const size_t at = (size_t{f[h + 0x0D]} << 16 | Word(f, h + 0x0E)) * 16;
    EXPECT_EQ(Word(f, h + 0x10), 100 + 37 * k);
    EXPECT_EQ(f[at], 0x80 + k);
    EXPECT_EQ(f[at + 100 + 37 * k - 1], 0x80 + k);
  }
  // Pattern 0: length word counting itself, then channel 0 with note, volume and command.
  const size_t p0 = Word(f, 0x6A) * 16u;
  // E0h is channel 0 plus the flags 20h (note and instrument), 40h (volume) and 80h (command).
  // Command 'A' is stored as 1, and the last 0 ends the row.
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + p0 + 2, f.begin() + p0 + 9),
            (std::vector<uint8_t>{0xE0, 0x40, 1, 64, 1, 3, 0}));
  // Two bytes for the length word, 7 for row 0 and a single 0 for each of the 63 empty rows: 72.
  EXPECT_EQ(Word(f, p0), 2 + 7 + 63);
}

// A real tracker player opens what the writer wrote and finds its channels, patterns and
// samples.
TEST(S3mWriterTest, ATrackerPlayerOpensTheFile) {
  const fs::path file = fs::temp_directory_path() / "veldrin-writer-test.s3m";
  const std::vector<uint8_t> bytes = s3m::Write(Example());
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before a
  // player opens the file.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  const auto run = [](const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    std::array<char, 256> chunk;
    while (fgets(chunk.data(), chunk.size(), pipe.get())) out += chunk.data();
    return out;
  };
  // The shell's command -v prints nothing for a program it can't find, so empty output means not
  // installed.
  if (!run("command -v openmpt123").empty()) {
    const std::string info = run("openmpt123 --info '" + file.string() + "' 2>&1");
    EXPECT_NE(info.find("Type.......: s3m"), std::string::npos) << info;
    EXPECT_NE(info.find("Channels...: 5"), std::string::npos) << info;
    EXPECT_NE(info.find("Patterns...: 2"), std::string::npos) << info;
    // The empty slot counts as a sample here.
    EXPECT_NE(info.find("Samples....: 3"), std::string::npos) << info;
    EXPECT_NE(info.find("Title......: writer test"), std::string::npos) << info;
  } else if (!run("command -v xmp").empty()) {
    const std::string info = run("xmp --load-only -C '" + file.string() + "' 2>&1");
    EXPECT_NE(info.find("S3M"), std::string::npos) << info;
    EXPECT_NE(info.find("Channels     : 5"), std::string::npos) << info;
    EXPECT_NE(info.find("Patterns     : 2"), std::string::npos) << info;
  } else {
    // GTEST_SKIP returns from the test, so the file has to be removed first.
    fs::remove(file);
    GTEST_SKIP() << "neither openmpt123 nor xmp is installed";
  }
  fs::remove(file);
}

}  // namespace
