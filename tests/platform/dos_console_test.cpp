#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "platform/fonts.h"
#include "platform/teletype_screen.h"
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

// Mode 13h: the teletype draws 8x8 glyphs of the graphics font into a 40x25 grid of cells.
class GraphicsConsoleTest : public DosConsoleTest {
 protected:
  void SetUp() override {
    DosConsoleTest::SetUp();
    Regs mode{.ax = 0x0013};
    machine().Interrupt(0x10, mode);
  }
  uint8_t* Pixels() { return memory().Span(Far{0, 0xA000}, 64000); }
  // The cell's pixels of colour as glyph rows (bit 7 the leftmost pixel).
  std::array<uint8_t, 8> Cell(int column, int row, uint8_t colour = 7) {
    std::array<uint8_t, 8> bits{};
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        if (Pixels()[(row * 8 + y) * 320 + column * 8 + x] == colour) bits[y] |= 0x80 >> x;
      }
    }
    return bits;
  }
  static const std::array<uint8_t, 8>& Glyph(uint8_t c) { return pc::kGraphicsFont.glyphs[c]; }
};

TEST_F(GraphicsConsoleTest, ACharacterIsDrawnAtTheCursorInColourSevenOnBlack) {
  std::fill_n(Pixels(), 64000, 0x55);
  memory().Write8(Far{0x50, 0x40}, 5);  // the cursor at column 5, row 3
  memory().Write8(Far{0x51, 0x40}, 3);
  const Regs r = Print("A$");
  EXPECT_EQ(console.bytes, "A");
  EXPECT_EQ(r.al(), 0x24);
  EXPECT_EQ(Cell(5, 3), Glyph('A'));
  const std::array<uint8_t, 8> rest = Cell(5, 3, 0);  // the cell's other pixels are colour 0
  for (int y = 0; y < 8; ++y) EXPECT_EQ(rest[y], static_cast<uint8_t>(~Glyph('A')[y])) << y;
  // Outside the cell nothing changed.
  for (int column : {4, 6}) EXPECT_EQ(Cell(column, 3, 0x55), Cell(0, 0, 0x55)) << column;
  EXPECT_EQ(Cell(5, 2, 0x55), Cell(0, 0, 0x55));
  EXPECT_EQ(Cell(5, 4, 0x55), Cell(0, 0, 0x55));
  EXPECT_EQ(Cell(0, 0, 0x55),
            (std::array<uint8_t, 8>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Cursor(), std::make_pair(6, 3));

  // int 10h AH=0Eh draws in the colour BL names; the cursor moves on as for DOS's text.
  Regs teletype{.ax = 0x0E00 | 0xDB, .bx = 0x002C};
  machine().Interrupt(0x10, teletype);
  EXPECT_EQ(Cell(6, 3, 0x2C), Glyph(0xDB));
  EXPECT_EQ(Cursor(), std::make_pair(7, 3));
  EXPECT_EQ(console.bytes, "A");  // the BIOS's own teletype is not DOS's console
}

TEST_F(GraphicsConsoleTest, TeletypeMovesTheCursorThroughFortyColumns) {
  struct Case {
    std::string text;
    std::vector<std::tuple<int, int, uint8_t>> cells;  // column, row, character
    std::pair<int, int> cursor;
  };
  const std::string line(40, '=');
  const Case cases[] = {
      {"ABC\bX$", {{0, 0, 'A'}, {1, 0, 'B'}, {2, 0, 'X'}}, {3, 0}},
      {"\b\bA$", {{0, 0, 'A'}}, {1, 0}},
      {"ABC\rX$", {{0, 0, 'X'}, {1, 0, 'B'}}, {1, 0}},
      {"AB\nC$", {{1, 0, 'B'}, {2, 1, 'C'}, {0, 1, ' '}}, {3, 1}},
      {"A\aB$", {{0, 0, 'A'}, {1, 0, 'B'}}, {2, 0}},  // the bell draws nothing
      {line + "W$", {{39, 0, '='}, {0, 1, 'W'}}, {1, 1}},
      {line + "$", {{39, 0, '='}, {0, 1, ' '}}, {0, 1}},
  };
  for (const Case& c : cases) {
    Regs mode{.ax = 0x0013};
    machine().Interrupt(0x10, mode);
    Print(c.text);
    for (const auto& [column, row, character] : c.cells) {
      EXPECT_EQ(Cell(column, row), Glyph(character)) << c.text << " " << column << "," << row;
    }
    EXPECT_EQ(Cursor(), c.cursor) << c.text;
  }
}

TEST_F(GraphicsConsoleTest, ALineFeedOnTheBottomRowScrollsThePictureUpEightLines) {
  Pixels()[100 * 320 + 300] = 0x42;
  Pixels()[199 * 320 + 319] = 0x44;  // the last pixel
  Pixels()[3 * 320 + 250] = 0x43;  // in the top row of cells: scrolled away
  Print("top$");
  Print(std::string(24, '\n') + "\rbottom$");
  EXPECT_EQ(Cursor(), std::make_pair(6, 24));
  EXPECT_EQ(Pixels()[100 * 320 + 300], 0x42);  // no scroll yet
  Print("\r\nX$");
  EXPECT_EQ(Pixels()[92 * 320 + 300], 0x42);
  EXPECT_EQ(Pixels()[191 * 320 + 319], 0x44);
  EXPECT_EQ(Pixels()[100 * 320 + 300], 0);
  EXPECT_EQ(std::count(Pixels(), Pixels() + 64000, 0x43), 0);
  EXPECT_EQ(Cell(0, 23), Glyph('b'));  // the bottom row moved up one row
  EXPECT_EQ(Cell(0, 24), Glyph('X'));
  for (int y = 192; y < 200; ++y) {  // the new bottom row is blank but for the X
    EXPECT_EQ(std::count(Pixels() + y * 320 + 8, Pixels() + (y + 1) * 320, 0), 312) << y;
  }
  EXPECT_EQ(Cursor(), std::make_pair(1, 24));
  for (int column = 0; column < 3; ++column) {
    EXPECT_EQ(Cell(column, 0), Glyph(' ')) << "the top row went off the screen";
  }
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
