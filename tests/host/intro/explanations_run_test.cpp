// The intro run headless on machines and data folders that do not suit it, as round trips: each
// mismatch is explained on stderr in the line that names it and its remedy; the remedy applied
// (the option it names, parsed as the launcher parses its command line, or the file put where it
// says), the run repeated says nothing. The intro's own outputs (console, status) stay what they
// are either way.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "host/launcher.h"
#include "host/options.h"
#include "program/veldrin.h"
#include "tests/host/host_fixture.h"
#include "tests/support/one_note_song.h"
#include "tools/s3m/s3m_writer.h"

namespace {

namespace fs = std::filesystem;

// Esc on the main menu ends the intro, which writes its settings back as it goes.
constexpr const char* kExitFromTheMenu = "700:Esc";
// The status the intro ends with when no card answers at the port it tries.
constexpr int kNoCardStatus = 36;

struct IntroRun {
  int status = -1;
  std::string out, err;
  // The lines of err that explain something the machine saw.
  std::vector<std::string> explanations;
};

// The option a line's remedy names, as a user types it ("--sb", "220,5,1"): after "run with "
// or ": ", never the machine's own setting the line describes ("(--sb none)").
std::vector<std::string> RemedyOption(const std::string& line) {
  static const std::regex kRemedy("(?:run with |: )(--sb|--mem) ([0-9A-Fa-f]+(?:,[0-9]+)*)");
  std::smatch match;
  if (!std::regex_search(line, match, kRemedy)) return {};
  return {match[1], match[2]};
}

class ExplanationsRunTest : public HostTest {
 protected:
  // Each test gets its own copy, because the intro writes its settings back and some tests delete,
  // resize or protect files.
  void SetUp() override {
    std::error_code ec;
    // With ec, a folder that cannot be opened gives an empty range instead of an exception, so the
    // assertion after the loop can report it.
    for (const auto& entry : fs::directory_iterator(VELDRIN_DATA_DIR, ec))
      fs::copy_file(entry.path(), data() / entry.path().filename());
    ASSERT_FALSE(ec) << "the built data files are missing from " VELDRIN_DATA_DIR;
  }
  fs::path data() const { return dir() / "data"; }

