// The intro run headless on machines and data folders that do not suit it: each mismatch is
// explained on stderr in the line that names it, and a run on a machine that suits it says
// nothing. The intro's own outputs (console, status) stay what they are either way.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/launcher.h"
#include "program/veldrin.h"
#include "tests/host/host_fixture.h"

namespace {

namespace fs = std::filesystem;

// Esc on the main menu ends the intro, which writes its settings back as it goes.
const std::vector<std::string> kExitFromTheMenu = {"--headless", "--keys", "700:Esc",
                                                   "--max-frames", "3000"};
constexpr int kNoCardStatus = 36;

struct IntroRun {
  int status = -1;
  std::string out, err;
  // The lines of err that explain something the machine saw.
  std::vector<std::string> explanations;
};

class ExplanationsRunTest : public HostTest {
 protected:
  void SetUp() override {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(VELDRIN_DATA_DIR, ec))
      fs::copy_file(entry.path(), data() / entry.path().filename());
    ASSERT_FALSE(ec) << "the built data files are missing from " VELDRIN_DATA_DIR;
  }
  fs::path data() const { return dir() / "data"; }

  IntroRun Launch(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = kExitFromTheMenu;
    args.insert(args.end(), {"--data", data().string()});
    args.insert(args.end(), extra.begin(), extra.end());
    const host::Program program{program::Veldrin(), nullptr, {}, std::nullopt};
    std::ostringstream out, err;
    IntroRun run;
    run.status = host::Launch(args, program, out, err);
    run.out = out.str();
    run.err = err.str();
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("veldrin: The program ", 0) == 0) run.explanations.push_back(line);
    }
    return run;
  }
};

// Every part of want is in the one explanation of run.
void ExpectOneExplanation(const IntroRun& run, const std::vector<std::string>& want) {
  ASSERT_EQ(run.explanations.size(), 1u) << run.err;
  for (const std::string& part : want) {
    EXPECT_NE(run.explanations[0].find(part), std::string::npos)
        << "'" << part << "' missing from " << run.explanations[0];
  }
}

TEST_F(ExplanationsRunTest, ACleanRunSaysNothing) {
  const IntroRun run = Launch();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
}

TEST_F(ExplanationsRunTest, TheCardElsewhereOrAbsentIsExplainedAlongsideTheIntrosOwnExit) {
  const IntroRun clean = Launch();
  const IntroRun elsewhere = Launch({"--sb", "240,5,1"});
  EXPECT_EQ(elsewhere.status, kNoCardStatus);
  ExpectOneExplanation(elsewhere, {"port 220h", "card is at 240h", "--sb 220,5,1",
                                   "choose port 240 in the set-up screen"});
  const IntroRun none = Launch({"--sb", "none"});
  EXPECT_EQ(none.status, kNoCardStatus);
  ExpectOneExplanation(none, {"port 220h", "no card", "--sb 220,5,1"});
  // The intro's own words are the same with the explanation as without it.
  EXPECT_EQ(elsewhere.out, none.out);
  EXPECT_NE(elsewhere.out, clean.out);

  const IntroRun quiet = Launch({"--sb", "240,5,1", "--quiet"});
  EXPECT_EQ(quiet.status, kNoCardStatus);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out, elsewhere.out);
}

TEST_F(ExplanationsRunTest, AnIrqOrDmaTheCardDoesNotUseIsExplainedWithTheSbThatMatches) {
  struct Case {
    const char* sb;
    std::vector<std::vector<std::string>> lines;
  };
  const Case cases[] = {
      {"220,7,1", {{"IRQ 5", "the card uses IRQ 7", "--sb 220,5,1", "choose IRQ 7"}}},
      {"220,2,1", {{"IRQ 5", "the card uses IRQ 2", "--sb 220,5,1", "choose IRQ 2"}}},
      {"220,5,3", {{"DMA channel 1", "the card uses DMA 3", "--sb 220,5,1", "choose DMA 3"}}},
      {"220,7,3",
       {{"IRQ 5", "the card uses IRQ 7", "--sb 220,5,1"},
        {"DMA channel 1", "the card uses DMA 3", "--sb 220,5,1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sb);
    const IntroRun run = Launch({"--sb", c.sb});
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.explanations.size(), c.lines.size()) << run.err;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      for (const std::string& part : c.lines[i]) {
        EXPECT_NE(run.explanations[i].find(part), std::string::npos)
            << "'" << part << "' missing from " << run.explanations[i];
      }
    }
  }
}

TEST_F(ExplanationsRunTest, TooLittleMemoryIsExplainedWithWhatWasAskedAndWhatWasFree) {
  const IntroRun run = Launch({"--mem", "300"});
  EXPECT_EQ(run.status, 0);
  ExpectOneExplanation(run, {"asked DOS for 256 KB", "largest free block was",
                             "of the machine's 300 KB", "--mem 640"});
}

TEST_F(ExplanationsRunTest, AMissingOrOversizedFileIsExplainedByName) {
  fs::remove(data() / "SMENU.PCX");
  ExpectOneExplanation(Launch(), {"asked for smenu.pcx", data().string(), "lacks it"});

  fs::copy_file(VELDRIN_DATA_DIR "/SMENU.PCX", data() / "SMENU.PCX");
  fs::resize_file(data() / "SMENU.PCX", 3 * 1024 * 1024 / 2);
  ExpectOneExplanation(Launch(), {"read smenu.pcx, 1.5 MB", "picture", "at most 1 MB"});
}

TEST_F(ExplanationsRunTest, SettingsThatCannotBeWrittenBackAreExplained) {
  fs::permissions(data() / "VELDRIN.CFG",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const IntroRun run = Launch();
  EXPECT_EQ(run.status, 0);
  ExpectOneExplanation(run, {"could not write back VELDRIN.CFG", "read-only", "not saved"});
}

}  // namespace
