// The script reader on small scripts: byte classes, commands, timing, line breaks, the cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "intro/script_reader.h"
#include "platform/pc.h"
#include "startup/data_segment.h"
#include "startup/memory_blocks.h"
#include "tests/intro/intro_fixture.h"

namespace {

class ScriptReaderTest : public IntroTest {
 protected:
  ScriptReaderTest() { ShrinkProgramBlock(); }

  // A reader of script, with the typing cursor where a menu would have left it.
  void Open(const std::string& script) {
    program().WriteFile("veldrin.txt", script);
    Sprite& cursor = Data().intro.MenuCursor;
    cursor.x = 100;
    cursor.y = 96;
    reader_ = CreateScriptReader(DataFar(Data().intro.scriptFile));
    ASSERT_FALSE(reader_.IsNull());
  }
  ScriptReader& r() { return pc::Ref<ScriptReader>(reader_); }

  // n steps, each expected to succeed.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) ASSERT_EQ(ScriptStep(reader_), 0) << "step " << i;
  }
  // Steps until no command is pending and the next action is due; returns how many.
  int StepsWhilePending(int limit = 100000) {
    int n = 0;
    while (r().pendingCommand != 0 && n < limit) {
      EXPECT_EQ(ScriptStep(reader_), 0);
      ++n;
    }
    return n;
  }
  std::string Row(int row) {
    const TextPage& page = pc::Ref<TextPage>(r().page);
    return std::string(reinterpret_cast<const char*>(page.cells + row * 40), 40);
  }
  // The row as typed text: a string of 40 cells with text placed from column.
  static std::string Cells(int column, const std::string& text) {
    std::string row(40, ' ');
    row.replace(static_cast<size_t>(column), text.size(), text);
    return row;
  }
  const Sprite& cursor() { return Data().intro.MenuCursor; }
  void ExpectCursorOnCell(int column, int row) {
    EXPECT_EQ(r().cursorColumn, column);
    EXPECT_EQ(r().cursorRow, row);
    EXPECT_EQ(cursor().x, column * 8);
    EXPECT_EQ(cursor().y, row * 7 + 32);
  }

  pc::Far reader_{};
};

TEST_F(ScriptReaderTest, CreationSetsTheStartStateAndFailsCleanly) {
  Open("");
  EXPECT_EQ(r().pendingCommand, 0);
  EXPECT_EQ(r().cursorColumn, 2);
  EXPECT_EQ(r().cursorRow, 0);
  EXPECT_EQ(r().delay, 4);
  EXPECT_EQ(r().countdown, 4);
  EXPECT_EQ(r().margin, 2);
  EXPECT_EQ(r().lineHasText, 0);
  EXPECT_EQ(r().newlineArmed, 0);
  for (int row = 0; row < 25; ++row) EXPECT_EQ(Row(row), std::string(40, ' '));
  ReleaseScriptReader(reader_);

  // Without the script nothing stays allocated.
  Remove("veldrin.txt");
  const uint32_t free = LargestFreeBlock();
  EXPECT_TRUE(CreateScriptReader(DataFar(Data().intro.scriptFile)).IsNull());
  EXPECT_EQ(LargestFreeBlock(), free);
}

TEST_F(ScriptReaderTest, TypesOneCharacterEveryDelaySteps) {
  Open("AB");
  Steps(3);
  EXPECT_EQ(Row(0), Cells(0, ""));
  Steps(1);
  EXPECT_EQ(Row(0), Cells(2, "A"));
  // The typing cursor moves on from where the menu left it until something places it.
  EXPECT_EQ(cursor().x, 108);
  EXPECT_EQ(cursor().y, 96);
  Steps(4);
  EXPECT_EQ(Row(0), Cells(2, "AB"));
  EXPECT_EQ(cursor().x, 116);
  EXPECT_EQ(r().lineHasText, 1);
  EXPECT_EQ(r().newlineArmed, 1);
}

