// A deterministic run's parameters as the page reads them: values that do not read are named
// and left out, bytes that are not printable ASCII make their value not read, and a run without
// bounds is refused with a sentence.
#include "host/web/page_parameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/option_values.h"

namespace {

using namespace std::string_literals;

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::string CaptureList(size_t count) {
  std::string list;
  for (size_t i = 1; i <= count; ++i) list += (i > 1 ? "," : "") + std::to_string(i);
  return list;
}

TEST(DeterministicParametersTest, ARunWithoutBoundsIsRefusedWithASentence) {
  const std::string too_many = CaptureList(web::kMaxCaptures + 1);
  struct Case {
    std::optional<std::string> frames;
    std::string captures, reason;
  };
  const Case cases[] = {
      {"0", "", "frames: '0' is not a number from 1 to 250000, so the run cannot start"},
      {"-5", "", "frames: '-5' is not a number"},
      {"NaN", "", "frames: 'NaN' is not a number"},
      {"1.5", "", "frames: '1.5' is not a number"},
      {"", "", "frames: '' is not a number"},
      {"250001", "", "frames: '250001' is not a number from 1 to 250000"},
      {"1000000000000", "", "frames: '1000000000000' is not a number"},
      {"99999999999999999999", "", "frames: '99999999999999999999' is not a number"},
      {"70\0"s
       "0",
       "", "frames: byte 3 (0x00) is not printable ASCII"},
      {"700", too_many, "capture: 257 retraces asked for, but a run keeps at most 256 screens"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> errors;
    web::DeterministicParameters parameters{"700:Esc", std::nullopt, c.captures, "", ""};
    if (c.frames) parameters.frames = *c.frames;
    EXPECT_FALSE(web::ReadDeterministicRun(parameters, errors).has_value()) << c.reason;
    ASSERT_EQ(errors.size(), 1u) << Joined(errors);
    EXPECT_EQ(errors[0].rfind(c.reason, 0), 0u) << errors[0];
    EXPECT_EQ(errors[0].find('\0'), std::string::npos);
  }
}

TEST(DeterministicParametersTest, ARunIsBoundedByItsFramesOrTheLimit) {
  std::vector<std::string> errors;
  const auto limited =
      web::ReadDeterministicRun({"", std::nullopt, CaptureList(web::kMaxCaptures), "", ""}, errors);
  ASSERT_TRUE(limited.has_value()) << Joined(errors);
  EXPECT_EQ(limited->max_frames, web::kMaxDeterministicFrames);
  EXPECT_EQ(limited->screenshots.size(), web::kMaxCaptures);
  const auto short_run = web::ReadDeterministicRun({"", "700", "699,600", "", ""}, errors);
  ASSERT_TRUE(short_run.has_value()) << Joined(errors);
  EXPECT_EQ(short_run->max_frames, 700u);
  ASSERT_EQ(short_run->screenshots.size(), 2u);
  EXPECT_EQ(short_run->screenshots[0].frame, 600u);
  EXPECT_EQ(short_run->screenshots[1].frame, 699u);
  EXPECT_TRUE(errors.empty()) << Joined(errors);
}

// A value with a byte that does not read is left out whole, never cut at that byte; the run
// keeps the rest. White space between keys reads, a tab and a line break too.
TEST(DeterministicParametersTest, AValueWithAByteThatDoesNotReadIsLeftOutWhole) {
  struct Case {
    std::string keys, sb, error;
    size_t key_events;
  };
  const Case cases[] = {
      {"700:Enter\0 800:Esc"s, "", "keys: byte 10 (0x00) is not printable ASCII", 0},
      {"700:Enter \xEF\xBF\xBD", "", "keys: byte 11 (0xEF) is not printable ASCII", 0},
      {"700:Enter\t800:Esc\n",
       "220,5,1\0"s
       "9",
       "sb: byte 8 (0x00) is not printable ASCII", 4},
      {"700:Enter\x7F", "", "keys: byte 10 (0x7F) is not printable ASCII", 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> errors;
    const auto options = web::ReadDeterministicRun({c.keys, "900", "", c.sb, ""}, errors);
    ASSERT_TRUE(options.has_value()) << c.error;
    ASSERT_EQ(errors.size(), 1u) << Joined(errors);
    EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << errors[0];
    EXPECT_EQ(options->keys.size(), c.key_events) << c.error;
    EXPECT_EQ(host::FormatSoundBlaster(options->sound_blaster), "220,5,1");
    EXPECT_EQ(options->max_frames, 900u);
  }
}

}  // namespace
