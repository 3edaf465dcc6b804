#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "player/mixer.h"
#include "player/player_memory.h"
#include "player/s3m_loader.h"
#include "player/song_check.h"
#include "startup/data_segment.h"
#include "tests/player/player_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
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
// Where the file keeps instrument k's header and sample, and pattern p's packed data.
size_t InstrumentHeader(const std::vector<uint8_t>& f, int k) {
  return Word(f, 0x60 + Word(f, 0x20) + 2 * k) * 16u;
}
size_t SampleData(const std::vector<uint8_t>& f, int k) {
  const size_t h = InstrumentHeader(f, k);
  return (size_t{f[h + 0x0D]} << 16 | Word(f, h + 0x0E)) * 16u;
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

// Which step of LoadSong refused a file: the header (no channel, or patterns that cannot fit
// 64 KiB), the patterns (a block DOS would not give), or the instruments (samples past 256 KiB).
enum class Outcome { kLoaded, kRefusedByHeader, kRefusedByPatterns, kRefusedByInstruments };

const char* Name(Outcome o) {
  switch (o) {
    case Outcome::kLoaded:
      return "loaded";
    case Outcome::kRefusedByHeader:
      return "refused by the header";
    case Outcome::kRefusedByPatterns:
      return "refused by the patterns";
    case Outcome::kRefusedByInstruments:
      return "refused by the instruments";
  }
  return "?";
}

// Files that a careless or hostile writer could make: each has its outcome and the bytes that
// show how it was read. Nothing outside the player's blocks changes, and a loaded one plays
// without harm (the sanitizer build checks every host access).
class HostileModuleTest : public S3mLoaderTest {
 protected:
  static constexpr uint8_t kMark = 0xAA;      // in SampleMemory before the load: bytes not read
  static constexpr uint8_t kNoOrders = 0xEE;  // orderCount before the load: header refused

  // Loads the file, as name, into freshly marked blocks and tells which step refused it.
  Outcome LoadMarked(const std::vector<uint8_t>& file, const std::string& name) {
    FreePlayer();
    Init();
    ClearPatterns();
    std::memset(pc::Mem().Span(player().SampleMemory, 0x40000), kMark, 0x40000);
    player().orderCount = kNoOrders;
    if (LoadBytes(file, name) == 0) return Outcome::kLoaded;
    // The header step sets orderCount last; the instrument step writes record 0 first.
    if (player().orderCount == kNoOrders) return Outcome::kRefusedByHeader;
    if (Record(0).startSegment == kMark * 0x101) return Outcome::kRefusedByPatterns;
    return Outcome::kRefusedByInstruments;
  }
  // Whether DOS saw a read of name that the file could not fill.
  bool ReadCameShort(const std::string& name) {
    for (const pc::Observation& o : machine().observations().all()) {
      if (const auto* s = std::get_if<pc::FileShort>(&o); s && s->name == name) return true;
    }
    return false;
  }
  // Instrument k's sample bytes as loaded.
  std::vector<uint8_t> SampleOf(int k, size_t count) {
    const InstrumentRecord r = Record(k);
    const uint32_t at =
        pc::Far{r.startOffset, r.startSegment}.Linear() - player().SampleMemory.Linear();
    return SampleBytes(at, count);
  }
};

using Cell5 = std::array<uint8_t, 5>;
constexpr Cell5 kEmpty{};

TEST_F(HostileModuleTest, EachLoadsOrIsRefusedByItsStep) {
  s3m::Module m = SimpleModule(4, 2);
  m.patterns[0].rows[0][0] = {Note(4, 0), 1, s3m::kNoVolume, 0, 0};
  m.patterns[0].rows[1][1] = {Note(5, 0), 3, 64, Command('J'), 0x37};
  m.patterns[1].rows[0][2] = {Note(3, 0), 2, 64, Command('O'), 0xFF};
  m.instruments = {Sample(Ramp(3000)), Sample(Ramp(100)), Sample(Ramp(5000))};
  m.instruments[0].loop = true;
  m.instruments[0].loop_begin = 1000;
  m.instruments[0].loop_end = 2000;
  const std::vector<uint8_t> good = s3m::Write(m);
  // Where the good file's events land: note byte 40h (C-4) is note 35, 50h 47 and 30h 23.
  const Cell5 kFirstEvent{35, 1, 0, 0, 0}, kPattern1Event{23, 2, 64, 15, 0xFF};
  const Cell5 kSecondEvent{47, 3, 64, 10, 0x37};
  const PlayerData& p = Data().player;

  using Edit = std::function<void(std::vector<uint8_t>&)>;
  using Check = std::function<void()>;
  const auto truncate = [](size_t n) {
    return Edit([n](auto& f) { f.resize(std::min(n, f.size())); });
  };
  const struct {
    const char* what;
    Edit edit;
    Outcome outcome;
    Check check;
  } cases[] = {
      {"the file as written", [](auto&) {}, Outcome::kLoaded,
       [&] {
         EXPECT_EQ(Cell(0, 0, 0), kFirstEvent);
         EXPECT_EQ(Cell(0, 1, 1), kSecondEvent);
         EXPECT_EQ(Cell(1, 0, 2), kPattern1Event);
         EXPECT_EQ(SampleOf(2, 5000), Ramp(5000));
       }},
      // What a short read leaves unread counts as zero bytes: channel settings 0 are enabled.
      {"empty file", truncate(0), Outcome::kLoaded,
       [&] {
         EXPECT_EQ(+p.channelCount, 8);
         EXPECT_EQ(+p.patternCount, 0);
         EXPECT_EQ(+p.orderCount, 0);
         EXPECT_EQ(+p.instrumentCount, 0);
       }},
      {"half a header", truncate(0x30), Outcome::kLoaded,
       [&] {
         EXPECT_EQ(+p.channelCount, 8);
         EXPECT_EQ(+p.speed, 0);
         EXPECT_EQ(+p.tempo, 0);
         // The missing first parapointer reads as 0: instrument 0's header is the file's own
         // start, the title's "t" its type and the header's 1Ah marker its volume.
         EXPECT_EQ(+p.instrumentCount, 3);
         EXPECT_EQ(Record(0).defaultVolume, 0x1A);
       }},
      {"header only", truncate(0x60), Outcome::kLoaded,
       [&] {
         EXPECT_EQ(+p.channelCount, 4);
         EXPECT_EQ(+p.tempo, 125);
         EXPECT_EQ(Cell(0, 0, 0), kEmpty);
         EXPECT_EQ(Record(2).length, 0);
       }},
      {"no sample data", truncate(0x200), Outcome::kLoaded,
       [&] {
         EXPECT_EQ(Record(0).length, 3000);
         EXPECT_EQ(SampleOf(0, 4), Bytes(4, kMark));
       }},
      // The samples are padded to whole paragraphs: the last byte is padding.
      {"last byte missing", truncate(good.size() - 1), Outcome::kLoaded,
       [&] { EXPECT_EQ(SampleOf(2, 5000), Ramp(5000)); }},
      {"last sample cut short", [](auto& f) { f.resize(SampleData(f, 2) + 4000); },
       Outcome::kLoaded,
       [&] {
         EXPECT_EQ(SampleOf(2, 4000), Ramp(4000));
         EXPECT_EQ(SampleOf(2, 4001).back(), kMark);
       }},
      // 128 orders are kept; the file's count of 255 still places the parapointers, here past
      // the real ones, so the patterns and instruments are read from other bytes.
      {"255 orders", [](auto& f) { f[0x20] = 0xFF; }, Outcome::kLoaded,
       [&] {
         EXPECT_EQ(+p.orderCount, 128);
         EXPECT_EQ(Bytes(p.orderList, p.orderList + 3), (Bytes{0, 1, 255}));
         EXPECT_EQ(+p.instrumentCount, 3);
         EXPECT_NE(Record(0).length, 3000);
       }},
      {"255 instruments", [](auto& f) { f[0x22] = 0xFF; }, Outcome::kRefusedByInstruments,
       [&] {
         // The three real records and as many as fit after them; none points outside.
         EXPECT_EQ(+p.instrumentCount, 14);
         EXPECT_EQ(Record(1).length, 100);
       }},
      {"204 patterns of 1 channel (320 x 204 bytes fit 64 KiB)",
       [](auto& f) {
         f[0x24] = 204;
         std::fill(f.begin() + 0x41, f.begin() + 0x60, 0xFF);
       },
       Outcome::kLoaded,
       [&] {
         EXPECT_EQ(+p.channelCount, 1);
         EXPECT_EQ(+p.patternCount, 204);
       }},
      {"205 patterns of 1 channel",
       [](auto& f) {
         f[0x24] = 205;  // 320 x 205 > 65,535
         std::fill(f.begin() + 0x41, f.begin() + 0x60, 0xFF);
       },
       Outcome::kRefusedByHeader, [] {}},
      {"every channel disabled",
       [](auto& f) { std::fill(f.begin() + 0x40, f.begin() + 0x60, 0x80); },
       Outcome::kRefusedByHeader, [&] { EXPECT_EQ(+p.channelCount, 0); }},
      {"pattern pointer past the end", [](auto& f) { PutWord(f, 0x6B, 0xFFFF); }, Outcome::kLoaded,
       [&] {
         EXPECT_EQ(Cell(0, 0, 0), kFirstEvent);
         EXPECT_EQ(Cell(1, 0, 2), kEmpty);
       }},
      // Only the first instrument parapointer is read; the others are 80 bytes apart from it.
      {"second instrument pointer past the end", [](auto& f) { PutWord(f, 0x65, 0xFFFF); },
       Outcome::kLoaded,
       [&] {
         EXPECT_EQ(Record(1).length, 100);
         EXPECT_EQ(SampleOf(1, 100), Ramp(100));
       }},
      {"packed length 65535", [](auto& f) { PutWord(f, PatternData(f, 1), 0xFFFF); },
       Outcome::kLoaded, [&] { EXPECT_EQ(Cell(1, 0, 2), kPattern1Event); }},
      {"packed length 0", [](auto& f) { PutWord(f, PatternData(f, 0), 0); }, Outcome::kLoaded,
       [&] {
         EXPECT_EQ(Cell(0, 0, 0), kEmpty);
         EXPECT_EQ(Cell(0, 1, 1), kEmpty);
         EXPECT_EQ(Cell(1, 0, 2), kPattern1Event);
       }},
      {"events for channel 31 over the first row",
       [](auto& f) {
         std::fill(f.begin() + PatternData(f, 0) + 2, f.begin() + PatternData(f, 0) + 40, 0xFF);
       },
       Outcome::kLoaded,
       [&] {
         for (int c = 0; c < 4; ++c) EXPECT_EQ(Cell(0, 0, c), kEmpty) << c;
       }},
      {"sample of 65535 bytes past the end",
       [](auto& f) { PutWord(f, InstrumentHeader(f, 2) + 0x10, 0xFFFF); }, Outcome::kLoaded,
       [&] {
         EXPECT_EQ(Record(2).length, 0xFFFF);
         EXPECT_EQ(SampleOf(2, 5000), Ramp(5000));
         EXPECT_EQ(SampleOf(2, 0xFFFF).back(), kMark);  // the file ended long before
       }},
      {"MemSeg FFFFFFh",
       [](auto& f) {
         f[InstrumentHeader(f, 1) + 0x0D] = 0xFF;
         PutWord(f, InstrumentHeader(f, 1) + 0x0E, 0xFFFF);
       },
       Outcome::kLoaded,
       [&] {
         EXPECT_EQ(SampleOf(1, 100), Bytes(100, kMark));
         EXPECT_EQ(SampleOf(2, 5000), Ramp(5000));  // placed after the 100 it did not get
       }},
      {"loop past the sample", [](auto& f) { PutWord(f, InstrumentHeader(f, 0) + 0x18, 0xF000); },
       Outcome::kLoaded, [&] { EXPECT_EQ(Record(0).loopEnd, 0xF000); }},
      {"loop end before loop begin",
       [](auto& f) {
         PutWord(f, InstrumentHeader(f, 0) + 0x14, 2500);
         PutWord(f, InstrumentHeader(f, 0) + 0x18, 10);
       },
       Outcome::kLoaded,
       [&] {
         EXPECT_EQ(Record(0).loopBegin, 2500);
         EXPECT_EQ(Record(0).loopEnd, 10);
       }},
      {"zero-length loop", [](auto& f) { PutWord(f, InstrumentHeader(f, 0) + 0x14, 2000); },
       Outcome::kLoaded,
       [&] {
         EXPECT_EQ(Record(0).loopBegin, 2000);
         EXPECT_EQ(Record(0).loopEnd, 2000);
       }},
      // Any type but 0 is read as a sample.
      {"AdLib instrument", [](auto& f) { f[InstrumentHeader(f, 1)] = 2; }, Outcome::kLoaded,
       [&] { EXPECT_EQ(SampleOf(1, 100), Ramp(100)); }},
      {"volume 255, speed 0, tempo 0",
       [](auto& f) {
         f[InstrumentHeader(f, 0) + 0x1C] = 0xFF;
         f[0x31] = 0;
         f[0x32] = 0;
       },
       Outcome::kLoaded,
       [&] {
         EXPECT_EQ(Record(0).defaultVolume, 255);
         EXPECT_EQ(+p.speed, 0);
         EXPECT_EQ(+p.tempo, 0);
       }},
      {"every header byte FFh (255 patterns of 4 channels)",
       [](auto& f) { std::fill(f.begin() + 0x20, f.begin() + 0x40, 0xFF); },
       Outcome::kRefusedByHeader, [&] { EXPECT_EQ(+p.patternCount, 255); }},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> f = good;
    c.edit(f);
    // A name of its own: DOS reports a file's first read that came short once a name.
    const std::string name = "case" + std::to_string(i) + ".s3m";
    const Outcome outcome = LoadMarked(f, name);
    EXPECT_EQ(outcome, c.outcome) << Name(outcome) << ", expected " << Name(c.outcome);
    // What is said of the file (the render tool, the explanations) is what the loader did:
    // refused when it refused, cut short when one of its reads came short.
    const SongCheck judged = CheckSong(f);
    EXPECT_EQ(judged.refusal.has_value(), outcome != Outcome::kLoaded)
        << judged.refusal.value_or("no refusal");
    EXPECT_EQ(judged.cut_short.has_value(), ReadCameShort(name))
        << judged.cut_short.value_or("not cut short");
    c.check();
    EXPECT_TRUE(machine().dos().ArenaIntact());
    if (outcome != Outcome::kRefusedByHeader) {
      EXPECT_LE(+p.orderCount, kOrderListBytes);
    }
    EXPECT_LE(+p.channelCount, kChannelSlots);
    if (outcome != Outcome::kLoaded) continue;
    StartMixing();
    Steps(30000);
    EXPECT_TRUE(machine().dos().ArenaIntact());
  }
}

}  // namespace
