// The built song against what the intro's player can hold and play.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/tools/built_files.h"
#include "tests/tools/s3m_file.h"

namespace {

constexpr int kChannels = 8;
constexpr int kEffectChannel = 6;  // the seventh, where the menus play their sounds
constexpr double kCardRate = 1'000'000.0 / 22.0;

class SongTest : public ::testing::Test {
 protected:
  void SetUp() override {
    song_ = ReadS3m(ReadBuilt("veldrin.s3m"));
    ASSERT_EQ(song_.error, "");
  }
  S3mFile song_;
};

TEST_F(SongTest, EnablesEightChannelsFromTheFirst) {
  for (int c = 0; c < 32; ++c) {
    if (c < kChannels) {
      EXPECT_LT(song_.channel_settings[c], 0x20) << "channel " << c;
    } else {
      EXPECT_GE(song_.channel_settings[c], 0x20) << "channel " << c;
    }
  }
}

TEST_F(SongTest, FitsThePlayersMemory) {
  EXPECT_LE(song_.pattern_count, 25);
  EXPECT_LE(320 * kChannels * song_.pattern_count, 65535);
  EXPECT_LE(song_.order_count, 128);
  EXPECT_GE(song_.instrument_count, 25);
  size_t used = 16 * song_.samples.size();
  for (const auto& s : song_.samples) used += s.length;
  EXPECT_LE(used, 262144u);
}

TEST_F(SongTest, SamplesLoopOnlyWhereFlaggedAndStayInside) {
  for (size_t i = 0; i < song_.samples.size(); ++i) {
    const S3mSample& s = song_.samples[i];
    SCOPED_TRACE("instrument " + std::to_string(i + 1));
    EXPECT_EQ(s.type, 1);
    EXPECT_GT(s.length, 0u);
    EXPECT_LE(s.length, 65535u);
    EXPECT_EQ(s.c2spd, 8363u);
    if (s.flags & 1) {
      EXPECT_LT(s.loop_begin, s.loop_end);
      EXPECT_LE(s.loop_end, s.length);
    } else {
      EXPECT_EQ(s.loop_end, 0u);
    }
  }
}

// A loop's last byte leads into its first no harder than any step inside the loop does.
TEST_F(SongTest, LoopsJoinWithoutAClick) {
  for (size_t i = 0; i < song_.samples.size(); ++i) {
    const S3mSample& s = song_.samples[i];
    if (!(s.flags & 1) || s.loop_end > s.data.size() || s.loop_end < s.loop_begin + 2) continue;
    int inside = 0;
    for (uint32_t k = s.loop_begin; k + 1 < s.loop_end; ++k)
      inside = std::max(inside, std::abs(s.data[k + 1] - s.data[k]));
    EXPECT_LE(std::abs(s.data[s.loop_begin] - s.data[s.loop_end - 1]), inside)
        << "instrument " << i + 1;
  }
}

// The menus start 22, 23 and 25 at notes 32, 42 and 48 from their second byte at volume 63.
TEST_F(SongTest, InterfaceSoundsAreShortOneShotsThatStartAtOnce) {
  for (int number : {22, 23, 25}) {
    ASSERT_GE(song_.instrument_count, number);
    const S3mSample& s = song_.samples[number - 1];
    SCOPED_TRACE("instrument " + std::to_string(number));
    EXPECT_EQ(s.flags & 1, 0);
    // Note 32 is the slowest of the three: 2^(-3/12) of the sample's own rate.
    const double seconds_at_32 = s.length / (8363.0 * std::exp2(-3.0 / 12.0));
    EXPECT_LT(seconds_at_32, 0.35);
    int peak = 0;
    for (size_t k = 1; k < std::min<size_t>(s.data.size(), 400); ++k)
      peak = std::max(peak, std::abs(s.data[k] - 128));
    EXPECT_GT(peak, 64) << "quiet in its first 50 ms";
  }
}

TEST_F(SongTest, UsesOnlyWhatThePlayerPlays) {
  const std::set<int> played = {1, 2, 3, 5, 6, 10, 15, 20};  // A B C E F J O T
  for (int p = 0; p < song_.pattern_count; ++p) {
    for (int r = 0; r < 64; ++r) {
      for (int c = 0; c < 32; ++c) {
        const S3mCell& cell = song_.patterns[p][r][c];
        if (!cell.present) continue;
        SCOPED_TRACE("pattern " + std::to_string(p) + " row " + std::to_string(r) + " channel " +
                     std::to_string(c + 1));
        EXPECT_LT(c, kChannels);
        EXPECT_NE(c, kEffectChannel) << "the effect channel holds an event";
        if (cell.command != 0) {
          EXPECT_TRUE(played.count(cell.command)) << int(cell.command);
        }
        if (cell.volume != 0xFF) {
          EXPECT_LE(cell.volume, 64);
        }
        if (cell.note != 0xFF) {
          // Every note names its instrument: the player silences a note without one.
          EXPECT_GE(cell.instrument, 1);
          EXPECT_LE(cell.instrument, song_.instrument_count);
          const int index = 12 * ((cell.note >> 4) - 1) + (cell.note & 0x0F) - 1;
          EXPECT_GE(index, 0);
          EXPECT_LT(index, 108);
        }
      }
    }
  }
}

// Follows the orders as the player does and times the rows at the card's real rate.
struct Playthrough {
  double seconds_to_jump_back = 0;
  std::set<int> entries_played;
  bool valid_patterns = true;
};

Playthrough Follow(const S3mFile& song) {
  Playthrough run;
  int speed = song.speed, tempo = song.tempo, order = 0, row = 0;
  bool jumped_back = false;
  std::set<std::pair<int, int>> seen;
  while (seen.insert({order, row}).second) {
    run.entries_played.insert(order);
    if (song.orders[order] >= song.pattern_count) {
      run.valid_patterns = false;
      break;
    }
    int next_order = -1;
    bool pattern_break = false;
    for (const S3mCell& cell : song.patterns[song.orders[order]][row]) {
      if (cell.command == 1) speed = cell.info;
      if (cell.command == 20) tempo = cell.info;
      if (cell.command == 2) next_order = cell.info;
      if (cell.command == 3) pattern_break = true;
    }
    const long steps = 6'732'000L * speed / (64L * tempo);
    if (!jumped_back) run.seconds_to_jump_back += steps / kCardRate;
    if (next_order >= 0) {
      jumped_back = jumped_back || next_order <= order;
      order = next_order >= song.order_count - 1 ? 0 : next_order;
      row = 0;
    } else if (pattern_break || ++row == 64) {
      row = 0;
      if (++order >= song.order_count - 1) {
        order = 0;
        jumped_back = true;
      }
    }
  }
  return run;
}

TEST_F(SongTest, PlaysOneToThreeMinutesBeforeItLoops) {
  const Playthrough run = Follow(song_);
  EXPECT_TRUE(run.valid_patterns);
  EXPECT_GE(run.seconds_to_jump_back, 60.0);
  EXPECT_LE(run.seconds_to_jump_back, 180.0);
}

TEST_F(SongTest, NeverNeedsTheOrderListsLastEntry) {
  const Playthrough run = Follow(song_);
  EXPECT_FALSE(run.entries_played.count(song_.order_count - 1));
  // Trackers end the list at the marker that the player never reaches.
  EXPECT_EQ(song_.orders.back(), 255);
}

// E and F move the fraction byte of a channel's step by info / 8 per tick, without a carry
// into the whole part: a slide that runs past 0 or 255 would jump by a whole step.
TEST_F(SongTest, SlidesStayInsideTheirStepsFraction) {
  const auto table = ReadBuilt("NOTTABLE.SB");
  ASSERT_EQ(table.size(), 216u);
  int slides = 0;
  for (int p = 0; p < song_.pattern_count; ++p) {
    for (int c = 0; c < kChannels; ++c) {
      int fraction = -1, speed = song_.speed;
      for (int r = 0; r < 64; ++r) {
        const S3mCell& cell = song_.patterns[p][r][c];
        if (cell.command == 1) speed = cell.info;
        if (cell.note != 0xFF) {
          const int index = 12 * ((cell.note >> 4) - 1) + (cell.note & 0x0F) - 1;
          fraction = table[2 * index + 1];
        }
        if (cell.command != 5 && cell.command != 6) continue;
        ++slides;
        SCOPED_TRACE("pattern " + std::to_string(p) + " row " + std::to_string(r));
        ASSERT_GE(fraction, 0) << "a slide before any note";
        EXPECT_EQ(cell.info % 8, 0);
        const int per_tick = (cell.command == 6 ? 1 : -1) * cell.info / 8;
        fraction += per_tick * (speed - 1);
        EXPECT_GE(fraction, 0);
        EXPECT_LE(fraction, 255);
      }
    }
  }
  EXPECT_GT(slides, 0);
}

}  // namespace
