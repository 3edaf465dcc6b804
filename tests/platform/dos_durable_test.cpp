// Writes are kept until the handle is closed and then replace the host file in one step: a
// process killed between the writes leaves the old content or the new, and handles on one file
// see each other's writes at once, as DOS showed them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "tests/platform/dos_fixture.h"

namespace {

namespace fs = std::filesystem;

class DosDurableTest : public DosTest {
 protected:
  std::vector<std::string> HostNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The settings as the intro writes them: opened for writing, four one-byte writes, closed. A
// child process does that and is killed after `writes` of them (and the close, when asked).
TEST_F(DosDurableTest, AKillAtAnyOfTheFourWritesLeavesTheOldOrTheNewBytes) {
  struct Case {
    int writes;
    bool closed;
    const char* expected;
  };
  const Case cases[] = {
      {0, false, "old1"}, {1, false, "old1"}, {2, false, "old1"},
      {3, false, "old1"}, {4, false, "old1"}, {4, true, "NEW2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.writes) + (c.closed ? " writes, closed" : " writes"));
    WriteHostFile("VELDRIN.CFG", "old1");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const pc::Regs open = Open("VELDRIN.CFG", 1);
      if (open.carry) _exit(1);
      for (int i = 0; i < c.writes; ++i) {
        PutBuffer(std::string(1, "NEW2"[i]));
        if (Transfer(0x40, open.ax, 1).ax != 1) _exit(1);
      }
      if (c.closed && Close(open.ax).carry) _exit(1);
      kill(getpid(), SIGKILL);
      _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(ReadHostFile("VELDRIN.CFG"), c.expected);
    // Nothing is left beside it.
    EXPECT_EQ(HostNames(), std::vector<std::string>{"VELDRIN.CFG"});
  }
}

TEST_F(DosDurableTest, HandlesOnOneFileSeeEachOthersWritesAndTheHostTheClosedOnes) {
  WriteHostFile("DATA.BIN", "0123456789");
  const uint16_t writer = Open("DATA.BIN", 1).ax;
  const uint16_t reader = Open("data.bin", 0).ax;
  PutBuffer("abcdefghijkl");
  ASSERT_EQ(Seek(writer, 0, 8).ax, 8);
  ASSERT_EQ(Transfer(0x40, writer, 4).ax, 4);
  // The reader sees the write and the longer file; the host file is as it was.
  EXPECT_EQ(Seek(reader, 2, 0).ax, 12);
  Seek(reader, 0, 6);
  EXPECT_EQ(Transfer(0x3F, reader, 10, pc::Far{0, 0x8800}).ax, 6);
  EXPECT_EQ(BufferText(6, pc::Far{0, 0x8800}), "67abcd");
  EXPECT_EQ(ReadHostFile("DATA.BIN"), "0123456789");

  // A create over it empties it for every handle, and for the host only when it is closed.
  const uint16_t creator = Create("DATA.BIN").ax;
  EXPECT_EQ(Seek(reader, 2, 0).ax, 0);
  EXPECT_EQ(ReadHostFile("DATA.BIN"), "0123456789");
  ASSERT_EQ(Transfer(0x40, creator, 3).ax, 3);
  ASSERT_FALSE(Close(creator).carry);
  EXPECT_EQ(ReadHostFile("DATA.BIN"), "abc");
  // The handles still open go on with the file as it now is.
  Seek(reader, 0, 0);
  EXPECT_EQ(Transfer(0x3F, reader, 10, pc::Far{0, 0x8800}).ax, 3);
  ASSERT_EQ(Seek(writer, 0, 3).ax, 3);
  ASSERT_EQ(Transfer(0x40, writer, 1).ax, 1);
  ASSERT_FALSE(Close(writer).carry);
  ASSERT_FALSE(Close(reader).carry);
  EXPECT_EQ(ReadHostFile("DATA.BIN"), "abca");
  EXPECT_EQ(HostNames(), std::vector<std::string>{"DATA.BIN"});
}

TEST_F(DosDurableTest, AWriteThroughALinkInsideReplacesTheFileItLeadsTo) {
  WriteHostFile("sub/real.cfg", "old1");
  fs::create_symlink("sub/real.cfg", dir() / "VELDRIN.CFG");
  const uint16_t handle = Open("VELDRIN.CFG", 2).ax;
  PutBuffer("NEW2");
  ASSERT_EQ(Transfer(0x40, handle, 4).ax, 4);
  ASSERT_FALSE(Close(handle).carry);
  EXPECT_TRUE(fs::is_symlink(dir() / "VELDRIN.CFG"));
  EXPECT_EQ(ReadHostFile("sub/real.cfg"), "NEW2");
}

// A write-back the host refuses is observed with the host's reason, for the explanation to
// name (the folder gone: no temporary file can be made in it).
TEST_F(DosDurableTest, AWriteBackTheHostRefusedIsObservedWithItsErrno) {
  WriteHostFile("VELDRIN.CFG", "old1");
  const uint16_t handle = Open("VELDRIN.CFG", 2).ax;
  PutBuffer("NEW2");
  ASSERT_EQ(Transfer(0x40, handle, 4).ax, 4);
  fs::remove_all(dir());
  EXPECT_TRUE(Close(handle).carry);
  const pc::FileNotWritten wanted{"VELDRIN.CFG", pc::FileNotWritten::Why::kWriteFailed, ENOENT};
  bool seen = false;
  for (const pc::Observation& o : machine().observations().all()) {
    seen = seen || o == pc::Observation{wanted};
  }
  EXPECT_TRUE(seen);
}

// A read the file cannot fill is observed with how far the program read: a file cut short or
// empty. Reads the file fills are not, however many.
TEST_F(DosDurableTest, AReadTheFileCannotFillIsObservedWithHowFarTheProgramRead) {
  const auto shorts = [this] {
    std::vector<pc::FileShort> seen;
    for (const pc::Observation& o : machine().observations().all()) {
      if (const auto* s = std::get_if<pc::FileShort>(&o)) seen.push_back(*s);
    }
    return seen;
  };
  WriteHostFile("WHOLE.CFG", "1234");
  uint16_t handle = Open("WHOLE.CFG", 0).ax;
  for (int i = 0; i < 4; ++i) ASSERT_EQ(Transfer(0x3F, handle, 1).ax, 1);
  ASSERT_FALSE(Close(handle).carry);
  EXPECT_TRUE(shorts().empty());

  WriteHostFile("CUT.CFG", "1");
  handle = Open("CUT.CFG", 0).ax;
  ASSERT_EQ(Transfer(0x3F, handle, 1).ax, 1);
  ASSERT_EQ(Transfer(0x3F, handle, 3).ax, 0);
  ASSERT_FALSE(Close(handle).carry);
  EXPECT_EQ(shorts(), (std::vector<pc::FileShort>{{"CUT.CFG", 1, 4}}));
}

// A machine given its folder opened already (as the launcher opens, locks and checks it) uses
// that folder for reads and saves, whatever its path names by the time the machine is built.
class HeldFolderTest : public DosTest {
 protected:
  HeldFolderTest() : DosTest(Holding()) {}
  ~HeldFolderTest() override { fs::remove_all(Held()); }
  static fs::path Held() {
    return fs::temp_directory_path() / ("veldrin-held-folder-" + std::to_string(getpid()));
  }
  static pc::MachineConfig Holding() {
    fs::remove_all(Held());
    fs::create_directories(Held());
    std::ofstream(Held() / "VELDRIN.CFG", std::ios::binary) << "held";
    pc::MachineConfig config;
    config.data_folder = std::make_shared<const pc::UniqueFd>(
        open(Held().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return config;
  }
};

TEST_F(HeldFolderTest, ReadsAndSavesGoToTheFolderItWasGivenNotTheOneItsPathNames) {
  WriteHostFile("VELDRIN.CFG", "path");
  const uint16_t handle = Open("VELDRIN.CFG", 2).ax;
  ASSERT_EQ(Transfer(0x3F, handle, 4).ax, 4);
  EXPECT_EQ(BufferText(4), "held");
  ASSERT_FALSE(Seek(handle, 0, 0).carry);
  PutBuffer("SAVE");
  ASSERT_EQ(Transfer(0x40, handle, 4).ax, 4);
  ASSERT_FALSE(Close(handle).carry);
  std::ifstream in(Held() / "VELDRIN.CFG", std::ios::binary);
  std::string saved;
  in >> saved;
  EXPECT_EQ(saved, "SAVE");
  EXPECT_EQ(ReadHostFile("VELDRIN.CFG"), "path");
}

}  // namespace
