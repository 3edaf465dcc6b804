#include "startup/file_access.h"

#include <gtest/gtest.h>

#include "tests/startup/startup_fixture.h"

namespace {

class FileAccessTest : public StartupTest {
 public:
  uint16_t& fileError() { return Data().startup.fileError; }
  int16_t Open(const std::string& name, uint8_t mode) { return FileOpen(Text(name), mode); }
  int16_t OpenOk(const std::string& name, uint8_t mode) {
    const int16_t handle = Open(name, mode);
    EXPECT_GE(handle, 5) << name;
    return handle;
  }
  void Write(uint16_t handle, const std::string& text) {
    for (char c : text) EXPECT_EQ(FileWriteByte(handle, static_cast<uint8_t>(c)), 0);
  }
};

TEST_F(FileAccessTest, OpenModes) {
  program().WriteFile("KEEP.DAT", "abcdef");
  program().WriteFile("CUT.DAT", "abcdef");

  const int16_t keep = OpenOk("keep.dat", 1);  // names match in any case
  // Mode 1 neither empties the file nor moves to its end: two bytes are replaced at the start and
  // "cdef" stays.
  Write(keep, "XY");
  EXPECT_EQ(FileClose(keep), 0);
  EXPECT_EQ(program().ReadFile("KEEP.DAT"), "XYcdef");

  // Mode 3 empties an existing file on opening, before any write, and creates a missing one.
  const int16_t cut = OpenOk("CUT.DAT", 3);
  EXPECT_EQ(FileClose(cut), 0);
  EXPECT_EQ(program().ReadFile("CUT.DAT"), "");

  const int16_t made = OpenOk("NEW.DAT", 3);
  Write(made, "hello");
  FileClose(made);
  EXPECT_EQ(program().ReadFile("NEW.DAT"), "hello");

  const int16_t both = OpenOk("NEW.DAT", 2);
  // Reading and writing share one position in mode 2. After two bytes are read, "LP" lands on
  // bytes 2 and 3 and turns "hello" into "heLPo".
  EXPECT_EQ(FileRead(both, 2, Buffer()), 2);
  Write(both, "LP");
  FileClose(both);
  EXPECT_EQ(program().ReadFile("NEW.DAT"), "heLPo");
  EXPECT_EQ(fileError(), 0);
}

TEST_F(FileAccessTest, FailuresReturnMinusOneAndKeepDosErrorCode) {
  program().WriteFile("READ.ME", "text");
  struct Case {
    const char* what;
    int32_t (*call)(FileAccessTest&);
    uint16_t error;
  };
  const Case cases[] = {
      {"open missing", [](FileAccessTest& t) -> int32_t { return t.Open("NONE.DAT", 0); }, 2},
      {"open in missing dir",
       [](FileAccessTest& t) -> int32_t { return t.Open("NODIR\\A.DAT", 0); }, 3},
      {"write to a file opened for reading",
       [](FileAccessTest& t) -> int32_t {
         return FileWriteByte(static_cast<uint16_t>(t.OpenOk("READ.ME", 0)), 0x41);
       },
       5},
      {"read a bad handle",
       [](FileAccessTest& t) -> int32_t { return FileRead(99, 1, t.Buffer()); }, 6},
      {"close a bad handle", [](FileAccessTest&) -> int32_t { return FileClose(42); }, 6},
      {"seek a bad handle", [](FileAccessTest&) -> int32_t { return FileSeek(42, 0, 0); }, 6},
      {"size of a bad handle", [](FileAccessTest&) -> int32_t { return FileSize(42); }, 6},
      {"seek from origin 3",
       [](FileAccessTest& t) -> int32_t {
         return FileSeek(static_cast<uint16_t>(t.OpenOk("READ.ME", 0)), 0, 3);
       },
       1},
  };
  for (const Case& c : cases) {
    fileError() = 0;
    EXPECT_EQ(c.call(*this), -1) << c.what;
    EXPECT_EQ(fileError(), c.error) << c.what;
  }
  // A success leaves the last error in place.
  const int16_t handle = OpenOk("READ.ME", 0);
  EXPECT_EQ(FileRead(static_cast<uint16_t>(handle), 4, Buffer()), 4);
  EXPECT_EQ(FileClose(static_cast<uint16_t>(handle)), 0);
  EXPECT_EQ(fileError(), 1);
  EXPECT_EQ(FileClose(static_cast<uint16_t>(handle)), -1);
  EXPECT_EQ(fileError(), 6);
}

TEST_F(FileAccessTest, ReadsComeUpShortAtTheEnd) {
  program().WriteFile("TEN.DAT", "0123456789");
  const auto handle = static_cast<uint16_t>(OpenOk("TEN.DAT", 0));
  EXPECT_EQ(FileRead(handle, 4, Buffer()), 4);
  EXPECT_EQ(BufferText(4), "0123");
  // Six of the ten bytes are left. Reaching the end is no error: the count comes up short, then 0.
  EXPECT_EQ(FileRead(handle, 100, Buffer()), 6);
  EXPECT_EQ(BufferText(6), "456789");
  EXPECT_EQ(FileRead(handle, 100, Buffer()), 0);
}

TEST_F(FileAccessTest, ScratchReadsPastTheEndRepeatTheLastBytesAndReportNothing) {
  program().WriteFile("AB.DAT", "AB");
  const auto handle = static_cast<uint16_t>(OpenOk("AB.DAT", 0));
  EXPECT_EQ(FileReadByte(handle), 'A');
  EXPECT_EQ(FileReadByte(handle), 'B');
  // Nothing is read, so the scratch still holds the 'B' from before and the caller cannot see the
  // end of the file.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(FileReadByte(handle), 'B');
  // A bad handle reads nothing either, and leaves fileError alone.
  EXPECT_EQ(FileReadByte(77), 'B');
  EXPECT_EQ(fileError(), 0);
}

TEST_F(FileAccessTest, ByteWritesGoThroughTheScratch) {
  const auto handle = static_cast<uint16_t>(OpenOk("OUT.DAT", 3));
  EXPECT_EQ(FileWriteByte(handle, 0x41), 0);
  EXPECT_EQ(FileWriteByte(handle, 0x42), 0);
  FileClose(handle);
  EXPECT_EQ(program().ReadFile("OUT.DAT"), "AB");
  EXPECT_EQ(Data().startup.ioScratch[0], 0x42);
  EXPECT_EQ(FileReadByte(77), 0x42);  // what a failed read leaves is the last write's byte
}

TEST_F(FileAccessTest, SeekAndSizeLeaveThePositionWhereItWas) {
  program().WriteFile("BIG.DAT", std::string(300, 'x'));
  const auto handle = static_cast<uint16_t>(OpenOk("BIG.DAT", 0));
  EXPECT_EQ(FileSeek(handle, 100, 0), 100);
  EXPECT_EQ(FileSize(handle), 300);
  // Moving by 0 from the current position only reports it, which shows that FileSize put it back
  // at 100.
  EXPECT_EQ(FileSeek(handle, 0, 1), 100);
  // Origin 2 counts from the end, 300 - 2 = 298; origin 1 then counts from there, 298 + 5 = 303.
  EXPECT_EQ(FileSeek(handle, -2, 2), 298);
  EXPECT_EQ(FileSeek(handle, 5, 1), 303);  // DOS lets the position pass the end
  EXPECT_EQ(FileSize(handle), 300);
  EXPECT_EQ(FileSeek(handle, 0, 1), 303);
}

}  // namespace
