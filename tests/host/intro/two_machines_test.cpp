// Two machines running the intro on two threads at once: each routine reaches the machine of
// its own thread, so each run's outputs are byte for byte those of the same run made alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/file_sinks.h"
#include "host/key_script.h"
#include "host/recorded_run.h"
#include "program/veldrin.h"
#include "tests/host/host_fixture.h"

namespace {

namespace fs = std::filesystem;

struct Outputs {
  int status = -1;
  std::string wav, console, out, err;
  std::vector<std::string> screenshots;  // each picture's pixels, then its DAC
};

struct Script {
  const char* keys_file;
  uint64_t max_frames;
};

// Each screenshot's pixels, then its DAC.
class Pictures : public host::FrameSink {
 public:
  explicit Pictures(Outputs& run) : run_(run) {}
  bool Keep(const host::Screenshot&, const pc::Frame& picture, std::string&) override {
    run_.screenshots.emplace_back(picture.pixels.begin(), picture.pixels.end());
    run_.screenshots.back().append(picture.dac.begin(), picture.dac.end());
    return true;
  }

 private:
  Outputs& run_;
};

class TwoMachinesTest : public HostTest {
 protected:
  // The run of script on a fresh copy of the built data, every output named after name.
  Outputs Run(const std::string& name, const Script& script) const {
    const fs::path data = dir() / (name + "-data");
    fs::copy(VELDRIN_DATA_DIR, data, fs::copy_options::recursive);
    host::LaunchOptions options;
    options.headless = true;
    options.keys = host::ParseKeyScript(
        HostTest::Read(fs::path(VELDRIN_SOURCE_DIR) / "scripts" / script.keys_file));
    options.max_frames = script.max_frames;
    options.wav = dir() / (name + ".wav");
    options.console = dir() / (name + ".con");
    for (uint64_t frame : {650, 1400, 3200}) options.screenshots.push_back({frame, name});

    Outputs run;
    Pictures pictures(run);
    std::ostringstream out, err;
    host::WavSink sound(options);
    host::ConsoleSink console(out, options);
    host::LineSink lines(err);
    run.status = host::RunRecorded(data, program::Veldrin(), nullptr, options,
                                   host::RunSinks{pictures, sound, console, lines}, err);
    run.out = out.str();
    run.err = err.str();
    run.wav = Read(*options.wav);
    run.console = Read(*options.console);
    return run;
  }
};

void ExpectSame(const Outputs& together, const Outputs& alone) {
  EXPECT_EQ(together.status, alone.status);
  EXPECT_TRUE(together.wav == alone.wav);
  EXPECT_EQ(together.console, alone.console);
  EXPECT_EQ(together.out, alone.out);
  EXPECT_EQ(together.err, alone.err);
  EXPECT_TRUE(together.screenshots == alone.screenshots);
}

TEST_F(TwoMachinesTest, RunAtOnceOnTwoThreadsTheyGiveTheOutputsOfTwoRunsOneAfterTheOther) {
  if (!fs::exists(fs::path(VELDRIN_DATA_DIR) / "VELDRIN.CFG")) GTEST_SKIP() << "no built data";
  // The tour to its end, and other keys that the frame limit stops.
  const Script tour{"tour.keys", 5200}, other{"whole-intro.keys", 4000};
  const Outputs tour_alone = Run("tour-alone", tour);
  const Outputs other_alone = Run("other-alone", other);

  Outputs tour_together, other_together;
  std::thread tour_thread([&] { tour_together = Run("tour-together", tour); });
  std::thread other_thread([&] { other_together = Run("other-together", other); });
  tour_thread.join();
  other_thread.join();

  // The two scripts make different runs, each of which played, printed and showed its pictures.
  EXPECT_EQ(tour_alone.status, 0);
  EXPECT_EQ(other_alone.status, 3);
  EXPECT_FALSE(tour_alone.wav == other_alone.wav);
  EXPECT_GT(tour_alone.wav.size(), 1'000'000u);
  EXPECT_NE(tour_alone.console.find("Initialization successfull"), std::string::npos);
  ASSERT_EQ(tour_alone.screenshots.size(), 3u);
  ASSERT_EQ(other_alone.screenshots.size(), 3u);
  EXPECT_FALSE(tour_alone.screenshots == other_alone.screenshots);
  {
    SCOPED_TRACE("the tour");
    ExpectSame(tour_together, tour_alone);
  }
  {
    SCOPED_TRACE("the other keys");
    ExpectSame(other_together, other_alone);
  }
}

}  // namespace
