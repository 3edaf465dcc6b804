// Programs written elsewhere read the built pictures and song: ImageMagick and a tracker player.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/tools/built_files.h"
#include "tests/tools/s3m_file.h"

namespace {

// The number after "label" in a tool's report, or -1.
int Field(const std::string& report, const std::string& label) {
  std::smatch m;
  // The label goes into the pattern as regular expression text, matches case-sensitively, and the
  // first match wins. The class after it skips dot leaders and colons, so "Channels.....: 8" gives
  // 8.
  if (!std::regex_search(report, m, std::regex(label + "[ .:]*([0-9]+)"))) return -1;
  return std::stoi(m[1]);
}

class PictureToolTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PictureToolTest, IdentifyReadsA320By200PictureWith256Colours) {
  if (!HaveProgram("identify")) GTEST_SKIP() << "ImageMagick's identify is not installed";
  const std::string path = BuiltPath(GetParam());
  // The format string has no newline and the errors are merged in, so a warning from the tool also
  // breaks the exact match.
  EXPECT_EQ(Shell("identify -format '%m %w %h' '" + path + "' 2>&1"), "PCX 320 200");
  EXPECT_EQ(Field(Shell("identify -verbose '" + path + "' 2>&1"), "Colormap entries"), 256);
}

INSTANTIATE_TEST_SUITE_P(BothPictures, PictureToolTest,
                         ::testing::Values("SMENU.PCX", "SPRITES.PCX"));

class SongToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    song_ = ReadS3m(ReadBuilt("veldrin.s3m"));
    // A fatal failure here keeps the test body from running, so the bodies can rely on a song that
    // was read.
    ASSERT_EQ(song_.error, "");
  }
  // Orders up to the end marker, as trackers count them.
  int TrackerOrders() const {
    // The count is tested before the entry is read, so a list with no 255 ends at order_count.
    // Orders 0, 1, 2, 255 give 3.
    int n = 0;
    while (n < song_.order_count && song_.orders[n] != 255) ++n;
    return n;
  }
  S3mFile song_;
};

TEST_F(SongToolTest, Openmpt123ReadsEightChannelsAndTheCounts) {
  if (!HaveProgram("openmpt123")) GTEST_SKIP() << "openmpt123 is not installed";
  const std::string info = Shell("openmpt123 --info '" + BuiltPath("veldrin.s3m") + "' 2>&1");
  EXPECT_NE(info.find("s3m"), std::string::npos) << info;
  EXPECT_EQ(Field(info, "Channels"), 8) << info;
  EXPECT_EQ(Field(info, "Patterns"), song_.pattern_count) << info;
  EXPECT_EQ(Field(info, "Orders"), TrackerOrders()) << info;
  EXPECT_EQ(Field(info, "Samples"), song_.instrument_count) << info;
  // The checks above only show that two readers agree; this floor also fails a song that both read
  // as nearly empty.
  EXPECT_GE(song_.instrument_count, 25);
}

TEST_F(SongToolTest, XmpLoadsEightChannelsAndTheCounts) {
  if (!HaveProgram("xmp")) GTEST_SKIP() << "xmp is not installed";
  // The module is loaded but not played, so the test does not last as long as the song.
  const std::string info = Shell("xmp --load-only '" + BuiltPath("veldrin.s3m") + "' 2>&1");
  EXPECT_NE(info.find("Scream Tracker 3"), std::string::npos) << info;
  EXPECT_EQ(Field(info, "Channels"), 8) << info;
  EXPECT_EQ(Field(info, "Patterns"), song_.pattern_count) << info;
  EXPECT_EQ(Field(info, "Instruments"), song_.instrument_count) << info;
}

}  // namespace
