// The data directory as a boundary while someone else changes it: a link swapped in after DOS
// looked at a name is never followed out of it.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "tests/platform/dos_fixture.h"

namespace {

namespace fs = std::filesystem;

class DosBoundaryTest : public DosTest {};

TEST_F(DosBoundaryTest, ALinkSwappedInWhileTheProgramOpensAndWritesIsNeverFollowedOut) {
  const fs::path outside = dir().parent_path() / "OUTSIDE.CFG";
  std::ofstream(outside, std::ios::binary) << "keep";
  WriteHostFile("VELDRIN.CFG", "old!");
  // A helper swaps the name between a file and a link to the outside one, each swap one
  // atomic rename, as fast as it can.
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    const fs::path name = dir() / "VELDRIN.CFG";
    const fs::path link = dir() / "link.tmp", file = dir() / "file.tmp";
    while (!done.load()) {
      symlink(outside.c_str(), link.c_str());
      rename(link.c_str(), name.c_str());
      std::ofstream(file, std::ios::binary) << "old!";
      rename(file.c_str(), name.c_str());
    }
  });
  // At least 2,000 rounds, and on until both kinds of open have found the file many times.
  int opened = 0, created = 0;
  for (int i = 0; i < 200'000 && (i < 2000 || opened < 200 || created < 200); ++i) {
    const pc::Regs open = Open("VELDRIN.CFG", 2);
    if (!open.carry) {
      ++opened;
      const pc::Regs read = Transfer(0x3F, open.ax, 4);
      EXPECT_NE(BufferText(read.ax), "keep");
      Seek(open.ax, 0, 0);
      PutBuffer("new!");
      Transfer(0x40, open.ax, 4);
      Close(open.ax);
    }
    const pc::Regs create = Create("VELDRIN.CFG");
    if (!create.carry) {
      ++created;
      PutBuffer("NEW!");
      Transfer(0x40, create.ax, 4);
      Close(create.ax);
    }
  }
  done = true;
  swapper.join();
  std::ifstream in(outside, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "keep");
  // The race was run: many opens found the file between swaps.
  EXPECT_GE(opened, 200);
  EXPECT_GE(created, 200);
}

}  // namespace
