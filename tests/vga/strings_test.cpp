#include <gtest/gtest.h>

#include <string>

#include "platform/pc.h"
#include "tests/vga/vga_fixture.h"
#include "vga/strings.h"

namespace {

class StringsTest : public VgaTest {};

TEST_F(StringsTest, LengthCountsInEightBits) {
  EXPECT_EQ(StringLength(Text("")), 0);
  EXPECT_EQ(StringLength(Text("start\n")), 6);
  EXPECT_EQ(StringLength(Text(std::string(255, 'x'))), 255);
  // The count wraps at 256: 256 gives 0, and 300 gives 300 - 256 = 44.
  EXPECT_EQ(StringLength(Text(std::string(256, 'x'))), 0);
  EXPECT_EQ(StringLength(Text(std::string(300, 'x'))), 44);
}

TEST_F(StringsTest, CopyIncludesTheTerminator) {
  const pc::Far dest = Alloc(1);
  Poke(dest, {9, 9, 9, 9, 9});
  StringCopy(dest, Text("abc"));
  EXPECT_EQ(Peek(dest, 5), (std::vector<uint8_t>{'a', 'b', 'c', 0, 9}));
}

TEST_F(StringsTest, IndexOfDoesNotStopAtTheTerminator) {
  EXPECT_EQ(StringIndexOf('c', Text("abc")), 2);
  EXPECT_EQ(StringIndexOf('a', Text("abc")), 0);
  // The explicit size 4 keeps the embedded zero in the string, so 'z' lies behind it at index 3.
  EXPECT_EQ(StringIndexOf('z', Text(std::string("ab\0z", 4))), 3);
  EXPECT_EQ(StringIndexOf(0, Text("abcd")), 4);
  EXPECT_EQ(StringCharAt(Text("abcd"), 2), 'c');
}

TEST_F(StringsTest, CompareIsUnsignedAndTheLongerIsGreater) {
  struct Case {
    std::string a, b;
    int16_t result;
  };
  // The "\x80" case tells the signedness: 128 is above 127, but as a signed char it would be -128
  // and compare lower.
  for (const Case& c : {Case{"abc", "abc", 0}, Case{"", "", 0}, Case{"abc", "abd", -1},
                        Case{"abd", "abc", 1}, Case{"ab", "abc", -1}, Case{"abc", "ab", 1},
                        Case{"\x80", "\x7F", 1}, Case{"a", "\xFF", -1}}) {
    EXPECT_EQ(StringCompare(Text(c.a), Text(c.b)), c.result) << c.a << " vs " << c.b;
  }
}

}  // namespace
