// The mixed bytes of a rich module, pinned by hash. The expected hashes were produced once by
// running this test against the mixer as it stood before its channel pass was reworked for
// speed, and printed by the failure message below; they guard against any change of output.
// Regenerate them only for an intended change of the mixer's output.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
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

TEST_F(MixerGoldenTest, RichModulesMixToTheirRecordedBytes) {
  constexpr size_t kChunk = 50000;
  const struct {
    int channels;
    std::vector<uint64_t> hashes;  // one per chunk of kChunk bytes
  } cases[] = {
      {8,
       {0xa2f411a863296fe9ull, 0x060e0529cd6cd2bdull, 0xf4754363989ad4a7ull, 0x54ff0f3e6192364full,
        0xc8e642df9cde37a8ull, 0xbcce435579a49cc0ull, 0x19fad6101589a965ull,
        0x0253afd4cc29a000ull}},
      {5,
       {0x276356fcf15c4b74ull, 0xdacef3f206eb4c39ull, 0xe6a7c8cf96c710e3ull, 0xaa16ccc934b5ef03ull,
        0x8eca40eeb209b85dull, 0x17525925dd121ea8ull, 0xcfc29d0fa6d4049aull,
        0x479ac11fa6485597ull}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Load(RichModule(c.channels)), 0);
    StartMixing();
    std::vector<uint64_t> hashes;
    for (int chunk = 0; chunk < 8; ++chunk) {
      hashes.push_back(Fnv1a(Steps(kChunk)));
      // Volumes that no cell gives (the mixer's values above 64), set the way a caller could.
      if (chunk == 1) {
        player().channels[1].volume = 0x90;
        player().channels[3].volume = 200;
      }
    }
    std::string printed;
    for (uint64_t h : hashes) {
      char text[24];
      std::snprintf(text, sizeof text, "0x%016llxull, ", static_cast<unsigned long long>(h));
      printed += text;
    }
    EXPECT_EQ(hashes, c.hashes) << c.channels << " channels: " << printed;
  }
}

}  // namespace
