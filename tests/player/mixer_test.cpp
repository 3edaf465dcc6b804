#include <gtest/gtest.h>

#include <vector>

#include "player/mixer.h"
#include "startup/data_segment.h"
#include "tests/player/player_fixture.h"

namespace {

using s3m::Command;
using s3m::Note;

// Note byte 25h: 12 x (2 - 1) + (5 - 1) = 16, the test table's step 0001h, one sample byte
// per output byte.
constexpr uint8_t kNote16 = Note(2, 5);
// Speed 1 at tempo 255: 6,732,000 / 16,320 = 412 steps a row.
constexpr int kFastRow = 412;

// The mix of one channel playing byte s at volume 64: ((s - 128) / 2, toward zero) + 128.
uint8_t OneOf1(int s) {
  return static_cast<uint8_t>((s - 128) / 2 + 128);
}

class MixerTest : public PlayerTest {
 protected:
  void SetUp() override { Init(); }
  // Loads, starts mixing and plays the song's opening row of silence.
  void Play(const s3m::Module& m) {
    ASSERT_EQ(Load(m), 0);
    StartMixing();
    const std::vector<uint8_t> silence = Steps(player().samplesPerRow);
    ASSERT_EQ(silence, std::vector<uint8_t>(silence.size(), 0x80));
  }
};

s3m::Module Fast(int channels, int patterns = 1) {
  s3m::Module m = SimpleModule(channels, patterns);
  m.initial_speed = 1;
  m.initial_tempo = 255;
  return m;
}

TEST_F(MixerTest, RowAndTickLengths) {
  const struct {
    uint8_t speed, tempo;
    uint16_t row, tick;
  } cases[] = {
      {6, 125, 5049, 841},
      {1, 255, 412, 412},
      {3, 32, 9861, 3287},
      // Lengths that cannot be formed: 0 counts as 1, and rows are at most 65,535 steps.
      {20, 32, 65535, 3276},
      {0, 125, 841, 841},
      {6, 0, 65535, 10922},
      {0, 0, 65535, 65535},
  };
  for (const auto& c : cases) {
    s3m::Module m = SimpleModule(1);
    m.initial_speed = c.speed;
    m.initial_tempo = c.tempo;
    ASSERT_EQ(Load(m), 0);
    StartMixing();
    EXPECT_EQ(+player().samplesPerRow, c.row) << int{c.speed} << "/" << int{c.tempo};
    EXPECT_EQ(+player().samplesPerTick, c.tick) << int{c.speed} << "/" << int{c.tempo};
  }
}

TEST_F(MixerTest, VolumeScalesTowardZeroAndTheMixDividesByChannelsPlusOne) {
  s3m::Module m = Fast(1, 1);
  m.patterns[0].rows[0][0] = {kNote16, 1, s3m::kNoVolume, 0, 0};
  m.patterns[0].rows[1][0] = {kNote16, 1, 32, 0, 0};
  m.instruments = {Sample({0, 1, 127, 129, 255, 0x81, 0x7F, 0x00}, 64)};
  ASSERT_NO_FATAL_FAILURE(Play(m));
  EXPECT_EQ(Steps(8), (std::vector<uint8_t>{OneOf1(0), OneOf1(1), 128, 128, OneOf1(255), 128, 128,
                                            OneOf1(0)}));
  Steps(kFastRow - 8);  // the sample ended: silence to the row's end
  // Volume 32: 81h and 7Fh both scale to 80h; 00h to 40h, which mixes to 60h.
  // The others: 0 -> -64 -> 96; 1 -> -63 -> 97; 127 -> -0 -> 128; 129 -> 0; 255 -> 63 -> 159.
  EXPECT_EQ(Steps(8), (std::vector<uint8_t>{96, 97, 128, 128, 159, 128, 128, 96}));
}

TEST_F(MixerTest, FourFullChannelsMixTo229) {
  s3m::Module m = Fast(4);
  for (int c = 0; c < 4; ++c) m.patterns[0].rows[0][c] = {kNote16, 1, s3m::kNoVolume, 0, 0};
  m.instruments = {Sample(std::vector<uint8_t>(100, 0xFF))};
  ASSERT_NO_FATAL_FAILURE(Play(m));
  EXPECT_EQ(Step(), 229);
}

TEST_F(MixerTest, VolumesAbove64PlayAs64) {
  s3m::Module m = Fast(1);
  m.patterns[0].rows[0][0] = {kNote16, 1, 200, 0, 0};
  m.patterns[0].rows[1][0] = {kNote16, 2, s3m::kNoVolume, 0, 0};
  m.instruments = {Sample(std::vector<uint8_t>(1000, 0x00)),
                   Sample(std::vector<uint8_t>(1000, 0xFF), 99)};
  ASSERT_NO_FATAL_FAILURE(Play(m));
  EXPECT_EQ(Step(), OneOf1(0));
  Steps(kFastRow - 1);
  EXPECT_EQ(Step(), OneOf1(255));
}

TEST_F(MixerTest, LoopsWrapTheOvershootAndAZeroLengthLoopPlaysToTheEnd) {
  s3m::Module m = Fast(1);
  m.patterns[0].rows[0][0] = {kNote16, 1, s3m::kNoVolume, 0, 0};
  m.patterns[0].rows[1][0] = {kNote16, 2, s3m::kNoVolume, 0, 0};
  s3m::Instrument looped = Sample(Ramp(300));
  looped.loop = true;
  looped.loop_begin = 100;
  looped.loop_end = 200;
  s3m::Instrument zero = looped;
  zero.loop_begin = zero.loop_end = 50;
  m.instruments = {looped, zero};
  ASSERT_NO_FATAL_FAILURE(Play(m));
  Step();
  player().channels[0].position = 230;
  EXPECT_EQ(Step(), OneOf1(130));
  EXPECT_EQ(Step(), OneOf1(131));
  Steps(kFastRow - 3);
  // The zero-length loop at 50: bytes 49, 50, 51 follow one another, and the sample ends.
  Steps(49);
  EXPECT_EQ(Steps(3), (std::vector<uint8_t>{OneOf1(49), OneOf1(50), OneOf1(51)}));
  Steps(300 - 52);
  EXPECT_EQ(Step(), 0x80);
  EXPECT_EQ(+player().channels[0].instrument, 0);
}

TEST_F(MixerTest, NotesThatSilenceTheirChannel) {
  s3m::Module m = Fast(1);
  auto& rows = m.patterns[0].rows;
  rows[0][0] = {kNote16, 1, s3m::kNoVolume, 0, 0};
  rows[1][0] = {kNote16, 0, s3m::kNoVolume, 0, 0};  // instrument byte 0
  rows[2][0] = {kNote16, 1, s3m::kNoVolume, 0, 0};
  rows[3][0] = {kNote16, 9, s3m::kNoVolume, 0, 0};  // past the one instrument
  rows[4][0] = {kNote16, 1, s3m::kNoVolume, 0, 0};
  rows[5][0] = {s3m::kNoteOff, 1, s3m::kNoVolume, 0, 0};  // index 181, past NoteTable
  m.instruments = {Sample(std::vector<uint8_t>(5000, 0xC0))};
  ASSERT_NO_FATAL_FAILURE(Play(m));
  for (int row = 0; row < 6; ++row) {
    const std::vector<uint8_t> bytes = Steps(kFastRow);
    EXPECT_EQ(bytes.front(), row % 2 == 0 ? 160 : 128) << "row " << row;
    EXPECT_EQ(bytes.back(), bytes.front()) << "row " << row;
  }
}

// Five patterns whose row 0 plays instrument k + 1 (byte 10h x (k + 1)) and breaks at once;
// Row() tells which pattern a row came from by the byte it plays.
class SequenceTest : public MixerTest {
 protected:
  s3m::Module Song() {
    s3m::Module m = Fast(1, 5);
    for (int k = 0; k < 5; ++k) {
      m.patterns[k].rows[0][0] = {kNote16, static_cast<uint8_t>(k + 1), s3m::kNoVolume,
                                  Command('C'), 0};
      m.instruments.push_back(
          Sample(std::vector<uint8_t>(40000, static_cast<uint8_t>(0x90 + 0x10 * k))));
      m.instruments.back().loop_end = 40000;  // sounds until the next note
    }
    return m;
  }
  int Row() {
    const std::vector<uint8_t> bytes = Steps(player().samplesPerRow);
    for (int k = 0; k < 5; ++k) {
      if (bytes.front() == OneOf1(0x90 + 0x10 * k)) return k;
    }
    return -1;
  }
  std::vector<int> Rows(int count) {
    std::vector<int> rows;
    for (int i = 0; i < count; ++i) rows.push_back(Row());
    return rows;
  }
};

TEST_F(SequenceTest, TheLastOrderIsNeverPlayed) {
  s3m::Module m = Song();
  m.orders = {0, 1, 2, 3, 4};
  ASSERT_NO_FATAL_FAILURE(Play(m));
  EXPECT_EQ(Rows(9), (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0}));
}

