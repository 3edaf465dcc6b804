// Ctrl+C and SIGTERM sent to a child process running the launcher: the run ends with the
// shell's status for the signal and keeps every output it made so far.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/launcher.h"
#include "tests/host/host_fixture.h"
#include "tests/host/test_program.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Long enough for a loaded machine; the test fails instead of waiting longer.
constexpr auto kGiveUp = 30s;

uint32_t Le32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

class StopSignalsTest : public HostTest, public testing::WithParamInterface<int> {
 protected:
  // Runs the launcher in a child process with args; its error lines go to the file "err".
  pid_t StartChild(const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
      std::ostringstream out, err;
      const int status = host::Launch(args, TestProgram(EndlessMain), out, err);
      std::ofstream(Path("err")) << err.str();
      _exit(status);
    }
    return pid;
  }
  // The child's exit status, or nothing when it did not end in time (it is killed then).
  static std::optional<int> WaitForExit(pid_t pid) {
    for (const auto give_up = Clock::now() + kGiveUp; Clock::now() < give_up;) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        return 1000 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(10ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
  }
};

TEST_P(StopSignalsTest, ASignalEndsTheRunWithItsStatusAndKeepsTheOutputsSoFar) {
  const int signal = GetParam();
  const pid_t child = StartChild(
      {"--headless", "--data", Path("data"), "--wav", Path("s.wav"), "--console", Path("s.con"),
       "--screenshot", "50:" + Path("50.png"), "--screenshot", "999999999:" + Path("never.png")});
  ASSERT_GT(child, 0);
  // Well into the run: the screenshot at retrace 50 is written.
  for (const auto give_up = Clock::now() + kGiveUp;
       !fs::exists(Path("50.png")) && Clock::now() < give_up;) {
    std::this_thread::sleep_for(5ms);
  }
  std::this_thread::sleep_for(50ms);
  kill(child, signal);
  EXPECT_EQ(WaitForExit(child), 128 + signal);

  // The WAV's header counts what the file holds: the ramp, played over and over.
  const std::string wav = Read(Path("s.wav"));
  ASSERT_GT(wav.size(), 44u + kRampBytes);
  const uint32_t data_bytes = Le32(wav, 40);
  EXPECT_EQ(wav.size(), 44u + data_bytes + (data_bytes & 1));
  EXPECT_EQ(Le32(wav, 4), wav.size() - 8);
  for (uint16_t i = 0; i < kRampBytes; ++i) {
    ASSERT_EQ(static_cast<uint8_t>(wav[44 + i]), RampByte(i)) << i;
  }
  EXPECT_EQ(Read(Path("s.con")), std::string(kBanner) + "endless\r\n");
  EXPECT_EQ(Read(Path("50.png")).substr(1, 3), "PNG");
  // The screenshot the run did not reach is named, and only that.
  const std::string err = Read(Path("err"));
  EXPECT_NE(err.find("no screenshot " + Path("never.png")), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalsTest, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGINT ? "Interrupt" : "Terminate");
                         });

}  // namespace
