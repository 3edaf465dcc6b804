// The explanations' records and the launcher's words for them, as it prints them and the window
// shows them.
#include "host/explanations.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <string>
#include <vector>

#include "host/explanation_words.h"
#include "host/launcher_words.h"
#include "host/option_values.h"
#include "program/veldrin.h"

namespace {

using pc::Observation;
using Why = pc::FileNotWritten::Why;

// Passing std::nullopt gives a machine with no card, while leaving the argument out gives the
// default card, which the expected texts describe as port 220h, IRQ 5, DMA 1.
pc::MachineConfig Machine(std::optional<pc::SoundBlasterConfig> card = pc::SoundBlasterConfig{},
                          uint32_t memory_kb = 640) {
  pc::MachineConfig config;
  config.data_dir = "/home/u/.local/share/veldrin";
  config.sound_blaster = card;
  config.memory_kb = memory_kb;
  return config;
}

std::vector<std::string> Lines(const std::vector<Observation>& observations,
                               const pc::MachineConfig& config) {
  std::vector<std::string> lines;
  for (const host::Explanation& e :
       host::Explain(observations, config, program::Veldrin().setup_card))
    lines.push_back(host::LauncherWords(e));
  return lines;
}

std::string One(const Observation& o, const pc::MachineConfig& config = Machine()) {
  const std::vector<std::string> lines = Lines({o}, config);
  return lines.size() == 1 ? lines[0] : "(" + std::to_string(lines.size()) + " lines)";
}

TEST(ExplanationsTest, ACardLookedForWhereThereIsNoneNamesThePortTheCardAndTheRemedy) {
  // The suggested option takes its port from the program (240) and its IRQ and DMA from the card
  // (5,1). The set-up screen remedy goes the other way and names the card's port, 220.
  EXPECT_EQ(One(pc::ResetWithoutCard{0x240}),
            "The program looked for a Sound Blaster at port 240h, but the machine's card is at "
            "220h (IRQ 5, DMA 1), so nothing answered: run with --sb 240,5,1 (once is enough if "
            "you then choose port 220 in the set-up screen).");
  // With no card there is no IRQ or DMA to carry over, so 5,1 is expected, and the alternative is
  // turning the sound off.
  EXPECT_EQ(One(pc::ResetWithoutCard{0x220}, Machine(std::nullopt)),
            "The program looked for a Sound Blaster at port 220h, but this machine has no card "
            "(--sb none), so nothing answered: run with --sb 220,5,1 (once is enough if you then "
            "turn the sound off in the set-up screen).");
  // A card at a port the set-up screen does not offer: only the option helps.
  EXPECT_EQ(One(pc::ResetWithoutCard{0x220}, Machine(pc::SoundBlasterConfig{0x280, 7, 3})),
            "The program looked for a Sound Blaster at port 220h, but the machine's card is at "
            "280h (IRQ 7, DMA 3), so nothing answered: run with --sb 220,7,3.");
}

TEST(ExplanationsTest, ALineAndAChannelNoDeviceServesNameOneSbThatMatchesBoth) {
  const std::vector<Observation> both = {pc::IrqWithoutDevice{7}, pc::DmaWithoutDevice{3}};
  const std::vector<std::string> lines = Lines(both, Machine());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "The program set up IRQ 7, where nothing on this machine is connected; the card uses "
            "IRQ 5, so its sound stays silent: run with --sb 220,7,3, or choose IRQ 5 in the "
            "set-up screen.");
  EXPECT_EQ(lines[1],
            "The program set up DMA channel 3, which no device on this machine uses; the card "
            "uses DMA 1, so its sound stays silent: run with --sb 220,7,3, or choose DMA 1 in "
            "the set-up screen.");
  EXPECT_EQ(One(pc::DmaWithoutDevice{1}, Machine(pc::SoundBlasterConfig{0x240, 2, 0})),
            "The program set up DMA channel 1, which no device on this machine uses; the card "
            "uses DMA 0, so its sound stays silent: run with --sb 240,2,1.");
}

