// One run per data folder: a second run on a folder in use says so and ends before it touches
// anything; the lock goes with the process that held it, however that process ends.
#include "host/folder_lock.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "host/launcher.h"
#include "tests/host/host_fixture.h"
#include "tests/host/test_program.h"

namespace {

class FolderLockTest : public HostTest {
 protected:
  int LaunchOnData(std::ostringstream& err) {
    std::ostringstream out;
    return host::Launch({"--headless", "--data", Path("data"), "--console", Path("run.con"),
                         "--wav", Path("run.wav")},
                        TestProgram(), out, err);
  }
};

TEST_F(FolderLockTest, ASecondRunOnAFolderInUseSaysSoAndTouchesNothing) {
  std::ofstream(Path("data/VELDRIN.CFG"), std::ios::binary) << "keep";
  host::FolderLock first;
  std::ostringstream first_err;
  ASSERT_TRUE(first.Take(Path("data"), first_err)) << first_err.str();

  std::ostringstream err;
  EXPECT_EQ(LaunchOnData(err), 1);
  EXPECT_EQ(err.str(), "veldrin: the data folder " + Path("data") + " is in use by another run\n");
  EXPECT_EQ(Read(Path("data/VELDRIN.CFG")), "keep");
  EXPECT_FALSE(std::filesystem::exists(Path("run.con")));
  EXPECT_FALSE(std::filesystem::exists(Path("run.wav")));
  // Another folder is not in use.
  std::filesystem::create_directories(Path("other"));
  host::FolderLock other;
  EXPECT_TRUE(other.Take(Path("other"), err));
}

TEST_F(FolderLockTest, TheLockEndsWithTheProcessThatHeldItEvenWhenKilled) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    host::FolderLock lock;
    std::ostringstream ignored;
    const char taken = lock.Take(Path("data"), ignored) ? 'y' : 'n';
    if (write(ready[1], &taken, 1) != 1) _exit(1);
    pause();  // holds the lock until it is killed
    _exit(0);
  }
  char taken = 0;
  ASSERT_EQ(read(ready[0], &taken, 1), 1);
  close(ready[0]);
  close(ready[1]);
  ASSERT_EQ(taken, 'y');
  std::ostringstream busy_err;
  EXPECT_EQ(LaunchOnData(busy_err), 1);

  kill(holder, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  std::ostringstream err;
  EXPECT_EQ(LaunchOnData(err), 0) << err.str();
}

TEST_F(FolderLockTest, AFolderThatCannotBeOpenedIsOneLine) {
  host::FolderLock lock;
  std::ostringstream err;
  EXPECT_FALSE(lock.Take(Path("missing"), err));
  EXPECT_FALSE(lock.held());
  const std::string text = err.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

}  // namespace
