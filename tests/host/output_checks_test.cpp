/*
 * Checks that the launcher's output files cannot damage the program's data folder and that outputs
 * which cannot be written make the run fail. The fixture builds a data folder and, beside it, an
 * output folder holding links that lead back into the data. Each case launches the test program
 * with one output option, then compares the whole data folder with a snapshot taken at the start.
 * The last test covers outputs that open but fail once bytes are written.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/launcher.h"
#include "tests/host/host_fixture.h"
#include "tests/host/test_program.h"

namespace {

namespace fs = std::filesystem;

class OutputChecksTest : public HostTest {
 protected:
  OutputChecksTest() {
    fs::create_directories(dir() / "data" / "SUB");
    fs::create_directories(dir() / "out");
    // The bytes pass through a C string, so a zero byte among them would cut the content short.
    Write(dir() / "data" / "VELDRIN.CFG", "\x01\x02\x05\x01");
    Write(dir() / "data" / "PIC.PCX", "picture");
    Write(dir() / "data" / "SUB" / "INNER.TXT", "inner");
    fs::create_symlink(dir() / "data" / "PIC.PCX", dir() / "out" / "pic-link.mp4");
    // The target does not exist; opening this link for writing would create NEW.WAV inside the
    // data folder.
    fs::create_symlink(dir() / "data" / "NEW.WAV", dir() / "out" / "dangling.wav");
    fs::create_symlink(dir() / "data", dir() / "out" / "data-link");
    // A hard link's own path resolves to the output folder, so comparing paths cannot reveal it;
    // the file's identity has to be compared.
    fs::create_hard_link(dir() / "data" / "PIC.PCX", dir() / "out" / "hard.txt");
  }
  static void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }
  // Every name under the data folder with its bytes.
  std::vector<std::pair<std::string, std::string>> DataFiles() const {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir() / "data")) {
      // Folders are listed with empty content, so a newly made folder also shows up as a
      // difference.
      files.emplace_back(entry.path().string(), entry.is_regular_file() ? Read(entry.path()) : "");
    }
    // Directory iteration has no fixed order, so two listings can be compared only once sorted.
    std::sort(files.begin(), files.end());
    return files;
  }
};

TEST_F(OutputChecksTest, OutputsInTheDataFolderAreRefusedAndUnwritableOnesFailTheRun) {
  struct Case {
    const char* flag;
    std::string value;  // under the test's folder; after "rel:", named relative to the current one
    int status;
    bool runs;  // whether the program ran before the status came
  };
  const Case cases[] = {
      {"--console", "data/VELDRIN.CFG", 2, false},
      {"--wav", "data/veldrin.cfg", 2, false},             // a new name beside the data files
      {"--console", "out/../data/PIC.PCX", 2, false},      // resolved before comparing
      {"--screenshot", "5:data/NEW.PNG", 2, false},        // not there yet
      {"--wav", "data/SUB/INNER.TXT", 2, false},           // a folder beneath it
      {"--video", "out/pic-link.mp4", 2, false},           // a link to a data file
      {"--wav", "out/dangling.wav", 2, false},             // a link that would create one
      {"--console", "out/data-link/OTHER.TXT", 2, false},  // through a link to the folder
      {"--window-stats", "out/hard.txt", 2, false},        // a hard link to a data file
      {"--wav", "out/missing/s.wav", 1, false},
      {"--console", "out", 1, false},  // a folder
      {"--screenshot", "5:out/missing/s.png", 1, false},
      {"--window-stats", "out/missing/stats.txt", 1, false},
      {"--console", "rel:data/VELDRIN.CFG", 2, false},
      {"--wav", "rel:data/NEW.WAV", 2, false},
      {"--wav", "out/fine.wav", 0, true},
      {"--wav", "rel:out/fine.wav", 0, true},
  };
  // Taken once, before the first launch, so a change made by one case is also noticed in those
  // after it.
  const auto before = DataFiles();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.flag) + " " + c.value);
    // "rel:" marks a name given relative to the current directory.
    std::string value = c.value;
    const bool relative = value.starts_with("rel:");
    // The marker has to go before the search for a colon, which would otherwise find the one in
    // "rel:".
    if (relative) value.erase(0, 4);
    const size_t colon = value.find(':');
    const auto name = [&](const std::string& file) {
      return relative ? fs::relative(Path(file)).string() : Path(file);
    };
    // Only the part after the colon is a path: 5:data/NEW.PNG keeps "5:" and has the rest placed
    // under the test's folder.
    value = colon == std::string::npos ? name(value)
                                       : value.substr(0, colon + 1) + name(value.substr(colon + 1));
    std::ostringstream out, err;
    EXPECT_EQ(host::Launch({"--headless", "--data", Path("data"), c.flag, value}, TestProgram(),
                           out, err),
              c.status);
    // Text in the normal output is the sign that the program ran, so a refused output must leave
    // it empty.
    EXPECT_EQ(!out.str().empty(), c.runs) << out.str();
    const std::string errors = err.str();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), c.status == 0 ? 0 : 1) << errors;
    EXPECT_EQ(DataFiles(), before);
  }
  // The refusal must leave the link itself in place as well as not creating its target.
  EXPECT_TRUE(fs::is_symlink(dir() / "out" / "dangling.wav"));
  EXPECT_FALSE(fs::exists(dir() / "data" / "NEW.WAV"));
}

TEST_F(OutputChecksTest, AnOutputThatFailsWhileWrittenFailsTheRunWhateverEndedIt) {
  // Linux's /dev/full opens normally but fails writes with "no space left", so the error comes
  // during the run and not from the check before it.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const char* flag : {"--wav", "--console"}) {
    SCOPED_TRACE(flag);
    // Once the program ends by itself and once with a frame limit; the failed write must decide
    // the status in both.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, std::vector<std::string>{"--max-frames", "25"}}) {
      std::vector<std::string> args = {"--headless", "--data", Path("data"), flag, "/dev/full"};
      args.insert(args.end(), extra.begin(), extra.end());
      std::ostringstream out, err;
      EXPECT_EQ(host::Launch(args, TestProgram(), out, err), 1);
      EXPECT_NE(err.str().find("cannot write /dev/full: "), std::string::npos) << err.str();
    }
  }
}

}  // namespace
