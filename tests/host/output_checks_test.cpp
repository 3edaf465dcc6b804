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
  const auto before = DataFiles();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.flag) + " " + c.value);
    // "rel:" marks a name given relative to the current directory.
    std::string value = c.value;
    const bool relative = value.starts_with("rel:");
    if (relative) value.erase(0, 4);
    const size_t colon = value.find(':');
    const auto name = [&](const std::string& file) {
      return relative ? fs::relative(Path(file)).string() : Path(file);
    };
    value = colon == std::string::npos ? name(value)
                                       : value.substr(0, colon + 1) + name(value.substr(colon + 1));
    std::ostringstream out, err;
    EXPECT_EQ(host::Launch({"--headless", "--data", Path("data"), c.flag, value}, TestProgram(),
                           out, err),
              c.status);
    EXPECT_EQ(!out.str().empty(), c.runs) << out.str();
    const std::string errors = err.str();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), c.status == 0 ? 0 : 1) << errors;
    EXPECT_EQ(DataFiles(), before);
  }
  EXPECT_TRUE(fs::is_symlink(dir() / "out" / "dangling.wav"));
  EXPECT_FALSE(fs::exists(dir() / "data" / "NEW.WAV"));
  // The window's key recording, refused before any window opens.
  std::ostringstream out, err;
  EXPECT_EQ(host::Launch({"--data", Path("data"), "--record-keys", Path("data/SESSION.KEY")},
                         TestProgram(), out, err),
            2);
  EXPECT_NE(err.str().find("--record-keys"), std::string::npos) << err.str();
  EXPECT_EQ(DataFiles(), before);
}

// Two outputs on one file would leave only the one written last; devices are streams to share.
TEST_F(OutputChecksTest, TwoOutputsNamingOneFileAreRefused) {
  Write(dir() / "out" / "there.txt", "there");
  fs::create_symlink("there.txt", dir() / "out" / "there-link.txt");
  const struct {
    std::vector<std::string> outputs;  // names under the test's folder, "/dev/..." as they are
    int status;
  } cases[] = {
      {{"--wav", "out/x", "--console", "out/x"}, 2},              // a new name twice
      {{"--wav", "out/x", "--screenshot", "5:out/../out/x"}, 2},  // two spellings of it
      {{"--screenshot", "5:out/a.png", "--screenshot", "9:out/a.png"}, 2},
      {{"--console", "out/there.txt", "--wav", "out/there-link.txt"}, 2},  // through a link
      {{"--console", "out/hard.txt", "--wav", "out/x"}, 2},  // refused as a data file alone
      {{"--wav", "/dev/null", "--console", "/dev/null"}, 0},
      {{"--wav", "out/x.wav", "--console", "out/x.con"}, 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--headless", "--data", Path("data")};
    std::string shown;
    for (size_t i = 0; i < c.outputs.size(); i += 2) {
      std::string value = c.outputs[i + 1];
      const size_t colon = value.find(':');
      const std::string file = colon == std::string::npos ? value : value.substr(colon + 1);
      if (!file.starts_with("/dev/")) {
        value = (colon == std::string::npos ? "" : value.substr(0, colon + 1)) + Path(file);
      }
      args.insert(args.end(), {c.outputs[i], value});
      shown += c.outputs[i] + " " + value + " ";
    }
    SCOPED_TRACE(shown);
    std::ostringstream out, err;
    EXPECT_EQ(host::Launch(args, TestProgram(), out, err), c.status);
    const std::string errors = err.str();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), c.status == 0 ? 0 : 1) << errors;
    EXPECT_EQ(out.str().empty(), c.status != 0);
  }
  EXPECT_EQ(Read(dir() / "out" / "there.txt"), "there");
}

// The window's captures never go into the data folder; a headless run makes none.
TEST_F(OutputChecksTest, AWindowsCaptureFolderInTheDataFolderIsRefused) {
  for (const char* folder : {"data", "data/SUB", "data/NEW", "out/data-link/NEW"}) {
    SCOPED_TRACE(folder);
    std::ostringstream out, err;
    EXPECT_EQ(host::Launch({"--data", Path("data"), "--capture-dir", Path(folder)}, TestProgram(),
                           out, err),
              2);
    EXPECT_NE(err.str().find("--capture-dir " + Path(folder) + ": that is in the data folder"),
              std::string::npos)
        << err.str();
    EXPECT_TRUE(out.str().empty());
  }
  std::ostringstream out, err;
  EXPECT_EQ(host::Launch({"--headless", "--data", Path("data"), "--capture-dir", Path("data")},
                         TestProgram(), out, err),
            0)
      << err.str();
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
