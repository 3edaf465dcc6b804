#include <gtest/gtest.h>

#include "platform/text_screen.h"
#include "platform/vga.h"
#include "tests/platform/dos_fixture.h"

namespace {

using pc::Far;
using pc::Regs;

struct ConsoleRecorder : pc::MachineHost {
  void OnConsole(uint8_t byte) override { bytes.push_back(static_cast<char>(byte)); }
  std::string bytes;
};

class DosConsoleTest : public DosTest {
 protected:
  void SetUp() override { machine().SetHost(&console); }
  void TearDown() override { machine().SetHost(nullptr); }

  Regs Print(const std::string& text) { return Int21(0x0900, At(Text(text))); }
  // The characters of a screen row, trailing blanks and empty cells dropped.
  std::string Row(int row) {
    std::string text;
    for (int column = 0; column < 80; ++column) {
      const char c = static_cast<char>(
          memory().Read8(Far{static_cast<uint16_t>((row * 80 + column) * 2), 0xB800}));
      text.push_back(c == 0 ? ' ' : c);
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  uint8_t Attribute(int row, int column) {
    return memory().Read8(Far{static_cast<uint16_t>((row * 80 + column) * 2 + 1), 0xB800});
  }
  // The cursor as the BIOS data area keeps it: column, row.
  std::pair<int, int> Cursor() {
    return {memory().Read8(Far{0x50, 0x40}), memory().Read8(Far{0x51, 0x40})};
  }

  ConsoleRecorder console;
};

TEST_F(DosConsoleTest, PrintsUpToTheDollarOnScreenAndConsole) {
  const Regs r = Print("AB\r\nC\a\r\n$not this");
  EXPECT_EQ(console.bytes, "AB\r\nC\a\r\n");
  EXPECT_EQ(r.al(), 0x24);
  EXPECT_EQ(Row(0), "AB");
  EXPECT_EQ(Row(1), "C");  // the bell leaves no glyph
  EXPECT_EQ(Attribute(0, 0), 0x07);
  EXPECT_EQ(Attribute(1, 0), 0x07);
  EXPECT_EQ(Cursor(), std::make_pair(0, 2));
  Print("$");
  EXPECT_EQ(console.bytes, "AB\r\nC\a\r\n");
}

TEST_F(DosConsoleTest, TeletypeMovesTheCursor) {
  struct Case {
    std::string text;
    std::string row0, row1;
    std::pair<int, int> cursor;
  };
  const Case cases[] = {
      {"ABC\bX$", "ABX", "", {3, 0}},
      {"\b\bA$", "A", "", {1, 0}},
      {"ABC\rX$", "XBC", "", {1, 0}},
      {"AB\nC$", "AB", "  C", {3, 1}},
      {std::string(80, '=') + "W$", std::string(80, '='), "W", {1, 1}},
      {std::string(80, '=') + "$", std::string(80, '='), "", {0, 1}},
  };
  for (const Case& c : cases) {
    Regs mode{.ax = 0x0003};
    machine().Interrupt(0x10, mode);
    Print(c.text);
    EXPECT_EQ(Row(0), c.row0) << c.text;
    EXPECT_EQ(Row(1), c.row1) << c.text;
    EXPECT_EQ(Cursor(), c.cursor) << c.text;
  }
}

TEST_F(DosConsoleTest, ScrollsAtTheBottomRow) {
  for (int line = 0; line < 26; ++line) Print("L" + std::to_string(line) + "\r\n$");
  // 26 line feeds from row 0: two rows went off the top.
  EXPECT_EQ(Row(0), "L2");
  EXPECT_EQ(Row(23), "L25");
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(Attribute(24, 0), 0x07);
  EXPECT_EQ(Attribute(24, 79), 0x07);
  EXPECT_EQ(Cursor(), std::make_pair(0, 24));
  Print("end$");
  EXPECT_EQ(Row(24), "end");
}

TEST_F(DosConsoleTest, TextWithoutDollarStopsAtTheSegmentEnd) {
  const Far tail{0xFFF0, 0x0700};
  for (uint16_t i = 0; i < 16; ++i) memory().Write8(tail + i, 'x');
  memory().Write8(Far{0x0000, 0x0700}, 'y');  // where a wrapping offset would go on
  const Regs r = Int21(0x0900, At(tail));
  EXPECT_EQ(console.bytes, std::string(16, 'x'));
  EXPECT_EQ(r.al(), 0x24);
}

TEST_F(DosConsoleTest, InGraphicsModeOnlyTheConsoleGetsTheText) {
  Regs mode{.ax = 0x0013};
  machine().Interrupt(0x10, mode);
  const std::vector<uint8_t> before(memory().Span(Far{0, 0xA000}, 0x20000),
                                    memory().Span(Far{0, 0xA000}, 0x20000) + 0x20000);
  const Regs r = Print("Warning.. Low on Memory...$");
  EXPECT_EQ(console.bytes, "Warning.. Low on Memory...");
  EXPECT_EQ(r.al(), 0x24);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), memory().Span(Far{0, 0xA000}, 0x20000)));
}

TEST_F(DosConsoleTest, VectorsAndUnknownFunctions) {
  Regs set{.ax = 0x250D, .dx = 0x5678, .ds = 0x1234};
  ASSERT_FALSE(Int21(set).carry);
  EXPECT_EQ(memory().Read32(Far{0x0D * 4, 0}), 0x12345678u);
  const Regs get = Int21(0x350D);
  EXPECT_EQ(get.es, 0x1234);
  EXPECT_EQ(get.bx, 0x5678);
  EXPECT_EQ(machine().Vector(0x0D), (Far{0x5678, 0x1234}));

  for (uint16_t ax : {0x0000, 0x0200, 0x3000, 0x4B00, 0x6C00, 0xFF00}) {
    const Regs r = Int21(ax);
    EXPECT_TRUE(r.carry) << std::hex << ax;
    EXPECT_EQ(r.ax, pc::dos_error::kInvalidFunction) << std::hex << ax;
  }
}

TEST_F(DosConsoleTest, TerminateEndsTheProgramWithItsStatus) {
  dos().StartProgram();
  try {
    Int21(0x4C24);
    FAIL() << "4Ch returned";
  } catch (const pc::ProgramExit& exit) {
    EXPECT_EQ(exit.status, 0x24);
  }
  EXPECT_TRUE(machine().terminated());
  EXPECT_EQ(dos().LargestFreeParagraphs(), 0xA000 - pc::Dos::kArenaStart - 1);
}

}  // namespace
