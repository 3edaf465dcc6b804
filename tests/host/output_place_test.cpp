#include "host/output_place.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/launcher.h"
#include "tests/host/host_fixture.h"
#include "tests/host/test_program.h"

namespace {

namespace fs = std::filesystem;

class OutputPlaceTest : public HostTest {
 protected:
  OutputPlaceTest() {
    fs::create_directories(dir() / "out");
    std::ofstream(dir() / "data" / "VELDRIN.CFG", std::ios::binary) << "\x01\x02\x05\x01";
  }

  // A launcher's run of the test program in which change happens to the folders once the
  // outputs are checked and started, before the program's first instruction.
  int RunChanging(const std::vector<std::string>& outputs, const std::function<void()>& change,
                  std::string& errors) {
    host::Program program = TestProgram();
    program.front_end = [&change](pc::Machine& machine, const program::Description& description,
                                  pc::MachineHost&, const host::LaunchOptions&, std::ostream&) {
      change();
      return machine.Run(description.entry);
    };
    std::vector<std::string> args = {"--headless", "--data", Path("data")};
    args.insert(args.end(), outputs.begin(), outputs.end());
    std::ostringstream out, err;
    const int status = host::Launch(args, program, out, err);
    errors = err.str();
    return status;
  }
  std::string Settings() const { return Read(dir() / "data" / "VELDRIN.CFG"); }
  // Every entry of folder, by name.
  static std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(OutputPlaceTest, ALinkPlantedAtAnOutputMidRunIsLeftAloneAndTheRunFails) {
  const std::string settings = Settings();
  const struct {
    const char* flag;
    std::string value;
    std::string file;
  } cases[] = {
      {"--screenshot", "5:" + Path("out/shot.png"), "out/shot.png"},
      {"--screenshot", "end:" + Path("out/end.png"), "out/end.png"},
      {"--wav", Path("out/s.wav"), "out/s.wav"},
      {"--console", Path("out/c.con"), "out/c.con"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    std::string errors;
    const int status = RunChanging(
        {c.flag, c.value},
        [&] {
          fs::remove(Path(c.file));
          fs::create_symlink(dir() / "data" / "VELDRIN.CFG", Path(c.file));
        },
        errors);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Settings(), settings);
    EXPECT_TRUE(fs::is_symlink(Path(c.file)));
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("came to lead into the data folder"), std::string::npos) << errors;
    EXPECT_EQ(Names(dir() / "out"), std::vector<std::string>{fs::path(c.file).filename()});
    fs::remove(Path(c.file));
  }
}

TEST_F(OutputPlaceTest, AnOutputsFolderSwappedMidRunForALinkToTheDataKeepsItsOutputs) {
  std::string errors;
  const int status = RunChanging(
      {"--screenshot", "5:" + Path("out/shot.png"), "--wav", Path("out/s.wav")},
      [&] {
        fs::rename(dir() / "out", dir() / "moved");
        fs::create_directory_symlink(dir() / "data", dir() / "out");
      },
      errors);
  EXPECT_EQ(status, 0) << errors;
  EXPECT_EQ(Names(dir() / "data"), std::vector<std::string>{"VELDRIN.CFG"});
  EXPECT_EQ(Names(dir() / "moved"), (std::vector<std::string>{"s.wav", "shot.png"}));
}

TEST_F(OutputPlaceTest, AnExistingLinkAtAnOutputIsReplacedAndItsTargetLeftAlone) {
  std::ofstream(dir() / "elsewhere.txt") << "kept";
  fs::create_symlink(dir() / "elsewhere.txt", dir() / "out" / "c.con");
  std::string errors;
  EXPECT_EQ(RunChanging(
                {"--console", Path("out/c.con")}, [] {}, errors),
            0)
      << errors;
  EXPECT_FALSE(fs::is_symlink(dir() / "out" / "c.con"));
  EXPECT_EQ(Read(dir() / "out" / "c.con").rfind(kBanner, 0), 0u);
  EXPECT_EQ(Read(dir() / "elsewhere.txt"), "kept");
}

// A descriptor by name (/dev/stdout, /dev/fd/N, /proc/self/fd/N) on a file is written into as
// it is: nothing is made or renamed among the descriptors.
TEST_F(OutputPlaceTest, ADescriptorByNameIsWrittenInPlace) {
  const pc::UniqueFd file(
      open(Path("out/redirected.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  ASSERT_TRUE(file);
  std::string error;
  std::optional<host::OutputPlace> place =
      host::OutputPlace::Hold("/proc/self/fd/" + std::to_string(file.get()), error);
  ASSERT_TRUE(place) << error;
  host::PlacedFile out;
  ASSERT_TRUE(out.Create(*place, error)) << error;
  ASSERT_EQ(write(out.fd(), "bytes", 5), 5);
  ASSERT_TRUE(out.Commit(error)) << error;
  EXPECT_EQ(Read(Path("out/redirected.txt")), "bytes");
  EXPECT_EQ(Names(dir() / "out"), std::vector<std::string>{"redirected.txt"});
}

TEST_F(OutputPlaceTest, AFileNeverCommittedLeavesNothingAndTemporaryNamesDiffer) {
  std::string error;
  std::optional<host::OutputPlace> place = host::OutputPlace::Hold(Path("out/x.bin"), error);
  ASSERT_TRUE(place) << error;
  {
    host::PlacedFile first, second;
    ASSERT_TRUE(first.Create(*place, error)) << error;
    ASSERT_TRUE(second.Create(*place, error)) << error;
    EXPECT_EQ(Names(dir() / "out").size(), 2u);
  }
  EXPECT_TRUE(Names(dir() / "out").empty());
  EXPECT_NE(host::TemporaryName("x.bin"), host::TemporaryName("x.bin"));
}

}  // namespace
