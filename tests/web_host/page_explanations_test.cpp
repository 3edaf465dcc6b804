// The page's real-time session on the machine its sb= and mem= ask for: what the machine sees go
// wrong is explained while the session runs, in the page's words; the parameter those name, read
// as the page reads it, gives a session that sees nothing wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "host/recorded_run.h"
#include "host/web/page_parameters.h"
#include "host/web/page_session.h"
#include "host/web/page_words.h"
#include "program/veldrin.h"
#include "tests/host/host_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNoCardStatus = 36;
constexpr int kStopped = 3;
// Past the intro's start and its sound's set-up, into the main menu's music.
constexpr uint64_t kFrames = 700;

struct PageParameters {
  std::string sb, mem;
};

// The parameter a page explanation's remedy names ({"sb", "220,5,1"}), or nothing.
std::optional<std::pair<std::string, std::string>> RemedyParameter(const std::string& words) {
  static const std::regex kRemedy("open the page with (sb|mem)=([0-9A-Fa-f]+(?:,[0-9]+)*)");
  std::smatch match;
  if (!std::regex_search(words, match, kRemedy)) return std::nullopt;
  return std::pair{match[1].str(), match[2].str()};
}

class PageExplanationsTest : public HostTest {
 protected:
  PageExplanationsTest() {
    for (const auto& entry : fs::directory_iterator(VELDRIN_DATA_DIR))
      fs::copy(entry.path(), dir() / "data" / entry.path().filename());
  }

  struct Session {
    int status = -1;
    std::vector<uint8_t> sound;
    std::vector<std::string> words;  // the explanations at the end, in the page's words
    // The retrace at which the page could first show an explanation, between two slices.
    std::optional<uint64_t> first_explained;
  };

  // Every block the session has for the page's audio, of whatever rate.
  static void TakeAllSound(web::PageSession& session, std::vector<uint8_t>& sound) {
    for (web::SoundBlock block; !(block = session.TakeSound()).bytes.empty();) {
      sound.insert(sound.end(), block.bytes.begin(), block.bytes.end());
    }
  }

  // A real-time session as the page makes it from its parameters, its clock moving on 10 ms a
  // slice, stopped after kFrames.
  Session Run(const PageParameters& parameters) {
    std::vector<std::string> errors;
    const web::PageMachine machine = web::ReadPageMachine(parameters.sb, parameters.mem, errors);
    EXPECT_EQ(errors, std::vector<std::string>{});
    const pc::MachineConfig config =
        host::MachineFor(program::Veldrin(), dir() / "data", machine.card, machine.memory_kb);
    Session run;
    std::optional<web::PageSession> session;
    int64_t clock_ms = 0;
    session.emplace(program::Veldrin(), config, [&] {
      TakeAllSound(*session, run.sound);
      if (!run.first_explained && session->explanations_made() > 0)
        run.first_explained = session->frames();
      if (session->frames() >= kFrames) session->Stop(kStopped);
      clock_ms += 10;
      session->SetClock(clock_ms * 1'000'000);
    });
    session->SetClock(0);
    run.status = session->Run();
    TakeAllSound(*session, run.sound);
    for (const host::Explanation& e : session->explanations())
      run.words.push_back(web::PageWords(e));
    return run;
  }
};

