// The intro run without --data: from the user's own folder, made from the built files at the
// first run, its saved settings kept over a rebuild, a file missing there copied back, and
// --reset-data putting the built settings back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/launcher.h"
#include "program/veldrin.h"
#include "tests/host/host_fixture.h"

namespace {

namespace fs = std::filesystem;

// Sound on, card at 220h, IRQ 5, DMA 1: as built. Sound off: what the user chose.
const std::string kBuiltSettings("\x01\x20\x05\x01", 4);
const std::string kUsersSettings("\x00\x20\x05\x01", 4);
constexpr size_t kWavHeaderBytes = 44;

class UserFolderRunTest : public HostTest {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
      if (const char* value = std::getenv(name)) saved_env_.emplace_back(name, value);
    }
    saved_cwd_ = fs::current_path();
    fs::create_directories(built());
    fs::create_directories(dir() / "cwd");
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(VELDRIN_DATA_DIR, ec))
      fs::copy_file(entry.path(), built() / entry.path().filename());
    ASSERT_FALSE(ec) << "the built data files are missing from " VELDRIN_DATA_DIR;
    ASSERT_EQ(Read(built() / "VELDRIN.CFG"), kBuiltSettings);
    fs::current_path(dir() / "cwd");
    setenv("XDG_DATA_HOME", (dir() / "xdg").c_str(), 1);
    setenv("HOME", (dir() / "home").c_str(), 1);
  }
  void TearDown() override {
    fs::current_path(saved_cwd_);
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    for (const auto& [name, value] : saved_env_) setenv(name.c_str(), value.c_str(), 1);
  }

  fs::path built() const { return dir() / "built"; }
  fs::path user() const { return dir() / "xdg/veldrin"; }

  // Esc on the main menu: the intro writes its settings back as it ends.
  int Launch(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--headless", "--keys", "700:Esc",      "--max-frames",
                                     "3000",       "--wav",  Path("run.wav")};
    args.insert(args.end(), extra.begin(), extra.end());
    const host::Program program{program::Veldrin(), nullptr, {}, built()};
    std::ostringstream out, err;
    const int status = host::Launch(args, program, out, err);
    err_ = err.str();
    return status;
  }
  // Whether the last run played anything: the song plays only with sound on.
  bool Played() { return Read(Path("run.wav")).size() > kWavHeaderBytes; }

  std::string err_;

 private:
  fs::path saved_cwd_;
  std::vector<std::pair<std::string, std::string>> saved_env_;
};

TEST_F(UserFolderRunTest, TheIntroRunsFromTheUsersFolderAndKeepsItsSettingsOverARebuild) {
  ASSERT_EQ(Launch(), 0);
  EXPECT_NE(err_.find("made your data folder " + user().string()), std::string::npos) << err_;
  EXPECT_EQ(Read(user() / "VELDRIN.CFG"), kBuiltSettings);
  EXPECT_TRUE(Played());
  EXPECT_FALSE(fs::exists(dir() / "cwd/VELDRIN.CFG"));

  // The user turned the sound off; then a rebuild wrote the built files again.
  std::ofstream(user() / "VELDRIN.CFG", std::ios::binary) << kUsersSettings;
  std::ofstream(built() / "VELDRIN.CFG", std::ios::binary) << kBuiltSettings;
  ASSERT_EQ(Launch(), 0);
  EXPECT_EQ(err_, "");
  EXPECT_FALSE(Played());
  EXPECT_EQ(Read(user() / "VELDRIN.CFG"), kUsersSettings);
}

TEST_F(UserFolderRunTest, AFileMissingFromTheFolderIsCopiedBackBeforeTheIntroAsksForIt) {
  ASSERT_EQ(Launch(), 0);
  fs::remove(user() / "SMENU.PCX");
  ASSERT_EQ(Launch(), 0);
  EXPECT_EQ(err_, "veldrin: SMENU.PCX missing from " + user().string() +
                      ": copied again from the built data files\n");
  EXPECT_EQ(Read(user() / "SMENU.PCX"), Read(built() / "SMENU.PCX"));
}

TEST_F(UserFolderRunTest, ResetDataPutsTheBuiltSettingsBack) {
  ASSERT_EQ(Launch(), 0);
  std::ofstream(user() / "VELDRIN.CFG", std::ios::binary) << kUsersSettings;
  ASSERT_EQ(Launch({"--reset-data"}), 0);
  EXPECT_EQ(Read(user() / "VELDRIN.CFG"), kBuiltSettings);
  EXPECT_TRUE(Played());
}

}  // namespace