TEST_F(SequenceTest, PositionJump) {
  s3m::Module m = Song();
  m.orders = {0, 1, 2, 3, 4, 255};
  m.patterns[1].rows[0][0].command = Command('B');
  m.patterns[1].rows[0][0].info = 3;
  m.patterns[3].rows[0][0].command = Command('B');
  m.patterns[3].rows[0][0].info = 5;  // orderCount - 1 or more: order 0
  ASSERT_NO_FATAL_FAILURE(Play(m));
  EXPECT_EQ(Rows(6), (std::vector<int>{0, 1, 3, 0, 1, 3}));
}

TEST_F(SequenceTest, PatternBreakToARow) {
  s3m::Module m = Song();
  m.orders = {0, 1, 255};
  m.patterns[0].rows[0][0].info = 5;  // C05: row 5 of the same pattern
  m.patterns[0].rows[5][0] = {kNote16, 3, s3m::kNoVolume, 0, 0};
  m.patterns[0].rows[6][0] = {kNote16, 2, s3m::kNoVolume, Command('C'), 0};
  ASSERT_NO_FATAL_FAILURE(Play(m));
  EXPECT_EQ(Rows(5), (std::vector<int>{0, 2, 1, 1, 0}));
}

TEST_F(SequenceTest, OrderEntriesWithoutAPatternPlayNoEvents) {
  s3m::Module m = Song();
  m.orders = {0, 254, 200, 1, 255};
  ASSERT_NO_FATAL_FAILURE(Play(m));
  EXPECT_EQ(Row(), 0);
  // Orders 1 and 2 name no pattern: 64 rows each in which nothing new starts.
  for (int i = 0; i < 128; ++i) ASSERT_EQ(Row(), 0) << i;
  EXPECT_EQ(Row(), 1);
}

