// The whole intro through the launcher, headless, on a copy of the built data: time that moves
// in long runs of DOS services changes no output of the normal runs, and lets a run whose
// picture is a gigabyte long still reach its frame limit.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/launcher.h"
#include "platform/machine.h"
#include "program/veldrin.h"
#include "tests/host/host_fixture.h"

namespace {

namespace fs = std::filesystem;

// The clock as it was before long runs of services moved it: standing still in every service.
class StillInServicesPacer : public pc::VirtualPacer {
 public:
  int64_t ServiceTarget(int64_t now_ns, int64_t) override { return now_ns; }
};

host::Program Intro(bool time_stands_still_in_services) {
  host::Program program{program::Veldrin(), nullptr, "", std::nullopt};
  if (time_stands_still_in_services) {
    program.front_end = [](pc::Machine& machine, const program::Description& intro,
                           pc::MachineHost&, const host::LaunchOptions&, std::ostream&) {
      StillInServicesPacer still;
      machine.SetPacer(&still);
      const int status = machine.Run(intro.entry);
      machine.SetPacer(nullptr);
      return status;
    };
  }
  return program;
}

struct Outputs {
  int status = -1;
  std::string console, wav;
  std::vector<std::string> screenshots;
};

class WholeIntroTest : public HostTest {
 protected:
  // A run on a fresh copy of the built data, named name, with every output.
  Outputs Run(const std::string& name, const host::Program& program, const std::string& keys,
              const std::string& max_frames, const std::vector<int>& shots) {
    const fs::path data = dir() / (name + "-data");
    fs::copy(VELDRIN_DATA_DIR, data, fs::copy_options::recursive);
    std::vector<std::string> args = {"--headless",
                                     "--data",
                                     data.string(),
                                     "--keys",
                                     keys,
                                     "--max-frames",
                                     max_frames,
                                     "--wav",
                                     Path(name + ".wav"),
                                     "--console",
                                     Path(name + ".con")};
    for (int frame : shots) {
      args.push_back("--screenshot");
      args.push_back(std::to_string(frame) + ":" + Path(name + std::to_string(frame) + ".png"));
    }
    std::ostringstream out, err;
    Outputs run;
    run.status = host::Launch(args, program, out, err);
    EXPECT_EQ(err.str(), "");
    run.console = Read(Path(name + ".con"));
    run.wav = Read(Path(name + ".wav"));
    for (int frame : shots)
      run.screenshots.push_back(Read(Path(name + std::to_string(frame) + ".png")));
    return run;
  }
  static std::string KeysFile(const std::string& name) {
    std::string keys = Read(fs::path(VELDRIN_SOURCE_DIR) / "scripts" / name);
    while (!keys.empty() && (keys.back() == '\n' || keys.back() == '\r')) keys.pop_back();
    return keys;
  }
};

TEST_F(WholeIntroTest, TimeInLongServicesChangesNoByteOfTheWholeIntroOrTheTour) {
  if (!fs::exists(fs::path(VELDRIN_DATA_DIR) / "VELDRIN.CFG")) GTEST_SKIP() << "no built data";
  struct Case {
    const char* keys_file;
    const char* max_frames;
    int status;
    std::vector<int> shots;
  };
  const Case cases[] = {
      {"whole-intro.keys", "30000", 0, {350, 1050, 1550, 2050, 2650, 3300, 4000}},
      {"tour.keys", "5200", 0, {650, 900, 1400, 2300, 3200, 4200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys_file);
    const std::string keys = KeysFile(c.keys_file);
    const Outputs moving = Run("moving", Intro(false), keys, c.max_frames, c.shots);
    const Outputs still = Run("still", Intro(true), keys, c.max_frames, c.shots);
    EXPECT_EQ(moving.status, c.status);
    EXPECT_NE(moving.console.find("Initialization successfull"), std::string::npos);
    EXPECT_GT(moving.wav.size(), 1'000'000u);
    EXPECT_EQ(moving.status, still.status);
    EXPECT_TRUE(moving.console == still.console);
    EXPECT_TRUE(moving.wav == still.wav);
    ASSERT_EQ(moving.screenshots.size(), still.screenshots.size());
    for (size_t i = 0; i < c.shots.size(); ++i) {
      EXPECT_FALSE(moving.screenshots[i].empty()) << "frame " << c.shots[i];
      EXPECT_TRUE(moving.screenshots[i] == still.screenshots[i]) << "frame " << c.shots[i];
    }
    fs::remove_all(dir() / "moving-data");
    fs::remove_all(dir() / "still-data");
  }
}

// The menu's picture read byte by byte, as the intro reads any picture too large for one read:
// a gigabyte of it would take the host many minutes without a retrace. Time moving at a disk's
// pace brings the frame limit in the first second of wall time or so.
TEST_F(WholeIntroTest, AGigabytePictureStillReachesTheFrameLimit) {
  if (!fs::exists(fs::path(VELDRIN_DATA_DIR) / "VELDRIN.CFG")) GTEST_SKIP() << "no built data";
  const fs::path data = dir() / "data";
  fs::copy(VELDRIN_DATA_DIR, data, fs::copy_options::recursive);
  fs::resize_file(data / "SMENU.PCX", uint64_t{1} << 30);  // sparse: no disk space taken
  std::ostringstream out, err;
  EXPECT_EQ(host::Launch({"--headless", "--data", data.string(), "--max-frames", "2000",
                          "--screenshot", "1999:" + Path("late.png")},
                         Intro(false), out, err),
            3);
  EXPECT_FALSE(Read(Path("late.png")).empty());
}

}  // namespace