  std::vector<std::string> Args(const std::vector<std::string>& extra,
                                const std::string& keys = kExitFromTheMenu) const {
    std::vector<std::string> args = {"--headless", "--keys", keys,           "--max-frames",
                                     "4000",       "--data", data().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  IntroRun Launch(const std::vector<std::string>& extra = {},
                  const std::string& keys = kExitFromTheMenu) {
    return LaunchProgram(program::Veldrin(), extra, keys);
  }
  IntroRun LaunchProgram(const program::Description& description,
                         const std::vector<std::string>& extra = {},
                         const std::string& keys = kExitFromTheMenu) {
    const host::Program program{description, nullptr, {}, std::nullopt};
    std::ostringstream out, err;
    IntroRun run;
    run.status = host::Launch(Args(extra, keys), program, out, err);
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
  // A failed ASSERT leaves only this function, before explanations[0] is read; the calling test
  // goes on.
  ASSERT_EQ(run.explanations.size(), 1u) << run.err;
  for (const std::string& part : want) {
    EXPECT_NE(run.explanations[0].find(part), std::string::npos)
        << "'" << part << "' missing from " << run.explanations[0];
  }
}

TEST_F(ExplanationsRunTest, ACleanRunSaysNothing) {
  const IntroRun run = Launch();
  EXPECT_EQ(run.status, 0);
  // Compares the whole of stderr, so a message of another kind fails the test as well.
  EXPECT_EQ(run.err, "");
}

// A card that does not answer where the intro looks, a line or a channel it does not use, too
// little memory: the option each line names, run with instead, gives a run that says nothing.
TEST_F(ExplanationsRunTest, TheOptionAnExplanationNamesGivesARunThatSaysNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> cause;
    int status;  // the intro's own, with the mismatch
    // The parts of each explanation line, one list a line.
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> remedy;
  };
  const Case cases[] = {
      {"no card",
       {"--sb", "none"},
       kNoCardStatus,
       {{"port 220h", "no card", "turn the sound off in the set-up screen"}},
       {"--sb", "220,5,1"}},
      {"the card elsewhere",
       {"--sb", "240,5,1"},
       kNoCardStatus,
       {{"port 220h", "card is at 240h", "choose port 240 in the set-up screen"}},
       {"--sb", "220,5,1"}},
      {"another IRQ",
       {"--sb", "220,7,1"},
       0,
       {{"IRQ 5", "the card uses IRQ 7", "choose IRQ 7"}},
       {"--sb", "220,5,1"}},
      {"another IRQ, not offered by the set-up screen",
       {"--sb", "220,6,1"},
       0,
       {{"IRQ 5", "the card uses IRQ 6", "silent: run with --sb 220,5,1."}},
       {"--sb", "220,5,1"}},
      {"another DMA",
       {"--sb", "220,5,3"},
       0,
       {{"DMA channel 1", "the card uses DMA 3", "choose DMA 3"}},
       {"--sb", "220,5,1"}},
      {"another IRQ and DMA",
       {"--sb", "220,7,3"},
       0,
       {{"IRQ 5", "the card uses IRQ 7"}, {"DMA channel 1", "the card uses DMA 3"}},
       {"--sb", "220,5,1"}},
      {"too little memory",
       {"--mem", "300"},
       0,
       {{"asked DOS for 256 KB", "largest free block was", "of the machine's 300 KB"}},
       {"--mem", "640"}},
  };
  const IntroRun clean = Launch();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const IntroRun run = Launch(c.cause);
    EXPECT_EQ(run.status, c.status);
    ASSERT_EQ(run.explanations.size(), c.lines.size()) << run.err;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      for (const std::string& part : c.lines[i]) {
        EXPECT_NE(run.explanations[i].find(part), std::string::npos)
            << "'" << part << "' missing from " << run.explanations[i];
      }
      // Every line about the same card names the one remedy that suits all of them.
      EXPECT_EQ(RemedyOption(run.explanations[i]), c.remedy) << run.explanations[i];
    }

    // The remedy as the launcher reads it, in place of the option that caused the mismatch.
    const std::vector<std::string> remedy = RemedyOption(run.explanations[0]);
    host::LaunchOptions options;
    std::ostringstream out, err;
    ASSERT_EQ(host::ParseOptions(Args(remedy), options, out, err), std::nullopt) << err.str();
    const IntroRun again = Launch(remedy);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(again.out, clean.out);
  }
}

// The other remedy of a line or channel the card does not use: choosing the card's in the
// intro's set-up screen, which keeps it in its settings file for the runs after.
TEST_F(ExplanationsRunTest, TheSetUpScreensChoiceAnExplanationNamesGivesRunsThatSayNothing) {
  // From the main menu to the set-up screen, down to the item, Enter to step its value, down to
  // "accept" and Enter, then Esc back to the menu and Esc to end.
  struct Case {
    const char* sb;
    std::string choice;
    std::string keys;
  };
  const Case cases[] = {
      {"220,7,1", "choose IRQ 7 in the set-up screen",
       "700:Down 720:Enter 1000:Down 1020:Down 1040:Enter 1060:Down 1080:Down 1100:Enter "
       "1400:Esc 1600:Esc"},
      {"220,5,3", "choose DMA 3 in the set-up screen",
       "700:Down 720:Enter 1000:Down 1020:Down 1040:Down 1060:Enter 1080:Down 1100:Enter "
       "1400:Esc 1600:Esc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sb);
    ExpectOneExplanation(Launch({"--sb", c.sb}), {c.choice});
    // The choice made on the same machine: what the program saw before it is still explained.
    const IntroRun choosing = Launch({"--sb", c.sb}, c.keys);
    EXPECT_EQ(choosing.status, 0) << choosing.err;
    const IntroRun after = Launch({"--sb", c.sb});
    EXPECT_EQ(after.status, 0);
    EXPECT_EQ(after.err, "");
    fs::copy_file(VELDRIN_DATA_DIR "/VELDRIN.CFG", data() / "VELDRIN.CFG",
                  fs::copy_options::overwrite_existing);
  }
}

TEST_F(ExplanationsRunTest, AnExplanationsWordsAreTheIntrosOwnOutputsAsideAndQuietSilencesThem) {
  const IntroRun elsewhere = Launch({"--sb", "240,5,1"});
  const IntroRun none = Launch({"--sb", "none"});
  // The intro's own words are the same with the explanation as without it.
  EXPECT_EQ(elsewhere.out, none.out);
  const IntroRun quiet = Launch({"--sb", "240,5,1", "--quiet"});
  EXPECT_EQ(quiet.status, kNoCardStatus);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out, elsewhere.out);
}

// A file missing, or one far too large, or settings that cannot be written back: the line names
// the file and the data folder; done what it says there, the next run says nothing.
TEST_F(ExplanationsRunTest, TheFileAnExplanationNamesPutRightGivesARunThatSaysNothing) {
  const fs::path menu = data() / "SMENU.PCX";
  const fs::path settings = data() / "VELDRIN.CFG";
  constexpr fs::perms kWrite = fs::perms::owner_write | fs::perms::group_write;
  struct Case {
    const char* name;
    std::function<void()> cause;
    std::vector<std::string> parts;
    std::function<void()> remedy;
  };
  const Case cases[] = {
      {"missing",
       [&] { fs::remove(menu); },
       {"asked for smenu.pcx", data().string(), "lacks it: put the file there"},
       [&] { fs::copy_file(VELDRIN_DATA_DIR "/SMENU.PCX", menu); }},
      {"oversized",
       [&] { fs::resize_file(menu, 3 * 1024 * 1024 / 2); },
       {"read smenu.pcx, 1.5 MB", "picture", "at most 1 MB",
        "put the right one in " + data().string()},
       [&] {
         fs::copy_file(VELDRIN_DATA_DIR "/SMENU.PCX", menu, fs::copy_options::overwrite_existing);
       }},
      {"empty settings",
       [&] { fs::resize_file(settings, 0); },
       {"from the start of VELDRIN.CFG, but it holds nothing",
        "put the whole file in " + data().string()},
       [&] {
         fs::copy_file(VELDRIN_DATA_DIR "/VELDRIN.CFG", settings,
                       fs::copy_options::overwrite_existing);
       }},
      {"cut note table",
       [&] { fs::resize_file(data() / "NOTTABLE.SB", 10); },
       {"NOTTABLE.SB, but it holds 10 bytes", "put the whole file in " + data().string()},
       [&] {
         fs::copy_file(VELDRIN_DATA_DIR "/NOTTABLE.SB", data() / "NOTTABLE.SB",
                       fs::copy_options::overwrite_existing);
       }},
      {"empty sprites",
       [&] { fs::resize_file(data() / "SPRITES.PCX", 0); },
       {"read SPRITES.PCX as a picture, but it is none", "put the right one in " + data().string()},
       [&] {
         fs::copy_file(VELDRIN_DATA_DIR "/SPRITES.PCX", data() / "SPRITES.PCX",
                       fs::copy_options::overwrite_existing);
       }},
      {"not a picture",
       [&] { std::ofstream(menu, std::ios::binary) << "a text in the picture's place"; },
       {"read smenu.pcx as a picture, but it is none"},
       [&] {
         fs::copy_file(VELDRIN_DATA_DIR "/SMENU.PCX", menu, fs::copy_options::overwrite_existing);
       }},
      {"read-only settings",
       [&] { fs::permissions(settings, kWrite, fs::perm_options::remove); },
       {"could not write back VELDRIN.CFG in " + data().string(), "read-only", "make it writable"},
       [&] { fs::permissions(settings, fs::perms::owner_write, fs::perm_options::add); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.cause();
    ExpectOneExplanation(Launch(), c.parts);
    c.remedy();
    const IntroRun again = Launch();
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "");
  }
}

// A song of patterns on channels, with an unlooped sample of each of the given lengths.
s3m::Module Song(const std::vector<size_t>& samples, int patterns = 1, int channels = 2) {
  std::vector<s3m::Instrument> instruments;
  for (size_t length : samples) {
    s3m::Instrument sample;
    sample.data.assign(length, 0x90);
    instruments.push_back(sample);
  }
  return OneNoteSong(std::move(instruments), patterns, channels);
}

// A song the intro's player refuses (the intro shows its error for the menu song) or whose
// reads run past the end of the file (it plays on): the line gives the loader's reason as the
// render tool words it, and the song put back gives a run that says nothing. The intro's own
// outputs (status, console, sound, last frame) are the same whether the song is judged or not.
TEST_F(ExplanationsRunTest, ASongThePlayerRefusesOrCutsShortIsExplainedWithTheLoadersReason) {
  const fs::path song = data() / "veldrin.s3m";
  const std::vector<uint8_t> good = s3m::Write(Song({400}));
  std::vector<uint8_t> silent = good;
  std::fill(silent.begin() + 0x40, silent.begin() + 0x60, 0xFF);
  // Two orders and one instrument: pattern 0's parapointer is at 64h.
  std::vector<uint8_t> far_pattern = good;
  far_pattern[0x64] = far_pattern[0x65] = 0xFF;
  const std::string refused = "read veldrin.s3m as a module and refused it: ";
  const std::string cut = "read veldrin.s3m as a module, but it is cut short (";
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool refused;
    std::vector<std::string> parts;
  } cases[] = {
      {"no channel", silent, true, {refused + "it enables no channel; put the right one in "}},
      {"too many patterns",
       s3m::Write(Song({400}, 26, 8)),
       true,
       {refused + "26 patterns of 8 channels take 66,560 bytes; the player's pattern memory "
                  "holds 65,535, at most 25 patterns"}},
      {"too many samples",
       s3m::Write(Song({60000, 60000, 60000, 60000, 60000})),
       true,
       {refused + "its samples and their 16-byte records take 300,080 bytes; the player's "
                  "sample memory holds 262,144"}},
      {"a sample cut short",
       std::vector<uint8_t>(good.begin(), good.end() - 200),
       false,
       {cut + "instrument 1's sample runs past the end of the file): it went on",
        "put the whole file in " + data().string()}},
      {"a pattern past the end",
       far_pattern,
       false,
       {cut + "pattern 0 runs past the end of the file)"}},
      {"half a header",
       std::vector<uint8_t>(good.begin(), good.begin() + 48),
       false,
       {cut + "its header runs past the end of the file)"}},
  };
  program::Description unjudged = program::Veldrin();
  for (pc::FileKind& kind : unjudged.file_kinds) kind.check = nullptr;
  const auto outputs = [&](const program::Description& description) {
    const IntroRun run = LaunchProgram(
        description, {"--wav", Path("run.wav"), "--screenshot", "end:" + Path("end.png")});
    return std::tuple{run.status, run.out, Read(Path("run.wav")), Read(Path("end.png"))};
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(song, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.bytes.data()),
               static_cast<std::streamsize>(c.bytes.size()));
    const IntroRun run = Launch();
    ExpectOneExplanation(run, c.parts);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("Error while loading menu song") != std::string::npos, c.refused)
        << run.out;
    const auto judged = outputs(program::Veldrin());
    // A refused song plays nothing: the WAV is its header alone.
    EXPECT_EQ(std::get<2>(judged).size() > 44u, !c.refused);
    EXPECT_GT(std::get<3>(judged).size(), 0u);
    EXPECT_EQ(judged, outputs(unjudged));
    fs::copy_file(VELDRIN_DATA_DIR "/veldrin.s3m", song, fs::copy_options::overwrite_existing);
    const IntroRun again = Launch();
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "");
  }
}

}  // namespace
