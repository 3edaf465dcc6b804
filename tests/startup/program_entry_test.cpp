#include "startup/program_entry.h"

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/pc.h"
#include "startup/data_segment.h"
#include "tests/startup/startup_fixture.h"
#include "tests/support/program_machine.h"

namespace {

const std::string kBanner = "KVT Pocket Playfield Library booting...\n\r";

// What the main routine saw when ProgramEntry handed over to it.
struct Handover {
  bool ran = false;
  std::string console;
  uint16_t blockParagraphs = 0;
  // Starts as a value other than the expected 0, so the check cannot pass unless the word was
  // really read.
  uint16_t nextBlockOwner = 0xFFFF;
  pc::Far returnAddress{};
};
Handover handover;
// Points at a console local to the test and is valid only while that test runs.
const ConsoleBytes* entryConsole = nullptr;
uint16_t mainResult = 0;

uint16_t RecordingMain() {
  const pc::ProgramLayout& layout = pc::Layout();
  const pc::Far mcb{0, static_cast<uint16_t>(layout.psp - 1)};
  handover.ran = true;
  handover.console = entryConsole->text;
  handover.blockParagraphs = pc::Peek16(mcb + 3);
  const pc::Far next{0, static_cast<uint16_t>(layout.psp + handover.blockParagraphs)};
  handover.nextBlockOwner = pc::Peek16(next + 1);
  handover.returnAddress =
      pc::Mem().ReadFar(pc::Far{static_cast<uint16_t>(layout.sp - 4), layout.stack});
  return mainResult;
}

class ProgramEntryTest : public ::testing::TestWithParam<uint16_t> {};

TEST_P(ProgramEntryTest, BannerShrinkThenMainAndStatusZeroWhateverMainReturns) {
  ProgramMachine program;
  ConsoleBytes console;
  program.machine().SetHost(&console);
  entryConsole = &console;
  // Each parameter runs in the same process, so the findings of the run before must go first.
  handover = {};
  mainResult = GetParam();

  const int status = program.machine().Run([] { ProgramEntry(RecordingMain); });

  const pc::ProgramLayout& layout = program.machine().program();
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(program.machine().terminated());
  ASSERT_TRUE(handover.ran);
  // The banner is all that was printed before the main routine ran.
  EXPECT_EQ(handover.console, kBanner);
  // Up to the top of the stack plus one paragraph; the rest went back to DOS as a free block.
  EXPECT_EQ(handover.blockParagraphs, layout.stack - layout.psp + layout.sp / 16 + 1);
  // Owner 0 means that the paragraphs given up are free.
  EXPECT_EQ(handover.nextBlockOwner, 0);
  EXPECT_EQ(handover.returnAddress, (pc::Far{0, layout.psp}));
  // Nothing more was printed between the main routine and the end.
  EXPECT_EQ(console.text, kBanner);
}

INSTANTIATE_TEST_SUITE_P(MainResults, ProgramEntryTest, ::testing::Values(0, 1, 255, 0xFFFF));

TEST(ExitWithStatusTest, EndsWithTheGivenStatus) {
  for (const uint8_t wanted : {uint8_t{0}, uint8_t{3}, uint8_t{0x24}, uint8_t{255}}) {
    // A run ends its machine, so each status gets a fresh one.
    ProgramMachine program;
    EXPECT_EQ(program.machine().Run([wanted] { ExitWithStatus(wanted); }), wanted);
    EXPECT_TRUE(program.machine().terminated());
  }
}

using ConsoleServicesTest = StartupTest;

TEST_F(ConsoleServicesTest, PrintDosTextStopsAtTheDollarAndKeepsControlBytes) {
  PrintDosText(Text("A\a\n\rB$C$"));
  // A dollar in first place prints nothing at all.
  PrintDosText(Text("$never"));
  PrintDosText(DataFar(Data().startup.banner));
  EXPECT_EQ(console(), "A\a\n\rB" + kBanner);
}

uint32_t Scramble(uint32_t argument) {
  // Flips bits in all four bytes, so an argument or result cut to 16 bits would not match.
  return argument ^ 0xA5A5A5A5u;
}

TEST_F(ConsoleServicesTest, CallFarHandlerPassesTheArgumentAndReturnsTheResult) {
  const pc::Far routine = pc::RoutineFar(Scramble);
  EXPECT_EQ(CallFarHandler(routine, 0x12345678u), 0x12345678u ^ 0xA5A5A5A5u);
  // IdleHook answers 0 even for an argument with all bits set.
  EXPECT_EQ(CallFarHandler(pc::RoutineFar(IdleHook), 0xFFFFFFFFu), 0u);
}

}  // namespace