TEST_F(SequenceTest, OrderCountZeroStaysInsideTheOrderList) {
  std::vector<uint8_t> f = s3m::Write(Song());
  f[0x20] = 0;
  ASSERT_EQ(LoadBytes(f), 0);
  StartMixing();
  for (int i = 0; i < 300; ++i) {
    Steps(player().samplesPerRow);
    ASSERT_LT(+player().orderIndex, kOrderListBytes);
  }
}

TEST_F(MixerTest, SetSpeedAndTempoChangeTheRowAtOnce) {
  s3m::Module m = Fast(2);
  m.patterns[0].rows[0][1] = {s3m::kNoNote, 0, s3m::kNoVolume, Command('A'), 3};
  m.patterns[0].rows[1][0] = {s3m::kNoNote, 0, s3m::kNoVolume, Command('T'), 0x80};
  ASSERT_NO_FATAL_FAILURE(Play(m));
  Step();
  // Speed 3 at tempo 255: 20,196,000 / 16,320 = 1,237 steps, ticks of 412.
  EXPECT_EQ(+player().speed, 3);
  EXPECT_EQ(+player().samplesPerRow, 1237);
  EXPECT_EQ(+player().samplesPerTick, 412);
  EXPECT_EQ(+player().tickCountdown, 411);
  EXPECT_EQ(+player().channels[1].command, 0);
  Steps(1236);
  EXPECT_EQ(+player().row, 1);
  Step();
  // Tempo 128: 20,196,000 / 8,192 = 2,465.
  EXPECT_EQ(+player().samplesPerRow, 2465);
  EXPECT_EQ(+player().samplesPerTick, 821);
}

