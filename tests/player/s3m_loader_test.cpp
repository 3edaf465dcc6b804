#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "player/player_memory.h"
#include "player/s3m_loader.h"
#include "startup/data_segment.h"
#include "tests/player/player_fixture.h"

namespace {

using s3m::Command;
using s3m::Note;

class S3mLoaderTest : public PlayerTest {
 protected:
  void SetUp() override { Init(); }
};

uint16_t Word(const std::vector<uint8_t>& f, size_t at) {
  return static_cast<uint16_t>(f[at] | f[at + 1] << 8);
}
void PutWord(std::vector<uint8_t>& f, size_t at, uint16_t v) {
  f[at] = static_cast<uint8_t>(v);
  f[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Where the file keeps instrument k's header and pattern p's packed data.
size_t InstrumentHeader(const std::vector<uint8_t>& f, int k) {
  return Word(f, 0x60 + Word(f, 0x20) + 2 * k) * 16u;
}
size_t PatternData(const std::vector<uint8_t>& f, int p) {
  return Word(f, 0x60 + Word(f, 0x20) + 2 * Word(f, 0x22) + 2 * p) * 16u;
}

TEST_F(S3mLoaderTest, HeaderValuesAndOrders) {
  s3m::Module m = SimpleModule(4, 3);
  m.orders = {2, 0, 1, 1, 255};
  m.initial_speed = 5;
  m.initial_tempo = 150;
  m.instruments = {Sample(Ramp(10))};
  std::vector<uint8_t> f = s3m::Write(m);
  f[0x21] = 1;  // the order count's high byte is not read: 5 orders, not 261
  f[0x23] = 1;
  ASSERT_EQ(LoadBytes(f), 0);
  const PlayerData& p = player();
  EXPECT_EQ(+p.orderCount, 5);
  EXPECT_EQ(+p.instrumentCount, 1);
  EXPECT_EQ(+p.patternCount, 3);
  EXPECT_EQ(+p.speed, 5);
  EXPECT_EQ(+p.tempo, 150);
  EXPECT_EQ(+p.channelCount, 4);
  EXPECT_EQ((std::vector<uint8_t>(p.orderList, p.orderList + 6)),
            (std::vector<uint8_t>{2, 0, 1, 1, 255, 0}));
  EXPECT_EQ(+p.channelSettings[1], 8);
  EXPECT_EQ(+p.channelSettings[4], 0xFF);
}

TEST_F(S3mLoaderTest, ChannelCountCountsSettingsBelow20h) {
  struct Case {
    std::vector<std::pair<int, uint8_t>> settings;  // on top of channels 0-3 enabled
    int16_t result;
    uint8_t count;
  };
  const Case cases[] = {
      {{{4, 0x80}, {5, 0xFF}, {31, 0x9F}}, 0, 4},
      {{{20, 0x1F}}, 0, 5},  // enabled anywhere counts, the assignment is not looked at
      {{{0, 0xFF}, {1, 0xFF}, {2, 0xFF}, {3, 0xFF}}, -1, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> f = s3m::Write(SimpleModule(4));
    for (auto [channel, value] : c.settings) f[0x40 + channel] = value;
    EXPECT_EQ(LoadBytes(f), c.result);
    if (c.result == 0) {
      EXPECT_EQ(+player().channelCount, c.count);
    }
  }
}

TEST_F(S3mLoaderTest, PatternCountLimitFollowsTheChannelCount) {
  const struct {
    int channels, patterns;
    int16_t result;
  } cases[] = {{4, 51, 0}, {4, 52, -1}, {8, 25, 0}, {8, 26, -1}, {1, 204, 0}, {1, 205, -1}};
  for (const auto& c : cases) {
    FreePlayer();
    Init();
    EXPECT_EQ(Load(SimpleModule(c.channels, c.patterns)), c.result)
        << c.channels << " channels, " << c.patterns << " patterns";
  }
}

TEST_F(S3mLoaderTest, CellsAreUnpackedIntoFiveBytes) {
  s3m::Module m = SimpleModule(3, 2);
  auto& p0 = m.patterns[0].rows;
  p0[0][0] = {Note(4, 5), 2, s3m::kNoVolume, 0, 0};
  p0[0][2] = {Note(4, 0), 1, 0, 0, 0};                   // volume 0 given
  p0[1][1] = {s3m::kNoNote, 0, 33, Command('C'), 0x00};  // C00
  p0[2][1] = {s3m::kNoNote, 0, s3m::kNoVolume, Command('C'), 0xFF};
  p0[63][2] = {0x00, 7, s3m::kNoVolume, Command('A'), 3};  // note byte 00h
  m.patterns[1].rows[5][1] = {Note(1, 0), 1, 64, Command('T'), 0x80};
  m.instruments = {Sample(Ramp(4)), Sample(Ramp(4))};
  ASSERT_EQ(Load(m), 0);
  using C = std::array<uint8_t, 5>;
  EXPECT_EQ(Cell(0, 0, 0), (C{40, 2, 0, 0, 0}));
  EXPECT_EQ(Cell(0, 0, 1), (C{0, 0, 0, 0, 0}));
  EXPECT_EQ(Cell(0, 0, 2), (C{35, 1, 0xFF, 0, 0}));
  EXPECT_EQ(Cell(0, 1, 1), (C{0, 0, 33, 3, 1}));
  EXPECT_EQ(Cell(0, 2, 1), (C{0, 0, 0, 3, 0}));
  EXPECT_EQ(Cell(0, 63, 2), (C{243, 7, 0, 1, 3}));
  EXPECT_EQ(Cell(1, 5, 1), (C{255, 1, 64, 20, 0x80}));  // C of octave 1: semitone 0 - 1
  // Pattern 1 row 5 channel 1 lies at ((64 + 5) * 3 + 1) * 5 bytes: rows follow without gaps.
  EXPECT_EQ(pc::Peek8(player().PatternMemory + 1040), 255);
  EXPECT_EQ(pc::Peek8(player().PatternMemory + 1041), 1);
}

TEST_F(S3mLoaderTest, EventsPastTheChannelsAndShortPatternsStayInTheirCells) {
  s3m::Module m = SimpleModule(2, 2);
  m.patterns[1].rows[0][0] = {Note(5, 0), 1, 10, 0, 0};
  std::vector<uint8_t> f = s3m::Write(m);
  // Pattern 0: an event for channel 5 (the song has 2), then a note, then the data stops
  // before its 64th row end.
  const size_t at = PatternData(f, 0);
  const std::vector<uint8_t> packed = {0xE5, 0x50, 1, 20, 1, 2,  // channel 5: everything
                                       0x00,                     // row 0 ends
                                       0x21, 0x52, 1,            // row 1, channel 1
                                       0x00};
  PutWord(f, at, static_cast<uint16_t>(packed.size() + 2));
  std::copy(packed.begin(), packed.end(), f.begin() + at + 2);
  ASSERT_EQ(LoadBytes(f), 0);
  using C = std::array<uint8_t, 5>;
  EXPECT_EQ(Cell(0, 0, 0), (C{}));
  EXPECT_EQ(Cell(0, 0, 1), (C{}));
  EXPECT_EQ(Cell(0, 1, 1), (C{49, 1, 0, 0, 0}));
  EXPECT_EQ(Cell(1, 0, 0), (C{47, 1, 10, 0, 0}));
}

TEST_F(S3mLoaderTest, InstrumentRecords) {
  s3m::Module m = SimpleModule(1);
  s3m::Instrument a = Sample(Ramp(300), 40);
  a.loop = true;
  a.loop_begin = 0x12345;  // low 16 bits kept
  a.loop_end = 0x10120;
  a.c2spd = 16726 + 5;  // quotient 2, bytes swapped
  s3m::Instrument empty;
  empty.type = 0;
  empty.volume = 10;
  s3m::Instrument b = Sample(Ramp(7), 64);
  b.c2spd = 8363 * 0x1234;
  m.instruments = {a, empty, b};
  ASSERT_EQ(Load(m), 0);
  const uint16_t seg = player().SampleMemory.segment;
  const InstrumentRecord r0 = Record(0), r1 = Record(1), r2 = Record(2);
  EXPECT_EQ(+r0.length, 300);
  EXPECT_EQ(+r0.loopBegin, 0x2345);
  EXPECT_EQ(+r0.loopEnd, 0x0120);
  EXPECT_EQ(+r0.defaultVolume, 40);
  EXPECT_EQ(+r0.loopFlag, 1);
  EXPECT_EQ(+r0.tuning, 0x0200);
  EXPECT_EQ(+r0.startSegment, seg);
  EXPECT_EQ(+r0.startOffset, 48);
  EXPECT_EQ(+r1.length, 0);
  EXPECT_EQ(+r1.loopEnd, 0);
  EXPECT_EQ(+r1.defaultVolume, 64);
  EXPECT_EQ(+r1.tuning, 8363);
  EXPECT_EQ(+r1.startOffset, 348);  // the empty slot takes no space
  EXPECT_EQ(+r2.startOffset, 348);
  EXPECT_EQ(+r2.tuning, 0x3412);
  EXPECT_EQ(SampleBytes(48, 3), (std::vector<uint8_t>{0, 1, 2}));
  EXPECT_EQ(SampleBytes(347, 3), (std::vector<uint8_t>{43, 0, 1}));
  EXPECT_EQ(SampleBytes(355, 1), (std::vector<uint8_t>{0x80}));
  // The memory reserved word stays as InitPlayer left it.
  EXPECT_EQ(+r0.reserved, 0x8080);
}

TEST_F(S3mLoaderTest, SamplesPackAcross64KiBWindows) {
  s3m::Module m = SimpleModule(1);
  s3m::Instrument empty;
  empty.type = 0;
  m.instruments.assign(10, empty);
  for (int k = 0; k < 3; ++k) m.instruments[k] = Sample(Ramp(40000, static_cast<uint8_t>(k * 50)));
  ASSERT_EQ(Load(m), 0);
  const uint16_t seg = player().SampleMemory.segment;
  EXPECT_EQ(+Record(0).startSegment, seg);
  EXPECT_EQ(+Record(0).startOffset, 160);
  EXPECT_EQ(+Record(1).startSegment, seg);
  EXPECT_EQ(+Record(1).startOffset, 40160);
  EXPECT_EQ(+Record(2).startSegment, seg + 0x1000);
  EXPECT_EQ(+Record(2).startOffset, 14624);
  EXPECT_EQ(+Record(3).startOffset, 54624);
  // The second sample runs on linearly past the first window's end.
  EXPECT_EQ(SampleBytes(40160 + 39999, 1)[0], static_cast<uint8_t>(50 + 39999));
  EXPECT_EQ(SampleBytes(65536 + 14624, 2), (std::vector<uint8_t>{100, 101}));
}

TEST_F(S3mLoaderTest, FailureTable) {
  const std::string missing = "absent.s3m";
  EXPECT_EQ(LoadSong(Text(missing)), -1) << "file cannot be opened";

  std::vector<uint8_t> f = s3m::Write(SimpleModule(4));
  std::fill(f.begin() + 0x40, f.begin() + 0x60, 0xFF);
  EXPECT_EQ(LoadBytes(f), -1) << "no enabled channel";

  EXPECT_EQ(Load(SimpleModule(4, 52)), -1) << "patterns do not fit";

  s3m::Module big = SimpleModule(1);
  for (int k = 0; k < 5; ++k) big.instruments.push_back(Sample(Ramp(53000)));
  EXPECT_EQ(Load(big), -1) << "samples do not fit";
  EXPECT_EQ(+player().instrumentCount, 4) << "only the records that fit count";

  // A pattern block cannot be had: everything but a few paragraphs is taken.
  program_.WriteFile("last.s3m", s3m::Write(SimpleModule(2)));
  const pc::Far name = Text("last.s3m");
  pc::Regs regs{.ax = 0x4800, .bx = 0xFFFF};
  pc::Int(0x21, regs);
  regs = {.ax = 0x4800, .bx = regs.bx};
  pc::Int(0x21, regs);
  ASSERT_FALSE(regs.carry);
  EXPECT_EQ(LoadSong(name), -1) << "pattern block cannot be allocated";

  // Every failure closed its file: the next open gets the first handle again.
  pc::Regs open{.ax = 0x3D00, .dx = name.offset, .ds = name.segment};
  pc::Int(0x21, open);
  EXPECT_EQ(open.ax, pc::Dos::kFirstFileHandle);
}

TEST_F(S3mLoaderTest, WithoutInitPlayerNothingIsWritten) {
  FreePlayer();
  const std::vector<uint8_t> vectors(pc::Mem().Data(), pc::Mem().Data() + 0x400);
  EXPECT_EQ(Load(SimpleModule(4)), -1);
  EXPECT_EQ(std::vector<uint8_t>(pc::Mem().Data(), pc::Mem().Data() + 0x400), vectors);
}

// Files that a careless or hostile writer could make. Each loads or fails; nothing outside the
// player's blocks changes, and a loaded one plays without harm (the sanitizer build checks
// every host access).
TEST_F(S3mLoaderTest, HostileModulesLoadOrFailWithoutHarm) {
  s3m::Module m = SimpleModule(4, 2);
  m.patterns[0].rows[0][0] = {Note(4, 0), 1, s3m::kNoVolume, 0, 0};
  m.patterns[0].rows[1][1] = {Note(5, 0), 3, 64, Command('J'), 0x37};
  m.patterns[1].rows[0][2] = {Note(3, 0), 2, 64, Command('O'), 0xFF};
  m.instruments = {Sample(Ramp(3000)), Sample(Ramp(100)), Sample(Ramp(5000))};
  m.instruments[0].loop = true;
  m.instruments[0].loop_begin = 1000;
  m.instruments[0].loop_end = 2000;
  const std::vector<uint8_t> good = s3m::Write(m);
  using Edit = std::function<void(std::vector<uint8_t>&)>;
  const auto truncate = [](size_t n) {
    return Edit([n](auto& f) { f.resize(std::min(n, f.size())); });
  };
  const struct {
    const char* what;
    Edit edit;
  } cases[] = {
      {"empty file", truncate(0)},
      {"half a header", truncate(0x30)},
      {"header only", truncate(0x60)},
      {"no sample data", truncate(0x200)},
      {"last byte missing", truncate(good.size() - 1)},
      {"255 orders", [](auto& f) { f[0x20] = 0xFF; }},
      {"255 instruments", [](auto& f) { f[0x22] = 0xFF; }},
      {"255 patterns, 1 channel",
       [](auto& f) {
         f[0x24] = 200;
         std::fill(f.begin() + 0x41, f.begin() + 0x60, 0xFF);
       }},
      {"pattern pointer past the end", [](auto& f) { PutWord(f, 0x60 + 5 + 2 * 3, 0xFFFF); }},
      {"instrument pointer past the end", [](auto& f) { PutWord(f, 0x60 + 5, 0xFFFF); }},
      {"packed length 65535", [](auto& f) { PutWord(f, PatternData(f, 1), 0xFFFF); }},
      {"packed length 0", [](auto& f) { PutWord(f, PatternData(f, 0), 0); }},
      {"events for channel 31 and past the data",
       [](auto& f) {
         std::fill(f.begin() + PatternData(f, 0) + 2, f.begin() + PatternData(f, 0) + 40, 0xFF);
       }},
      {"sample of 65535 bytes past the end",
       [](auto& f) { PutWord(f, InstrumentHeader(f, 2) + 0x10, 0xFFFF); }},
      {"MemSeg FFFFFFh",
       [](auto& f) {
         f[InstrumentHeader(f, 1) + 0x0D] = 0xFF;
         PutWord(f, InstrumentHeader(f, 1) + 0x0E, 0xFFFF);
       }},
      {"loop past the sample", [](auto& f) { PutWord(f, InstrumentHeader(f, 0) + 0x18, 0xF000); }},
      {"loop end before loop begin",
       [](auto& f) {
         PutWord(f, InstrumentHeader(f, 0) + 0x14, 2500);
         PutWord(f, InstrumentHeader(f, 0) + 0x18, 10);
       }},
      {"zero-length loop", [](auto& f) { PutWord(f, InstrumentHeader(f, 0) + 0x14, 2000); }},
      {"AdLib instrument", [](auto& f) { f[InstrumentHeader(f, 1)] = 2; }},
      {"volumes 255 and speed 0, tempo 0",
       [](auto& f) {
         f[InstrumentHeader(f, 0) + 0x1C] = 0xFF;
         f[0x31] = 0;
         f[0x32] = 0;
       }},
      {"every header byte FFh",
       [](auto& f) { std::fill(f.begin() + 0x20, f.begin() + 0x40, 0xFF); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreePlayer();
    Init();
    std::vector<uint8_t> f = good;
    c.edit(f);
    const int16_t result = LoadBytes(f);
    EXPECT_TRUE(result == 0 || result == -1);
    EXPECT_TRUE(machine().dos().ArenaIntact());
    EXPECT_LE(+player().orderCount, kOrderListBytes);
    EXPECT_LE(+player().channelCount, kChannelSlots);
    if (result != 0) continue;
    StartMixing();
    Steps(30000);
    EXPECT_TRUE(machine().dos().ArenaIntact());
  }
}

}  // namespace