TEST(ExplanationsTest, ARefusedRequestNamesWhatWasAskedWhatWasFreeAndWhatMemGives) {
  // Sizes are given in 16-byte paragraphs: 0x4000 * 16 is 262144 bytes, or 256 KB, and 0x600 * 16
  // is 24 KB.
  EXPECT_EQ(One(pc::MemoryRefused{0x4000, 0x600}, Machine(pc::SoundBlasterConfig{}, 300)),
            "The program asked DOS for 256 KB of memory, but the largest free block was 24 KB of "
            "the machine's 300 KB: --mem 640 (the default) gives it more.");
  // Below 1 KB the text counts bytes: 0x30 * 16 is 768 and 0x20 * 16 is 512. The machine already
  // has 640 KB, so no larger --mem can be advised.
  EXPECT_EQ(One(pc::MemoryRefused{0x30, 0x20}),
            "The program asked DOS for 768 bytes of memory, but the largest free block was 512 "
            "bytes of the machine's 640 KB, and 640 KB (the default of --mem) is the most there "
            "is: the program needs less.");
}

// Where the host refused the write, its reason names the cause and the remedy: the folder's
// permissions (with the user), a read-only file system, a full disk or quota, or the system's
// own words; what DOS saw itself (read-only, a directory, missing) stands whatever the host said.
TEST(ExplanationsTest, AWriteTheHostRefusedNamesTheHostsReason) {
  const std::string start = "The program could not write back VELDRIN.CFG in /d: it ";
  const std::string middle = ", so what it saved there (its settings) was not saved: ";
  const passwd* user = getpwuid(geteuid());
  ASSERT_NE(user, nullptr);
  const struct {
    Why why;
    int host_errno;
    std::string reason, remedy;
  } cases[] = {
      {Why::kRefused, EACCES,
       "cannot be written (the folder's permissions do not let this user write there)",
       "let the user " + std::string(user->pw_name) + " write in /d (or run as its owner)"},
      {Why::kWriteFailed, EPERM,
       "cannot be written (the folder's permissions do not let this user write there)",
       "let the user " + std::string(user->pw_name) + " write in /d (or run as its owner)"},
      {Why::kRefused, EROFS, "cannot be written (the folder is on a file system mounted read-only)",
       "mount it writable, or run from a folder on a writable one with --data"},
      {Why::kWriteFailed, ENOSPC, "could not be written: the disk is full",
       "make room on the disk"},
      {Why::kWriteFailed, EDQUOT, "could not be written: the disk quota is used up",
       "make room within the quota"},
      {Why::kWriteFailed, EIO, std::string("could not be written (") + std::strerror(EIO) + ")",
       "check the disk"},
      {Why::kWriteFailed, 0, "could not be written to", "check the disk"},
      {Why::kReadOnly, EACCES, "is read-only", "make it writable"},
      {Why::kMissing, ENOENT, "is missing",
       "put the file back (without --data, --reset-data does)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host_errno);
    const host::FileNotSaved record{"VELDRIN.CFG", c.why, "/d", c.host_errno};
    EXPECT_EQ(host::LauncherWords(host::Explanation{record}),
              start + c.reason + middle + c.remedy + ".");
  }
}

TEST(ExplanationsTest, FilesNameTheFolderAndWhatIsWrongWithThem) {
  struct Case {
    Observation observation;
    std::string line;
  };
  const std::string folder = "/home/u/.local/share/veldrin";
  const Case cases[] = {
      {pc::FileMissing{"SMENU.PCX", false},
       "The program asked for SMENU.PCX, but the data folder " + folder +
           " lacks it: put the file there (without --data, --reset-data puts the built files "
           "back)."},
      {pc::FileMissing{"VELDRIN.CFG", true},
       "The program asked for VELDRIN.CFG, but the data folder " + folder +
           " has a directory of that name: put the file there instead (without --data, "
           "--reset-data puts the built files back)."},
      {pc::FileOversized{"SMENU.PCX", 3 * 1024 * 1024 + 200 * 1024, 1024 * 1024, "picture"},
       "The program read SMENU.PCX, 3.2 MB, far more than a picture holds (at most 1 MB): it is "
       "probably not the file meant; put the right one in " +
           folder + "."},
      {pc::FileShort{"VELDRIN.CFG", 0, 1},
       "The program read 1 byte from the start of VELDRIN.CFG, but it holds nothing: it went on "
       "with what its memory held in place of the rest, so it may show, play or set up "
       "something else than meant; put the whole file in " +
           folder + " (without --data, --reset-data puts the built files back)."},
      {pc::FileShort{"NOTTABLE.SB", 10, 216},
       "The program read 216 bytes from the start of NOTTABLE.SB, but it holds 10 bytes: it "
       "went on with what its memory held in place of the rest, so it may show, play or set up "
       "something else than meant; put the whole file in " +
           folder + " (without --data, --reset-data puts the built files back)."},
      {pc::FileNotOfKind{"SPRITES.PCX", "picture"},
       "The program read SPRITES.PCX as a picture, but it is none (it lacks what every picture "
       "starts with); put the right one in " +
           folder + " (without --data, --reset-data puts the built files back)."},
      // The reasons are the loader's own, as the render tool gives them (player/song_check.h).
      {pc::FileNotOfKind{"VELDRIN.S3M", "module", "it enables no channel", true},
       "The program read VELDRIN.S3M as a module and refused it: it enables no channel; put the "
       "right one in " +
           folder + " (without --data, --reset-data puts the built files back)."},
      {pc::FileNotOfKind{"VELDRIN.S3M", "module",
                         "instrument 2's sample runs past the end of the file", false},
       "The program read VELDRIN.S3M as a module, but it is cut short (instrument 2's sample "
       "runs past the end of the file): it went on with what its memory held in place of the "
       "rest; put the whole file in " +
           folder + " (without --data, --reset-data puts the built files back)."},
      {pc::FileNotWritten{"VELDRIN.CFG", Why::kReadOnly},
       "The program could not write back VELDRIN.CFG in " + folder +
           ": it is read-only, so what it saved there (its settings) was not saved: make "
           "it writable."},
      {pc::FileNotWritten{"VELDRIN.CFG", Why::kMissing},
       "The program could not write back VELDRIN.CFG in " + folder +
           ": it is missing, so what it saved there (its settings) was not saved: put the "
           "file back (without --data, --reset-data does)."},
      {pc::FileNotWritten{"VELDRIN.CFG", Why::kDirectory},
       "The program could not write back VELDRIN.CFG in " + folder +
           ": it is a directory, so what it saved there (its settings) was not saved: "
           "remove the directory (a file of that name is made again with --reset-data)."},
      {pc::FileNotWritten{"VELDRIN.CFG", Why::kRefused},
       "The program could not write back VELDRIN.CFG in " + folder +
           ": it cannot be opened for writing (the folder's permissions forbid it), so what it "
           "saved there (its settings) was not saved: let this user write there."},
      {pc::FileNotWritten{"VELDRIN.CFG", Why::kWriteFailed},
       "The program could not write back VELDRIN.CFG in " + folder +
           ": it could not be written to, so what it saved there (its settings) was not saved: "
           "check the disk."},
      {pc::FileNotWritten{"VELDRIN.CFG", Why::kDiskFull},
       "The program could not write back VELDRIN.CFG in " + folder +
           ": it was written only in part: the disk is full, so what it saved there (its "
           "settings) was not saved: make room on the disk."},
  };
  for (const Case& c : cases) EXPECT_EQ(One(c.observation), c.line);
}

TEST(ExplanationsTest, NothingSeenNothingSaid) {
  EXPECT_TRUE(host::Explain({}, Machine(), program::Veldrin().setup_card).empty());
}

// The set-up screen's choices come from the program's description: a program that offers no
// port gets no set-up remedy for a card elsewhere, the same card gets one from the intro.
TEST(ExplanationsTest, TheSetUpScreensChoicesAreTheProgramsOwn) {
  const std::vector<Observation> seen = {pc::ResetWithoutCard{0x220}};
  const pc::MachineConfig elsewhere = Machine(pc::SoundBlasterConfig{0x240, 5, 1});
  const auto intro = host::Explain(seen, elsewhere, program::Veldrin().setup_card);
  const auto* card = std::get_if<host::CardNotFound>(&intro.at(0));
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(host::FormatSoundBlaster(card->remedy), "220,5,1");
  EXPECT_EQ(card->setup, (host::SetupChoice{host::SetupChoice::What::kPort, 0x240}));

  const program::CardChoices no_ports{{}, {5}, {1}};
  const auto other = host::Explain(seen, elsewhere, no_ports);
  EXPECT_EQ(std::get<host::CardNotFound>(other.at(0)).setup, std::nullopt);
  EXPECT_EQ(host::LauncherWords(other.at(0)).find("set-up screen"), std::string::npos);
}

}  // namespace