// Speed 5, tempo 255: rows of 2,062 steps, ticks of 412. The tick clock starts at playback:
// the channel pass sees a new tick at steps 413 + 412 m. Row 0 runs from step 2,063 on, so
// within it the ticks start at steps 2,473 (row count 410, not yet a full tick into the row),
// 2,885, 3,297, 3,709 and 4,121.
class TickTest : public MixerTest {
 protected:
  uint16_t StepAfter(int step) {
    Steps(step - done_);
    done_ = step;
    return player().channels[0].step;
  }
  void PlayOne(uint8_t note, uint8_t command, uint8_t info) {
    s3m::Module m = SimpleModule(1);
    m.initial_speed = 5;
    m.initial_tempo = 255;
    m.patterns[0].rows[0][0] = {note, 1, s3m::kNoVolume, command, info};
    m.instruments = {Sample(Ramp(65000))};
    ASSERT_EQ(Load(m), 0);
    StartMixing();
    ASSERT_EQ(+player().samplesPerRow, 2062);
  }
  int done_ = 0;
};

TEST_F(TickTest, SlideUpFromTheSecondTickOfTheRow) {
  PlayOne(kNote16, Command('F'), 8);
  EXPECT_EQ(StepAfter(2063), 0x0001);
  EXPECT_EQ(StepAfter(2884), 0x0001);
  EXPECT_EQ(StepAfter(2885), 0x0101);
  EXPECT_EQ(StepAfter(3297), 0x0201);
  EXPECT_EQ(StepAfter(4121), 0x0401);
  EXPECT_EQ(StepAfter(4600), 0x0401);  // row 1 has no command
}

TEST_F(TickTest, SlideUpByOneChangesTheLowByte) {
  PlayOne(kNote16, Command('F'), 1);
  EXPECT_EQ(StepAfter(2885), 0x0021);
}

TEST_F(TickTest, SlideDownWrapsAsAWord) {
  PlayOne(kNote16, Command('E'), 8);
  EXPECT_EQ(StepAfter(2885), 0xFF01);
  EXPECT_EQ(StepAfter(3297), 0xFE01);
}

TEST_F(TickTest, ArpeggioCyclesThroughThreeNotes) {
  PlayOne(Note(4, 5), Command('J'), 0x37);  // base note 40
  EXPECT_EQ(StepAfter(2472), TestStep(40));
  EXPECT_EQ(StepAfter(2473), TestStep(43));
  EXPECT_EQ(StepAfter(2885), TestStep(47));
  EXPECT_EQ(StepAfter(3297), TestStep(40));
  EXPECT_EQ(StepAfter(3709), TestStep(43));
}

TEST_F(TickTest, ArpeggioPastTheTableKeepsTheStep) {
  PlayOne(Note(9, 12), Command('J'), 0xF1);  // base note 107: 122 has no entry, 108 neither
  EXPECT_EQ(StepAfter(2473), TestStep(107));
  EXPECT_EQ(StepAfter(2885), TestStep(107));
}

TEST_F(TickTest, VibratoLeavesTheStep) {
  PlayOne(kNote16, Command('H'), 0x44);
  EXPECT_EQ(StepAfter(4121), 0x0001);
}

TEST_F(MixerTest, SampleOffsetAfterANote) {
  s3m::Module m = Fast(1);
  m.patterns[0].rows[0][0] = {kNote16, 1, s3m::kNoVolume, Command('O'), 0x10};
  std::vector<uint8_t> data(8000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i >> 8);
  m.instruments = {Sample(data)};
  ASSERT_NO_FATAL_FAILURE(Play(m));
  // Byte 0, then bytes 1001h and on (value 10h each).
  EXPECT_EQ(Steps(3), (std::vector<uint8_t>{OneOf1(0), OneOf1(0x10), OneOf1(0x10)}));
  EXPECT_EQ(+player().channels[0].position, 0x1003);
  EXPECT_EQ(+player().channels[0].command, 0);
}

TEST_F(MixerTest, IdleAndFullBlocksProduceNothing) {
  ASSERT_EQ(Load(Fast(1)), 0);
  MixStep();  // never started
  EXPECT_EQ(+player().writeIndex, 0);
  StartMixing();
  player().writeIndex = 0x8100;
  MixStep();
  EXPECT_EQ(+player().writeIndex, 0x8100);
  EXPECT_EQ(+player().blockReady, 0);
  MixStep();
  EXPECT_EQ(+player().writeIndex, 0x8100);
}

}  // namespace
