/*
 * Exercises the DOS file calls against a real host directory: open, create, read, write, seek,
 * close and change directory. SetUp fills that directory and its parent with files, folders and
 * links, so the tests can tell names that resolve inside from names that lead out. Requests go
 * through the fixture's register-level helpers, and results are judged by the carry flag, AX, the
 * transfer buffer and the host files. Several tests work on one handle from step to step, so each
 * step depends on the file position and buffer content left by the one before.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/platform/dos_fixture.h"

namespace {

namespace err = pc::dos_error;
namespace fs = std::filesystem;
using pc::Far;
using pc::Regs;

class DosFilesTest : public DosTest {
 protected:
  // Host names mix upper and lower case on purpose, since DOS names must match either. Everything
  // written to the parent directory is a target that no DOS name may reach.
  void SetUp() override {
    WriteHostFile("note.txt", "0123456789");
    WriteHostFile("NOTEBOOK.TXT", "notebook");
    WriteHostFile("longfilename.txt", "long");
    WriteHostFile("sub/inner.txt", "inner");
    // A directory named like a file, so that opening it fails for being a directory and not for
    // being missing.
    fs::create_directories(dir() / "FOLDER.TXT");
    std::ofstream(dir().parent_path() / "OUTSIDE.TXT") << "outside";
    fs::create_directories(dir().parent_path() / "elsewhere");
    std::ofstream(dir().parent_path() / "elsewhere" / "X.TXT") << "x";
    fs::create_symlink(dir().parent_path() / "OUTSIDE.TXT", dir() / "LINK.TXT");
    fs::create_symlink(dir().parent_path() / "elsewhere", dir() / "OUT");
    // The link holds an absolute host path, yet it leads back inside and so has to work.
    fs::create_symlink(dir() / "note.txt", dir() / "ALIAS.TXT");
  }
  // Opens for reading and returns the first bytes, or the error; the buffer of the other
  // transfers is left alone.
  std::string OpenAndRead(const std::string& name) {
    constexpr Far kReadBack{0x0000, 0x8800};
    const Regs open = Open(name, 0);
    if (open.carry) return "error " + std::to_string(open.ax);
    // 64 bytes is more than the files read this way hold, so one read returns the whole content.
    const Regs read = Transfer(0x3F, open.ax, 64, kReadBack);
    EXPECT_FALSE(Close(open.ax).carry);
    return BufferText(read.ax, kReadBack);
  }
};

TEST_F(DosFilesTest, NamesResolveInsideTheDataDirectoryOnly) {
  // An existing host file, so the refusal cannot come from the file being absent.
  const std::string absolute = (dir().parent_path() / "OUTSIDE.TXT").string();
  struct Case {
    std::string name;
    std::string result;
  };
  // The error tells which part failed: 3 for a drive, a directory on the way or a path leaving the
  // tree, 2 when just the last name is not found, and 5 when the name is a directory.
  const Case cases[] = {
      {"NOTE.TXT", "0123456789"},
      {"note.txt", "0123456789"},
      {"C:NOTE.TXT", "0123456789"},
      {"c:\\Note.Txt", "0123456789"},
      {"/NOTE.TXT", "0123456789"},
      {".\\NOTE.TXT", "0123456789"},
      {"SUB\\..\\NOTE.TXT", "0123456789"},
      {"sub/INNER.TXT", "inner"},
      {"NOTEBOOKS.TXT", "notebook"},  // DOS cuts the name to 8 characters
      {"ALIAS.TXT", "0123456789"},    // a link that stays inside
      {"D:NOTE.TXT", "error 3"},
      {"..\\OUTSIDE.TXT", "error 3"},
      {"\\..\\OUTSIDE.TXT", "error 3"},
      {"SUB\\..\\..\\OUTSIDE.TXT", "error 3"},
      {absolute, "error 3"},
      {"OUT\\X.TXT", "error 3"},        // a directory link that leads outside
      {"LINK.TXT", "error 2"},          // a file link that leads outside is not there
      {"LONGFILENAME.TXT", "error 2"},  // no 8.3 name: invisible
      {"MISSING.TXT", "error 2"},
      {"NOTE.TXT.BAK", "error 2"},
      {"*.TXT", "error 2"},
      {"NODIR\\NOTE.TXT", "error 3"},
      {"NOTE.TXT\\X", "error 3"},
      {"FOLDER.TXT", "error 5"},
      {"", "error 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenAndRead(c.name), c.result) << '"' << c.name << '"';
}

TEST_F(DosFilesTest, PathsWithoutTerminatorAreNotFound) {
  // 200 bytes of name, longer than DOS's path buffer.
  const Far long_name = Text(std::string(200, 'A'));
  EXPECT_EQ(Int21(0x3D00, At(long_name)).ax, err::kPathNotFound);
  // A name that runs into the end of its segment.
  const Far end{0xFFF8, 0x0700};
  // The eight bytes fill offsets FFF8h to FFFFh without a zero, so the name has no end inside its
  // segment.
  for (uint16_t i = 0; i < 8; ++i) memory().Write8(end + i, 'N');
  // Open, create, change directory and find first each take a name, and each must refuse one
  // without an end.
  for (uint16_t ah : {0x3D00, 0x3C00, 0x3B00, 0x4E00}) {
    const Regs r = Int21(ah, At(end));
    EXPECT_TRUE(r.carry) << std::hex << ah;
    EXPECT_EQ(r.ax, err::kPathNotFound) << std::hex << ah;
  }
}

TEST_F(DosFilesTest, CreateMakesUpperCaseNamesAndTruncates) {
  Regs r = Create("new.dat");
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(r.ax, pc::Dos::kFirstFileHandle);
  PutBuffer("abc");
  EXPECT_EQ(Transfer(0x40, r.ax, 3).ax, 3);
  ASSERT_FALSE(Close(r.ax).carry);
  EXPECT_EQ(ReadHostFile("NEW.DAT"), "abc");
  // The new host file carries the upper-case name alone, even though the program asked in lower
  // case.
  EXPECT_FALSE(fs::exists(dir() / "new.dat"));

  // Over an existing file of another case: the same host file, cut to nothing.
  r = Create("NOTE.TXT");
  ASSERT_FALSE(r.carry);
  ASSERT_FALSE(Close(r.ax).carry);
  EXPECT_EQ(ReadHostFile("note.txt"), "");
  EXPECT_FALSE(fs::exists(dir() / "NOTE.TXT"));

  // Read-only: written through its handle, refused afterwards.
  r = Create("LOCKED.DAT", pc::dos_attr::kReadOnly);
  ASSERT_FALSE(r.carry);
  // The buffer still holds "abc" from the first part of the test, which is why the file reads
  // "abc" at the end.
  EXPECT_EQ(Transfer(0x40, r.ax, 3).ax, 3);
  ASSERT_FALSE(Close(r.ax).carry);
  EXPECT_EQ(Open("LOCKED.DAT", 1).ax, err::kAccessDenied);
  EXPECT_FALSE(Open("LOCKED.DAT", 0).carry);
  // Creating over a read-only file would empty it, so that is refused just like opening it for
  // writing.
  EXPECT_EQ(Create("LOCKED.DAT").ax, err::kAccessDenied);
  EXPECT_EQ(ReadHostFile("LOCKED.DAT"), "abc");
}

TEST_F(DosFilesTest, CreateRefusals) {
  struct Case {
    std::string name;
    uint16_t attributes;
    uint16_t error;
  };
  // Attribute 10h asks for a directory and 08h for a volume label, neither of which create can
  // make. LINK.TXT is refused because the link leads outside; following it would empty the outside
  // file.
  for (const Case& c :
       {Case{"FOLDER.TXT", 0, err::kAccessDenied}, Case{"NEW.DAT", 0x10, err::kAccessDenied},
        Case{"NEW.DAT", 0x08, err::kAccessDenied}, Case{"..\\ESCAPE.TXT", 0, err::kPathNotFound},
        Case{"NODIR\\NEW.DAT", 0, err::kPathNotFound}, Case{"OUT\\NEW.DAT", 0, err::kPathNotFound},
        Case{"E:NEW.DAT", 0, err::kPathNotFound}, Case{"NEW?.DAT", 0, err::kPathNotFound},
        Case{"LINK.TXT", 0, err::kAccessDenied}, Case{"..", 0, err::kAccessDenied}}) {
    const Regs r = Create(c.name, c.attributes);
    EXPECT_TRUE(r.carry) << c.name;
    EXPECT_EQ(r.ax, c.error) << c.name;
  }
  // A refusal must also leave nothing behind, neither in the data directory nor where the escaping
  // names pointed.
  EXPECT_FALSE(fs::exists(dir() / "NEW.DAT"));
  EXPECT_FALSE(fs::exists(dir().parent_path() / "ESCAPE.TXT"));
  EXPECT_FALSE(fs::exists(dir().parent_path() / "elsewhere" / "NEW.DAT"));
  std::ifstream outside(dir().parent_path() / "OUTSIDE.TXT");
  std::string text;
  outside >> text;
  EXPECT_EQ(text, "outside");
}

TEST_F(DosFilesTest, AccessModesGuardReadsAndWrites) {
  const Regs reading = Open("NOTE.TXT", 0);
  ASSERT_FALSE(reading.carry);
  EXPECT_EQ(Transfer(0x40, reading.ax, 1).ax, err::kAccessDenied);
  // Even an empty write needs write access, because it sets the file's length to the current
  // position.
  EXPECT_EQ(Transfer(0x40, reading.ax, 0).ax, err::kAccessDenied);

  // Write-only keeps the length and overwrites from the start.
  const Regs writing = Open("NOTE.TXT", 1);
  ASSERT_FALSE(writing.carry);
  EXPECT_EQ(Transfer(0x3F, writing.ax, 1).ax, err::kAccessDenied);
  PutBuffer("ab");
  EXPECT_EQ(Transfer(0x40, writing.ax, 2).ax, 2);
  // Read through a second handle while the first is still open: the new bytes are visible there
  // before the close. The host file is checked after it.
  EXPECT_EQ(OpenAndRead("NOTE.TXT"), "ab23456789");
  ASSERT_FALSE(Close(writing.ax).carry);
  EXPECT_EQ(ReadHostFile("note.txt"), "ab23456789");

  // 3 and 7 have no valid mode in the low three bits. 08h and 0Ah would be modes 0 and 2, but bit
  // 3 is reserved and must be clear.
  for (uint8_t access : {3, 7, 0x08, 0x0A}) {
    const Regs r = Open("NOTE.TXT", access);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, err::kInvalidAccess) << int{access};
  }
  // Sharing and inheritance bits mean nothing here and are accepted.
  EXPECT_FALSE(Open("NOTE.TXT", 0x40).carry);
}

TEST_F(DosFilesTest, TwentyHandlesPerProgram) {
  // Numbers 0 to 4 are not handed out to files, which leaves 15 of the 20 handles, given out in
  // rising order.
  for (uint16_t expected = 5; expected < 20; ++expected) {
    const Regs r = Open("NOTE.TXT", 0);
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(r.ax, expected);
  }
  EXPECT_EQ(Open("NOTE.TXT", 0).ax, err::kTooManyOpenFiles);
  // A create that finds no handle leaves the file alone.
  EXPECT_EQ(Create("NOTEBOOK.TXT").ax, err::kTooManyOpenFiles);
  // The create has to find a free handle before it truncates, or this content would be lost to a
  // call that failed.
  EXPECT_EQ(ReadHostFile("NOTEBOOK.TXT"), "notebook");
  // The lowest free number is given out again, here the one just closed.
  ASSERT_FALSE(Close(9).carry);
  EXPECT_EQ(Open("NOTE.TXT", 0).ax, 9);
}

TEST_F(DosFilesTest, BadHandlesAreRefused) {
  const Regs open = Open("NOTE.TXT", 2);
  ASSERT_FALSE(open.carry);
  ASSERT_FALSE(Close(open.ax).carry);
  // Covers numbers below the first file handle, one that was valid until its close, the first
  // number past the table, and the largest possible value.
  for (uint16_t handle :
       {uint16_t{0}, uint16_t{1}, uint16_t{4}, open.ax, uint16_t{20}, uint16_t{0xFFFF}}) {
    for (const Regs& r : {Close(handle), Transfer(0x3F, handle, 1), Transfer(0x40, handle, 1),
                          Seek(handle, 0, 0)}) {
      EXPECT_TRUE(r.carry) << handle;
      EXPECT_EQ(r.ax, err::kInvalidHandle) << handle;
    }
  }
}

TEST_F(DosFilesTest, ReadsStopAtTheEndAndWritesExtend) {
  const uint16_t h = Open("NOTE.TXT", 2).ax;
  Regs r = Transfer(0x3F, h, 4);
  EXPECT_EQ(r.ax, 4);
  EXPECT_EQ(BufferText(4), "0123");
  // Six bytes are left after the first four. A short read is no error, and the next one reports
  // the end with a count of 0.
  r = Transfer(0x3F, h, 100);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.ax, 6);
  EXPECT_EQ(Transfer(0x3F, h, 100).ax, 0);

  PutBuffer("XY");
  EXPECT_EQ(Transfer(0x40, h, 2).ax, 2);
  EXPECT_EQ(OpenAndRead("NOTE.TXT"), "0123456789XY");
  // Past the end: the gap reads as zeros.
  EXPECT_EQ(Seek(h, 2, 2).ax, 14);
  // The buffer still starts with "X". The file is 12 bytes long, so this byte lands at position
  // 14, the length becomes 15, and positions 12 and 13 are the gap.
  EXPECT_EQ(Transfer(0x40, h, 1).ax, 1);
  // The explicit length keeps the zero bytes, which would otherwise end the string early.
  EXPECT_EQ(OpenAndRead("NOTE.TXT"), std::string("0123456789XY\0\0X", 15));
  // A write of nothing sets the length to the position, shorter or longer.
  EXPECT_EQ(Seek(h, 0, 4).ax, 4);
  EXPECT_FALSE(Transfer(0x40, h, 0).carry);
  EXPECT_EQ(OpenAndRead("NOTE.TXT"), "0123");
  // Growing the file again must not bring back the old "45"; the two added bytes are zeros.
  EXPECT_EQ(Seek(h, 0, 6).ax, 6);
  EXPECT_FALSE(Transfer(0x40, h, 0).carry);
  EXPECT_EQ(OpenAndRead("NOTE.TXT"), std::string("0123\0\0", 6));
  ASSERT_FALSE(Close(h).carry);
  EXPECT_EQ(ReadHostFile("note.txt"), std::string("0123\0\0", 6));
}

TEST_F(DosFilesTest, SeekOrigins) {
  const uint16_t h = Open("NOTE.TXT", 0).ax;  // 10 bytes
  struct Case {
    uint8_t origin;
    int32_t offset;
    bool fails;
    uint16_t error;
    uint32_t position;  // after the call
  };
  // The rows run in order on one handle, so each starts where the last one ended: 3, then 3 + 2 =
  // 5, then 5 - 5 = 0. Seeking past the end is allowed, and 12345h needs more than 16 bits, so it
  // checks both halves of the position.
  const Case cases[] = {
      {0, 3, false, 0, 3},
      {1, 2, false, 0, 5},
      {1, -5, false, 0, 0},
      {2, -1, false, 0, 9},
      {2, 5, false, 0, 15},
      {0, 0x12345, false, 0, 0x12345},
      {0, -1, true, err::kSeekError, 0x12345},  // before the start: refused, position kept
      {2, -11, true, err::kSeekError, 0x12345},
      {3, 0, true, err::kInvalidFunction, 0x12345},
      {1, 0, false, 0, 0x12345},
  };
  for (const Case& c : cases) {
    const Regs r = Seek(h, c.origin, c.offset);
    EXPECT_EQ(r.carry, c.fails) << int{c.origin} << " " << c.offset;
    if (c.fails) {
      EXPECT_EQ(r.ax, c.error);
    } else {
      // The new position comes back in two registers, high half in DX: 12345h is DX = 1 and AX =
      // 2345h.
      EXPECT_EQ(uint32_t{r.dx} << 16 | r.ax, c.position) << int{c.origin} << " " << c.offset;
    }
    // Moving by 0 from the current position reads it without changing it, which shows that a
    // refused seek left it alone.
    const Regs now = Seek(h, 1, 0);
    EXPECT_EQ(uint32_t{now.dx} << 16 | now.ax, c.position);
  }
  EXPECT_EQ(Seek(h, 0, 2).ax, 2);
  EXPECT_EQ(Transfer(0x3F, h, 3).ax, 3);
  EXPECT_EQ(BufferText(3), "234");
}

TEST_F(DosFilesTest, TransfersStopAtTheEndOfMachineMemory) {
  WriteHostFile("BIG.DAT", std::string(100, 'b'));
  const uint16_t h = Open("BIG.DAT", 2).ax;
  const Far last{0xFFF0, 0xFFFF};  // linear 10FFE0h: 20h bytes before the end
  // The transfer runs on past offset FFFFh in linear memory instead of wrapping to the segment's
  // start. It ends where memory does, with 20h of the 100 bytes moved and no error.
  Regs r = Transfer(0x3F, h, 100, last);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.ax, 0x20);
  EXPECT_EQ(BufferText(0x20, last), std::string(0x20, 'b'));
  PutBuffer(std::string(0x20, 'w'), last);
  // The write continues at file position 20h, where the read stopped, and is cut to the same 20h
  // bytes. The file becomes 32 b, 32 w and the last 36 b.
  r = Transfer(0x40, h, 0xFFFF, last);
  EXPECT_EQ(r.ax, 0x20);
  ASSERT_FALSE(Close(h).carry);
  EXPECT_EQ(ReadHostFile("BIG.DAT"),
            std::string(0x20, 'b') + std::string(0x20, 'w') + std::string(100 - 0x40, 'b'));
}

TEST_F(DosFilesTest, ChangeDirectory) {
  const Regs r = Int21(0x3B00, At(Text("SUB")));
  ASSERT_FALSE(r.carry);
  // The program asked for "SUB", but the directory is kept under its host spelling.
  EXPECT_EQ(dos().current_dir(), dir() / "sub");
  EXPECT_EQ(OpenAndRead("INNER.TXT"), "inner");
  EXPECT_EQ(OpenAndRead("..\\NOTE.TXT"), "0123456789");
  EXPECT_EQ(OpenAndRead("\\SUB\\INNER.TXT"), "inner");
  // Names count from the current directory alone; there is no second look in the root.
  EXPECT_EQ(OpenAndRead("NOTE.TXT"), "error 2");
  // Refusals leave the current directory where it was.
  for (const char* bad : {"..\\..", "MISSING", "\\NOTE.TXT", "D:\\", "\\OUT", "", "*"}) {
    // The refused names include a climb above the root, a file, another drive and a link leading
    // outside. Unlike open, this call gives the same error for all of them.
    const Regs refused = Int21(0x3B00, At(Text(bad)));
    EXPECT_TRUE(refused.carry) << bad;
    EXPECT_EQ(refused.ax, err::kPathNotFound) << bad;
    EXPECT_EQ(dos().current_dir(), dir() / "sub") << bad;
  }
  EXPECT_FALSE(Int21(0x3B00, At(Text(".."))).carry);
  EXPECT_EQ(dos().current_dir(), dir());
  // Already at the root, so ".." would leave the data directory and is refused.
  EXPECT_EQ(Int21(0x3B00, At(Text(".."))).ax, err::kPathNotFound);
  // Goes down into sub first, so that the plain backslash after it has a way back to make.
  EXPECT_FALSE(Int21(0x3B00, At(Text("C:\\sub\\."))).carry);
  EXPECT_FALSE(Int21(0x3B00, At(Text("\\"))).carry);
  EXPECT_EQ(dos().current_dir(), dir());
}

TEST_F(DosFilesTest, EndOfProgramClosesItsFiles) {
  dos().StartProgram();
  const uint16_t h = Open("NOTE.TXT", 0).ax;
  dos().EndProgram();
  // The file was never closed by the program itself, so a refusal here shows that ending the
  // program released the handle.
  EXPECT_EQ(Close(h).ax, err::kInvalidHandle);
}

}  // namespace