TEST_F(PageExplanationsTest, TheParameterAnExplanationNamesGivesASessionThatSeesNothingWrong) {
  struct Case {
    const char* name;
    PageParameters cause;
    int status;
    std::vector<std::vector<std::string>> lines;  // the parts of each explanation
  };
  const Case cases[] = {
      {"no card", {"none", ""}, kNoCardStatus, {{"port 220h", "no card (sb=none)"}}},
      {"the card elsewhere",
       {"240,5,1", ""},
       kNoCardStatus,
       {{"port 220h", "card is at 240h (IRQ 5, DMA 1)"}}},
      {"another IRQ",
       {"220,7,1", ""},
       kStopped,
       {{"IRQ 5", "the card uses IRQ 7", "or choose IRQ 7 in the set-up screen"}}},
      {"another DMA",
       {"220,5,3", ""},
       kStopped,
       {{"DMA channel 1", "the card uses DMA 3", "or choose DMA 3 in the set-up screen"}}},
      // The intro gives up at once, its own way.
      {"too little memory", {"", "300"}, 0, {{"asked DOS for 256 KB", "of the machine's 300 KB"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Session run = Run(c.cause);
    EXPECT_EQ(run.status, c.status);
    ASSERT_EQ(run.words.size(), c.lines.size());
    // A session that runs on shows its explanations between slices, as they come (one the
    // program ends at once, the page reads as it ends).
    if (c.status == kStopped) {
      ASSERT_TRUE(run.first_explained.has_value()) << "no explanation while the session ran";
      EXPECT_LT(*run.first_explained, kFrames);
    }
    for (size_t i = 0; i < c.lines.size(); ++i) {
      for (const std::string& part : c.lines[i]) {
        EXPECT_NE(run.words[i].find(part), std::string::npos)
            << "'" << part << "' missing from " << run.words[i];
      }
      // A visitor of the page has no command line.
      EXPECT_EQ(run.words[i].find("--"), std::string::npos) << run.words[i];
    }

    const auto remedy = RemedyParameter(run.words[0]);
    ASSERT_TRUE(remedy.has_value()) << run.words[0];
    const PageParameters applied = remedy->first == "sb" ? PageParameters{remedy->second, ""}
                                                         : PageParameters{"", remedy->second};
    const Session again = Run(applied);
    EXPECT_EQ(again.status, kStopped);
    EXPECT_EQ(again.words, std::vector<std::string>{});
    EXPECT_FALSE(again.first_explained.has_value());
    // With the card answering and served, the card plays.
    EXPECT_GT(again.sound.size(), 0u);
  }
}

TEST_F(PageExplanationsTest, WithoutACardTheSessionPlaysNothingAndSaysWhatToOpen) {
  const Session run = Run({"none", ""});
  EXPECT_EQ(run.status, kNoCardStatus);
  EXPECT_TRUE(run.sound.empty());
  ASSERT_EQ(run.words.size(), 1u);
  EXPECT_EQ(run.words[0],
            "The program looked for a Sound Blaster at port 220h, but this machine has no card "
            "(sb=none), so nothing answered: open the page with sb=220,5,1.");
}

// Every kind of explanation in the page's words: none names an option of the launcher or a
// folder of the page's memory.
TEST(PageWordsTest, NoExplanationNamesWhatAVisitorCannotUse) {
  using Why = pc::FileNotWritten::Why;
  const std::vector<pc::Observation> seen = {
      pc::ResetWithoutCard{0x220},
      pc::IrqWithoutDevice{5},
      pc::DmaWithoutDevice{1},
      pc::MemoryRefused{0x4000, 0x600},
      pc::FileMissing{"SMENU.PCX", false},
      pc::FileMissing{"SMENU.PCX", true},
      pc::FileOversized{"SMENU.PCX", 3 << 20, 1 << 20, "picture"},
      pc::FileNotOfKind{"VELDRIN.S3M", "module", "it enables no channel", true},
      pc::FileNotOfKind{"VELDRIN.S3M", "module", "pattern 0 runs past the end of the file", false},
      pc::FileNotWritten{"VELDRIN.CFG", Why::kReadOnly},
      pc::FileNotWritten{"VELDRIN.CFG", Why::kDiskFull},
  };
  for (const std::optional<pc::SoundBlasterConfig>& card :
       {std::optional<pc::SoundBlasterConfig>{},
        std::optional{pc::SoundBlasterConfig{0x240, 7, 3}}}) {
    for (uint32_t memory_kb : {300u, 640u}) {
      pc::MachineConfig config;
      config.data_dir = "/machine";
      config.sound_blaster = card;
      config.memory_kb = memory_kb;
      for (const host::Explanation& e :
           host::Explain(seen, config, program::Veldrin().setup_card)) {
        const std::string words = web::PageWords(e);
        SCOPED_TRACE(words);
        EXPECT_EQ(words.find("--"), std::string::npos);
        EXPECT_EQ(words.find("/machine"), std::string::npos);
        EXPECT_EQ(words.find("data folder"), std::string::npos);
      }
    }
  }
}

}  // namespace
