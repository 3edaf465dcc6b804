/*
 * Checks how the host picks, fills and resets the user's data folder. The first tests call the
 * folder functions directly on a small set of built files in a scratch directory. The later ones
 * go through host::Launch with the environment pointing into that scratch directory, so they also
 * cover option handling and exit statuses. Both groups share one fixture, and each run starts with
 * an emptied message stream, so a message check sees that run alone.
 */
#include "host/data_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/launcher.h"
#include "tests/host/host_fixture.h"
#include "tests/host/test_program.h"

namespace {

namespace fs = std::filesystem;

// Both values are passed as arguments, so this test neither reads nor changes the real
// environment.
TEST(UserDataDirTest, XdgDataHomeWhenAbsoluteElseHomesLocalShare) {
  struct Case {
    const char* xdg;
    const char* home;
    std::optional<fs::path> expected;
  };
  // An empty or relative XDG value counts as unset and falls through to HOME: "relative/data" with
  // "/home/u" gives /home/u/.local/share/veldrin. HOME must be absolute as well, or there is no
  // folder at all.
  const Case cases[] = {
      {"/x/data", "/home/u", fs::path("/x/data/veldrin")},
      {nullptr, "/home/u", fs::path("/home/u/.local/share/veldrin")},
      {"", "/home/u", fs::path("/home/u/.local/share/veldrin")},
      {"relative/data", "/home/u", fs::path("/home/u/.local/share/veldrin")},
      {"/x/data", nullptr, fs::path("/x/data/veldrin")},
      {nullptr, nullptr, std::nullopt},
      {"", "", std::nullopt},
      {nullptr, "relative", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::UserDataDir(c.xdg, c.home), c.expected)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

class DataFolderTest : public HostTest {
 protected:
  // Besides three ordinary files, the built folder gets a subdirectory and a dot file, two entries
  // that must not be copied. The user's folder is left uncreated, so a test's first Prepare() is a
  // first run.
  DataFolderTest() {
    fs::create_directories(built_);
    Write(built_ / "VELDRIN.CFG", "built settings");
    Write(built_ / "SMENU.PCX", "picture");
    Write(built_ / "veldrin.s3m", "song");
    fs::create_directories(built_ / "not-a-data-file");
    Write(built_ / ".SMENU.PCX.new-1-0", "left behind");  // no name DOS can see
  }
  static void Write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  // Clearing err_ first lets a test that prepares twice compare the whole text of the second run.
  bool Prepare(bool reset = false) {
    err_.str("");
    return host::PrepareUserDataDir(user_, built_, reset, err_);
  }

  // Neither path is created here: built_ is made in the constructor body, and user_, whose parent
  // is missing too, is left to the code under test.
  const fs::path built_ = dir() / "built";
  const fs::path user_ = dir() / "home/veldrin";
  std::ostringstream err_;
};

TEST_F(DataFolderTest, FirstRunMakesTheFolderFromTheBuiltFiles) {
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(err_.str(),
            "veldrin: made your data folder " + user_.string() + " from the built data files\n");
  EXPECT_EQ(Read(user_ / "VELDRIN.CFG"), "built settings");
  EXPECT_EQ(Read(user_ / "SMENU.PCX"), "picture");
  EXPECT_EQ(Read(user_ / "veldrin.s3m"), "song");
  EXPECT_FALSE(fs::exists(user_ / "not-a-data-file"));  // only regular files are data files
  EXPECT_FALSE(fs::exists(user_ / ".SMENU.PCX.new-1-0"));
}

TEST_F(DataFolderTest, KeepsTheUsersFilesOverRebuiltOnesAndSaysNothing) {
  ASSERT_TRUE(Prepare());
  Write(user_ / "VELDRIN.CFG", "saved by the user");
  Write(user_ / "MINE.S3M", "the user's own song");
  // The built file now differs from the user's copy, so an update that copied changed files over
  // would be caught below.
  Write(built_ / "VELDRIN.CFG", "rebuilt settings");
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(Read(user_ / "VELDRIN.CFG"), "saved by the user");
  EXPECT_EQ(Read(user_ / "MINE.S3M"), "the user's own song");
}

TEST_F(DataFolderTest, CopiesAMissingFileBackAndSaysWhich) {
  ASSERT_TRUE(Prepare());
  fs::remove(user_ / "SMENU.PCX");
  // The edited file beside the missing one shows that the repair copies only what is gone.
  Write(user_ / "VELDRIN.CFG", "saved by the user");
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(err_.str(), "veldrin: SMENU.PCX missing from " + user_.string() +
                            ": copied again from the built data files\n");
  EXPECT_EQ(Read(user_ / "SMENU.PCX"), "picture");
  EXPECT_EQ(Read(user_ / "VELDRIN.CFG"), "saved by the user");
}

TEST_F(DataFolderTest, NamesMatchInAnyCaseAsDosMatchesThem) {
  ASSERT_TRUE(Prepare());
  // Only the case of the name changes. An exact-case lookup would take VELDRIN.CFG for missing,
  // copy it again and print a message.
  fs::rename(user_ / "VELDRIN.CFG", user_ / "veldrin.cfg");
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(err_.str(), "");
  EXPECT_FALSE(fs::exists(user_ / "VELDRIN.CFG"));  // DOS would see two files of one name

  ASSERT_TRUE(Prepare(true));  // a reset writes over the user's entry, whatever its case
  EXPECT_EQ(Read(user_ / "veldrin.cfg"), "built settings");
  EXPECT_FALSE(fs::exists(user_ / "VELDRIN.CFG"));
}

TEST_F(DataFolderTest, ResetPutsTheBuiltFilesBackAndKeepsOthers) {
  ASSERT_TRUE(Prepare());
  Write(user_ / "VELDRIN.CFG", "saved by the user");
  // This name has no counterpart among the built files, so a reset that emptied the folder first
  // would lose it.
  Write(user_ / "MINE.S3M", "the user's own song");
  ASSERT_TRUE(Prepare(true));
  EXPECT_EQ(err_.str(), "veldrin: put the built data files back into " + user_.string() + "\n");
  EXPECT_EQ(Read(user_ / "VELDRIN.CFG"), "built settings");
  EXPECT_EQ(Read(user_ / "MINE.S3M"), "the user's own song");
}

// Passing nullopt stands for built files that could not be found, although the fixture has made
// some. A failed call must not leave an empty folder behind, since the second half shows that a
// folder that merely exists is accepted.
TEST_F(DataFolderTest, WithoutBuiltFilesAnExistingFolderRunsAndNoFolderCannot) {
  std::ostringstream err;
  EXPECT_FALSE(host::PrepareUserDataDir(user_, std::nullopt, false, err));
  EXPECT_NE(err.str().find("does not exist and the built data files are missing"),
            std::string::npos)
      << err.str();
  EXPECT_FALSE(fs::exists(user_));

  fs::create_directories(user_);
  std::ostringstream quiet;
  EXPECT_TRUE(host::PrepareUserDataDir(user_, std::nullopt, false, quiet));
  EXPECT_EQ(quiet.str(), "");
}

// The candidates are created from the lowest priority to the highest, so each step shows the new
// one winning over those already there. The executable itself is never created; only its path
// matters.
TEST_F(DataFolderTest, BuiltFilesAreFoundInstalledThenInTheBuildTreeThenWhereTheyWereWritten) {
  const fs::path prefix = dir() / "prefix", exe = prefix / "bin/veldrin";
  const fs::path compiled_in = dir() / "compiled-in";
  EXPECT_EQ(host::FindBuiltDataDir(exe, compiled_in), std::nullopt);
  fs::create_directories(compiled_in);
  EXPECT_EQ(host::FindBuiltDataDir(exe, compiled_in), compiled_in);
  fs::create_directories(prefix / "data");
  EXPECT_EQ(host::FindBuiltDataDir(exe, compiled_in), prefix / "data");
  fs::create_directories(prefix / "share/veldrin/data");
  EXPECT_EQ(host::FindBuiltDataDir(exe, compiled_in), prefix / "share/veldrin/data");
  // With an empty executable path there is nothing to search from, so the compiled-in folder is
  // found even though both prefix folders exist.
  EXPECT_EQ(host::FindBuiltDataDir({}, compiled_in), compiled_in);
}

// The launcher without --data: the environment names the folder, which is always inside the
// test's own scratch directory. The variables and the current directory go back afterwards.
class UserFolderLaunchTest : public DataFolderTest {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
      // The value is copied into a string because the pointer from getenv may not survive the
      // setenv and unsetenv calls below. A variable that is unset gets no entry.
      if (const char* value = std::getenv(name)) saved_env_.emplace_back(name, value);
    }
    // This has to be read before the chdir below, or TearDown would return to the scratch
    // directory.
    saved_cwd_ = fs::current_path();
    fs::create_directories(dir() / "cwd");
    ASSERT_EQ(chdir((dir() / "cwd").c_str()), 0);
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", (dir() / "home").c_str(), 1);
  }
  void TearDown() override {
    fs::current_path(saved_cwd_);
    // Both variables are removed before the saved ones are set again, so one that was unset before
    // the test ends up unset, not holding the test's value.
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    for (const auto& [name, value] : saved_env_) setenv(name.c_str(), value.c_str(), 1);
  }
  // Runs the launcher with the fixture's built files and returns its exit status. Messages stay in
  // err_ for the test to check; standard output is dropped.
  int Launch(std::vector<std::string> args) {
    host::Program program = TestProgram();
    program.built_data_dir = built_;
    std::ostringstream out;
    err_.str("");
    return host::Launch(args, program, out, err_);
  }

 private:
  fs::path saved_cwd_;
  std::vector<std::pair<std::string, std::string>> saved_env_;
};

TEST_F(UserFolderLaunchTest, XdgDataHomeNamesTheFolderElseHome) {
  setenv("XDG_DATA_HOME", (dir() / "xdg").c_str(), 1);
  EXPECT_EQ(Launch({"--headless"}), 0);
  EXPECT_EQ(Read(dir() / "xdg/veldrin/VELDRIN.CFG"), "built settings");
  EXPECT_NE(err_.str().find("made your data folder " + (dir() / "xdg/veldrin").string()),
            std::string::npos)
      << err_.str();
  // HOME is set during the first launch too, so this shows that XDG_DATA_HOME replaces it and is
  // not used in addition.
  EXPECT_FALSE(fs::exists(dir() / "home/.local"));

  setenv("XDG_DATA_HOME", "", 1);
  EXPECT_EQ(Launch({"--headless"}), 0);
  EXPECT_EQ(Read(dir() / "home/.local/share/veldrin/VELDRIN.CFG"), "built settings");
}

TEST_F(UserFolderLaunchTest, ResetDataRunsFromTheUsersFolderAndExcludesData) {
  const fs::path user = dir() / "home/.local/share/veldrin";
  // The first launch makes the folder, so that there is a settings file to change and then reset.
  EXPECT_EQ(Launch({"--headless"}), 0);
  Write(user / "VELDRIN.CFG", "saved by the user");
  // A configuration in the current directory is not what --reset-data resets.
  Write(dir() / "cwd/VELDRIN.CFG", "the current directory's");
  EXPECT_EQ(Launch({"--headless", "--reset-data"}), 0);
  EXPECT_EQ(Read(user / "VELDRIN.CFG"), "built settings");
  EXPECT_EQ(Read(dir() / "cwd/VELDRIN.CFG"), "the current directory's");

  // Giving both options ends with status 2, unlike the status 1 of a launch that has no folder to
  // use.
  EXPECT_EQ(Launch({"--headless", "--reset-data", "--data", Path("data")}), 2);
}

TEST_F(UserFolderLaunchTest, HelpNamesTheFolder) {
  // Launch() drops standard output, where the help text goes, so this test calls host::Launch
  // itself.
  std::ostringstream out, err;
  host::Program program = TestProgram();
  EXPECT_EQ(host::Launch({"--help"}, program, out, err), 0);
  EXPECT_NE(out.str().find((dir() / "home/.local/share/veldrin").string()), std::string::npos)
      << out.str();
}

TEST_F(UserFolderLaunchTest, NoFolderWithoutHomeOrData) {
  // SetUp has already removed XDG_DATA_HOME, so without HOME no folder can be derived and the
  // message must point to --data.
  unsetenv("HOME");
  EXPECT_EQ(Launch({"--headless"}), 1);
  EXPECT_NE(err_.str().find("give one with --data"), std::string::npos) << err_.str();
}

}  // namespace