TEST_F(ScriptReaderTest, LineEndsBreakOnlyAfterText) {
  struct Case {
    const char* script;
    int actions;
    std::string rows[3];
  };
  const Case cases[] = {
      {"AB\r\nCD", 6, {Cells(2, "AB"), Cells(2, "CD"), Cells(0, "")}},
      // An empty line after text gives an empty row.
      {"A\r\n\r\nB", 6, {Cells(2, "A"), Cells(0, ""), Cells(2, "B")}},
      // A line end before any text does not break.
      {"\r\nA", 3, {Cells(2, "A"), Cells(0, ""), Cells(0, "")}},
      // A comment line leaves no trace; a comment after text ends its line.
      {"# note\r\nA", 3, {Cells(2, "A"), Cells(0, ""), Cells(0, "")}},
      {"A# note\r\nB", 4, {Cells(2, "A"), Cells(2, "B"), Cells(0, "")}},
      // After a command or a tag the line end does not break: text goes on at the cursor.
      {"A\\R02\r\nB", 7, {Cells(2, "A").replace(5, 1, "B"), Cells(0, ""), Cells(0, "")}},
      {"A[BODY]\r\nB", 5, {Cells(2, "AB"), Cells(0, ""), Cells(0, "")}},
      // T and W leave the line break armed.
      {"A\\T05\r\nB", 5, {Cells(2, "A"), Cells(5, "B"), Cells(0, "")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Open(c.script);
    Steps(4 * c.actions);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(Row(row), c.rows[row]) << "row " << row;
    ReleaseScriptReader(reader_);
  }
}

TEST_F(ScriptReaderTest, TypingWrapsAtColumn39AndStaysOnRow23) {
  Open("\\W01\\T04" + std::string(37, 'a') + "bc" + "\\G39,23" + "de");
  Steps(4 + 1 + 37);  // W is read at the fourth step, then one action per step
  EXPECT_EQ(Row(0), Cells(2, std::string(37, 'a')));
  EXPECT_EQ(r().cursorColumn, 39);
  Steps(1);  // "b" in column 39 wraps to the margin of the next row
  EXPECT_EQ(Row(0)[39], 'b');
  ExpectCursorOnCell(4, 1);
  Steps(1);
  EXPECT_EQ(Row(1), Cells(4, "c"));
  Steps(1);
  StepsWhilePending();
  ExpectCursorOnCell(39, 23);
  Steps(2);  // "d" at the end of row 23 wraps onto row 23 itself, where "e" overwrites
  EXPECT_EQ(Row(23), Cells(4, "e").replace(39, 1, "d"));
  EXPECT_EQ(Row(24), Cells(0, ""));
}

TEST_F(ScriptReaderTest, MovesStopAtTheEdgesButUseTheirCount) {
  struct Case {
    const char* script;  // a walk to column 30, row 20, then the move
    int actions;         // actions of the move
    int column, row;
  };
  const Case cases[] = {
      {"R50", 50, 39, 20}, {"L05", 5, 25, 20}, {"L40", 40, 0, 20},   {"D02", 2, 30, 22},
      {"D09", 9, 30, 23},  {"U25", 25, 30, 0}, {"D00", 256, 30, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Open(std::string("\\W01\\G30,20\\") + c.script + "Z");
    Steps(4 + 1);
    StepsWhilePending();
    Steps(1);  // reads the move
    EXPECT_EQ(StepsWhilePending(), c.actions);
    ExpectCursorOnCell(c.column, c.row);
    Steps(1);
    EXPECT_EQ(Row(c.row), Cells(c.column, "Z"));
    ReleaseScriptReader(reader_);
  }
}

TEST_F(ScriptReaderTest, WalksAlongTheRowThenTheColumn) {
  Open("\\W01\\G05,03\\G05,03A");
  Steps(4 + 1);
  const int path[][2] = {{3, 0}, {4, 0}, {5, 0}, {5, 1}, {5, 2}, {5, 3}};
  for (const auto& cell : path) {
    Steps(1);
    ExpectCursorOnCell(cell[0], cell[1]);
  }
  EXPECT_EQ(r().pendingCommand, 0);
  // A walk to the cell the cursor stands on ends at its first action.
  Steps(1);
  EXPECT_EQ(r().pendingCommand, 'G');
  Steps(1);
  EXPECT_EQ(r().pendingCommand, 0);
  ExpectCursorOnCell(5, 3);
  Steps(1);
  EXPECT_EQ(Row(3), Cells(5, "A"));
}

TEST_F(ScriptReaderTest, PauseAndSpeedFollowTheirTiming) {
  // The pause is read at step 4, lasts 2 x 30 steps, then the old delay of 4 applies.
  Open("\\P02A");
  Steps(4 + 60 + 3);
  EXPECT_EQ(Row(0), Cells(0, ""));
  Steps(1);
  EXPECT_EQ(Row(0), Cells(2, "A"));
  ReleaseScriptReader(reader_);

  // Lower-case letters are commands too; \w03 gives an action every 3 steps.
  Open("\\w03AB");
  Steps(4 + 3);
  EXPECT_EQ(Row(0), Cells(2, "A"));
  Steps(2);
  EXPECT_EQ(Row(0), Cells(2, "A"));
  Steps(1);
  EXPECT_EQ(Row(0), Cells(2, "AB"));
  ReleaseScriptReader(reader_);

  // A count of 00 waits 256 steps.
  Open("\\W00A");
  Steps(4 + 255);
  EXPECT_EQ(Row(0), Cells(0, ""));
  Steps(1);
  EXPECT_EQ(Row(0), Cells(2, "A"));
  ReleaseScriptReader(reader_);

  // Numbers are not checked to be digits: "A0" is 17 x 10 + 0.
  Open("\\WA0");
  Steps(4);
  EXPECT_EQ(r().delay, 170);
}

TEST_F(ScriptReaderTest, ClearsByMode) {
  struct Case {
    const char* mode;
    int blankRow0, blankRow1;  // blank cells left in rows 0 and 1
    bool columnCleared;        // column 3 cleared in row 1
  };
  // Rows 0 and 1 are filled with "x" in columns 2 to 5; the cursor then stands on (3, 1).
  const Case cases[] = {
      {"A", 40, 40, true}, {"a", 40, 40, true}, {"C", 36, 37, true},
      {"L", 36, 40, true}, {"R", 37, 37, true}, {"Q", 36, 36, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Open(std::string("\\W01xxxx\r\nxxxx\\G03,01\\Z") + c.mode);
    Steps(4 + 4 + 1 + 1 + 4 + 1);
    StepsWhilePending();
    ExpectCursorOnCell(3, 1);
    Steps(1);
    StepsWhilePending();
    const std::string row0 = Row(0), row1 = Row(1);
    EXPECT_EQ(std::count(row0.begin(), row0.end(), ' '), c.blankRow0);
    EXPECT_EQ(std::count(row1.begin(), row1.end(), ' '), c.blankRow1);
    EXPECT_EQ(Row(1)[3] == ' ', c.columnCleared);
    ReleaseScriptReader(reader_);
  }
}

TEST_F(ScriptReaderTest, TagsAndCommandLettersOutsideTheTablesAreFormatErrors) {
  for (const char* script : {"[KLIR]A", "[SUBS]A", "[EXIT]A", "[FONT]A", "[BODY]A"}) {
    SCOPED_TRACE(script);
    Open(script);
    Steps(8);
    EXPECT_EQ(Row(0), Cells(2, "A"));
    ReleaseScriptReader(reader_);
  }
  for (const char* script : {"[body]A", "[NOPE]A", "\\QA", "\\1A"}) {
    SCOPED_TRACE(script);
    Open(script);
    Steps(3);
    EXPECT_EQ(ScriptStep(reader_), -1);
    EXPECT_EQ(r().countdown, 0);  // not reloaded
    ReleaseScriptReader(reader_);
  }
}

TEST_F(ScriptReaderTest, EndCommandPressesEscAtEveryAction) {
  uint8_t& key = Data().startup.keyLatch.lastScanCode;
  Open("\\XA");
  key = 0x9C;
  Steps(4);
  EXPECT_EQ(key, 0x9C);
  Steps(4);
  EXPECT_EQ(key, 1);
  key = 0x9C;  // a release that overwrites it only delays the end
  Steps(4);
  EXPECT_EQ(key, 1);
  EXPECT_EQ(r().pendingCommand, 'X');
  EXPECT_EQ(Row(0), Cells(0, ""));
}

TEST_F(ScriptReaderTest, CommandCStaysPendingAndTheReaderGoesNoFurther) {
  Open("\\Cab1dA");
  Steps(4);
  EXPECT_EQ(r().pendingCommand, 'C');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r().args), 4), "AB1D");
  Steps(400);
  EXPECT_EQ(r().pendingCommand, 'C');
  EXPECT_EQ(Row(0), Cells(0, ""));
}

TEST_F(ScriptReaderTest, TheEndOfTheScriptStopsTheReader) {
  const uint8_t& key = Data().startup.keyLatch.lastScanCode;
  struct Case {
    const char* script;
    std::string row0;
  };
  const Case cases[] = {
      {"AB", Cells(2, "AB")},            // the last byte is not repeated
      {"A# to the end", Cells(2, "A")},  // a comment without its line end
      {"A\\W0", Cells(2, "A")},          // a command cut short is dropped
      {"A[BO", Cells(2, "A")},           // so is a tag
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Open(c.script);
    Steps(4000);
    EXPECT_EQ(Row(0), c.row0);
    EXPECT_EQ(Row(1), Cells(0, ""));
    EXPECT_EQ(r().atEnd, 1);
    EXPECT_EQ(r().pendingCommand, 0);
    EXPECT_EQ(key, 0);
    ReleaseScriptReader(reader_);
  }
}

TEST_F(ScriptReaderTest, MarginAndWalksStayOnThePage) {
  // A margin above 39 is taken as 39; a walk beyond the page ends on its last cell.
  Open("\\W01\\T45\\G99,99ab");
  for (uint16_t i = 1000; i < 63 * 16; ++i) pc::Poke8(r().page + i, 0x5A);
  Steps(4 + 1 + 1);
  EXPECT_EQ(r().margin, 39);
  StepsWhilePending();
  ExpectCursorOnCell(39, 24);
  Steps(2);  // "a" in the last cell wraps to the margin of row 24 itself
  EXPECT_EQ(Row(24), Cells(39, "b"));
  for (uint16_t i = 1000; i < 63 * 16; ++i) {
    EXPECT_EQ(pc::Peek8(r().page + i), 0x5A) << "nothing past the page's 1000 cells";
  }
}

// The built show, read by the intro's own reader to its end: at no step does a character stand
// beside text on the row above or below (rows are drawn 7 lines apart with glyphs 8 high, so
// such lines run into each other), and the sign-off's pluses are gone when the show ends.
TEST_F(ScriptReaderTest, TheBuiltShowKeepsItsLinesApartToTheEnd) {
  std::ifstream in(std::string(VELDRIN_DATA_DIR) + "/veldrin.txt", std::ios::binary);
  const std::string script((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(script.empty());
  Open(script);
  auto text = [&](int row, int column) {
    return row >= 0 && row < 25 && column >= 0 && column < 40 && Row(row)[column] != ' ';
  };
  int steps = 0, typed = 0;
  for (; r().pendingCommand != 'X' && steps < 20000; ++steps) {
    ASSERT_EQ(ScriptStep(reader_), 0) << "step " << steps;
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 40; ++column) {
        if (!text(row, column)) continue;
        ++typed;
        for (int dc = -1; dc <= 1; ++dc) {
          ASSERT_FALSE(text(row + 1, column + dc))
              << "step " << steps << ": row " << row << " runs into row " << row + 1 << "\n"
              << Row(row) << "\n"
              << Row(row + 1);
        }
      }
    }
  }
  EXPECT_EQ(r().pendingCommand, 'X') << "the show did not end";
  EXPECT_GT(typed, 0);
  for (int row = 0; row < 25; ++row) EXPECT_EQ(Row(row).find('+'), std::string::npos) << row;
}

}  // namespace
