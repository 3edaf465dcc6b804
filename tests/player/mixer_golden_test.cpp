// The mixed bytes of a rich module, pinned by hash in golden/mixer_hashes.txt. The hashes
// guard against any change of output; for an intended change, the test writes the file anew
// when run with VELDRIN_UPDATE_GOLDEN=1 (and then checks nothing, so it reports a skip):
//   VELDRIN_UPDATE_GOLDEN=1 build/tests/player/player_tests --gtest_filter='MixerGolden*'
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/player/player_fixture.h"

namespace {

using s3m::Command;
using s3m::Note;

// A fixed pseudo-random sequence (a 32-bit linear congruential generator), so the module is
// the same on every build.
class Lcg {
 public:
  uint32_t Next(uint32_t below) {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 16) % below;
  }

 private:
  uint32_t state_ = 12345;
};

std::vector<uint8_t> Noise(Lcg& lcg, size_t length) {
  std::vector<uint8_t> bytes(length);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(lcg.Next(256));
  return bytes;
}

s3m::Instrument Looped(std::vector<uint8_t> data, uint32_t begin, uint32_t end, uint8_t volume) {
  s3m::Instrument in = Sample(std::move(data), volume);
  in.loop = true;
  in.loop_begin = begin;
  in.loop_end = end;
  return in;
}

// Four patterns of random cells on every channel (notes, the note cut, instrument 0 and one
// past the last, cell volumes 0 to 69, the commands E, F, H, J and O with random infos and
// info 0), and the song commands placed where they steer the order: A and T change the row
// length mid-pattern, C00, C05 and C46 break, B jumps forward and past the order list's end.
// Samples: a loop, no loop (they end), a loop of length 0, a loop over the whole sample, a
// long sample for O, a default volume above 64.
s3m::Module RichModule(int channels) {
  Lcg lcg;
  s3m::Module m = SimpleModule(channels, 4);
  m.initial_speed = 3;
  m.initial_tempo = 200;
  m.orders = {0, 1, 2, 1, 3, 255};
  m.instruments = {
      Looped(Noise(lcg, 3000), 500, 2500, 64),
      Sample(Noise(lcg, 1500), 40),
      Looped(Ramp(800), 100, 100, 99),
      Looped(Noise(lcg, 5000), 0, 5000, 20),
      Looped(Noise(lcg, 12000), 11000, 12000, 64),
      Sample(Noise(lcg, 2000), 64),
  };
  const uint8_t tone_commands[] = {
      0,           0, 0, 0, Command('E'), Command('F'), Command('H'), Command('J'), Command('J'),
      Command('O')};
  for (s3m::Pattern& pattern : m.patterns) {
    for (auto& row : pattern.rows) {
      for (int c = 0; c < channels; ++c) {
        s3m::Cell& cell = row[c];
        const uint32_t kind = lcg.Next(8);
        if (kind < 3) {
          cell.note = Note(2 + static_cast<int>(lcg.Next(8)), 1 + static_cast<int>(lcg.Next(12)));
          cell.instrument = static_cast<uint8_t>(lcg.Next(8));  // 0 silences, 7 is past the end
        } else if (kind == 3) {
          cell.note = lcg.Next(2) == 0 ? s3m::kNoteOff : Note(9, 12);
          cell.instrument = 1;
        }
        if (lcg.Next(2) == 0) cell.volume = static_cast<uint8_t>(lcg.Next(70));
        cell.command = tone_commands[lcg.Next(std::size(tone_commands))];
        if (cell.command == Command('O')) {
          cell.info = static_cast<uint8_t>(lcg.Next(0x30));
        } else if (cell.command == Command('E') || cell.command == Command('F')) {
          cell.info = static_cast<uint8_t>(lcg.Next(12));
        } else if (cell.command != 0) {
          cell.info = static_cast<uint8_t>(lcg.Next(256));
        }
      }
    }
  }
  const int last = channels - 1;
  const struct {
    int pattern, row, channel;
    char command;
    uint8_t info;
  } song_commands[] = {
      {0, 8, last, 'A', 2}, {0, 20, 0, 'C', 0},     {1, 2, 1, 'C', 5},     {1, 16, last, 'T', 255},
      {1, 24, 0, 'A', 4},   {1, 30, 2, 'C', 70},    {2, 10, 1, 'T', 150},  {2, 20, 2, 'B', 4},
      {3, 30, 0, 'A', 1},   {3, 31, last, 'T', 90}, {3, 40, last, 'B', 9},
  };
  for (const auto& s : song_commands) {
    s3m::Cell& cell = m.patterns[s.pattern].rows[s.row][s.channel];
    cell.command = Command(s.command);
    cell.info = s.info;
  }
  return m;
}

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

class MixerGoldenTest : public PlayerTest {
 protected:
  void SetUp() override { Init(); }
};

constexpr const char* kGoldenFile = VELDRIN_GOLDEN_DIR "/mixer_hashes.txt";
constexpr int kChannelCounts[] = {8, 5};
constexpr size_t kChunk = 50000;
constexpr int kChunks = 8;

// "CHANNELS HASH..." lines, hashes in hex; lines starting with # are comments.
std::map<int, std::vector<uint64_t>> ReadGolden(std::istream& in) {
  std::map<int, std::vector<uint64_t>> golden;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int channels = 0;
    fields >> channels;
    for (uint64_t h = 0; fields >> std::hex >> h;) golden[channels].push_back(h);
  }
  return golden;
}

void WriteGolden(const std::map<int, std::vector<uint64_t>>& hashes) {
  std::ifstream old(kGoldenFile);
  std::string header;
  for (std::string line; std::getline(old, line) && line.starts_with('#');) header += line + "\n";
  std::ofstream out(kGoldenFile);
  out << header;
  for (int channels : kChannelCounts) {
    out << channels;
    for (uint64_t h : hashes.at(channels)) {
      char text[20];
      std::snprintf(text, sizeof text, " %016llx", static_cast<unsigned long long>(h));
      out << text;
    }
    out << "\n";
  }
  ASSERT_TRUE(out.flush()) << "cannot write " << kGoldenFile;
}

TEST_F(MixerGoldenTest, RichModulesMixToTheirRecordedBytes) {
  std::map<int, std::vector<uint64_t>> hashes;
  for (int channels : kChannelCounts) {
    ASSERT_EQ(Load(RichModule(channels)), 0);
    StartMixing();
    for (int chunk = 0; chunk < kChunks; ++chunk) {
      hashes[channels].push_back(Fnv1a(Steps(kChunk)));
      // Volumes that no cell gives (the mixer's values above 64), set the way a caller could.
      if (chunk == 1) {
        player().channels[1].volume = 0x90;
        player().channels[3].volume = 200;
      }
    }
  }
  const char* update = std::getenv("VELDRIN_UPDATE_GOLDEN");
  if (update && *update && std::string(update) != "0") {
    WriteGolden(hashes);
    GTEST_SKIP() << "wrote " << kGoldenFile << "; nothing was compared";
  }
  std::ifstream in(kGoldenFile);
  ASSERT_TRUE(in) << "cannot read " << kGoldenFile;
  const std::map<int, std::vector<uint64_t>> golden = ReadGolden(in);
  for (int channels : kChannelCounts) {
    ASSERT_TRUE(golden.contains(channels)) << kGoldenFile << " has no line for " << channels;
    EXPECT_EQ(hashes[channels], golden.at(channels))
        << channels << " channels mix otherwise than " << kGoldenFile
        << " records (VELDRIN_UPDATE_GOLDEN=1 rewrites it, for an intended change only)";
  }
}

}  // namespace
