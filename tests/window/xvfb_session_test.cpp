// The window tests' own harness: a test that hangs fails and leaves no process behind, and an
// X error about a window that has gone does not end the test process.
#include "tests/window/xvfb_session.h"

// gtest before Xlib, whose macros (None, Bool) would break gtest's templates.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

namespace window_test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Running, or a zombie nobody has reaped yet (which is as good as gone).
bool Alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pid_field, name, state;
  return stat >> pid_field >> name >> state && state != "Z";
}

TEST(XvfbSessionTest, AHungProgramFailsTheTestAndItsWholeGroupIsEnded) {
  const fs::path pid_file =
      fs::temp_directory_path() / ("veldrin-watchdog-" + std::to_string(getpid()));
  int status = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
      {
        Watchdog watchdog(1s);
        // A shell that waits for ever on a child of its own.
        status = RunProgram({"sh", "-c", "sleep 300 & echo $! > " + pid_file.string() + "; wait"});
      },
      "did not finish within 1 s");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(status, 128 + SIGKILL);
  pid_t child = 0;
  std::ifstream(pid_file) >> child;
  fs::remove(pid_file);
  ASSERT_GT(child, 0);
  for (int i = 0; i < 100 && Alive(child); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(Alive(child)) << "the shell's child outlived its process group";
}

TEST(XvfbSessionTest, AnXErrorAboutAGoneWindowIsIgnored) {
  if (auto missing = MissingTools()) GTEST_SKIP() << *missing;
  XvfbSession session;
  ASSERT_FALSE(session.display().empty()) << "Xvfb did not start";
  Display* x = XOpenDisplay(session.display().c_str());
  ASSERT_NE(x, nullptr);
  // A window that was never made: the server answers BadWindow, which by default ends the
  // process.
  XWindowAttributes attributes;
  EXPECT_EQ(XGetWindowAttributes(x, 0x7FFFFF, &attributes), 0);
  XSync(x, False);
  XCloseDisplay(x);
}

}  // namespace
}  // namespace window_test
