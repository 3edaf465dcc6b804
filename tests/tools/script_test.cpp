// The show's script: the built file, and the checks that the builder makes of a script.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/built_files.h"
#include "tools/databuilder/script.h"
#include "tools/databuilder/source_text.h"
#include "vga/font.h"

namespace {

using databuilder::CheckScript;
using databuilder::ScriptBytes;
using databuilder::ScriptRun;

ScriptRun RunScript(const std::string& source) {
  return CheckScript(ScriptBytes(source), "test.txt");
}

// The message of the builder's error for a script, or "" when it is accepted.
std::string Rejection(const std::string& source) {
  try {
    RunScript(source);
  } catch (const databuilder::SourceError& error) {
    return error.what();
  }
  return "";
}

TEST(BuiltScript, IsCrLfTextEndingWithTheEndCommand) {
  const auto bytes = ReadBuilt("veldrin.txt");
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[bytes.size() - 2], '\\');
  EXPECT_EQ(bytes.back(), 'X');
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == 10) {
      EXPECT_EQ(bytes[i - 1], 13) << "LF without CR at " << i;
    }
    if (bytes[i] == 13) {
      EXPECT_EQ(bytes.at(i + 1), 10) << "CR without LF at " << i;
    }
  }
}

TEST(BuiltScript, RunsOverAMinuteUsingEveryCommandCommentsAndTags) {
  const ScriptRun run = CheckScript(ReadBuilt("veldrin.txt"), "veldrin.txt");
  EXPECT_GE(run.seconds(), 60.0);
  EXPECT_EQ(run.commands, (std::set<char>{'D', 'G', 'L', 'P', 'R', 'T', 'U', 'W', 'X', 'Z'}));
  EXPECT_GT(run.comments, 0);
  EXPECT_GT(run.tags, 0);
}

// The show draws what the page holds with the sheet's glyphs: a byte without a glyph of its
// own would show the fallback glyph, the "@" of the credits, instead of what was typed.
TEST(BuiltScript, TypesOnlyCharactersWithAGlyphOfTheirOwn) {
  const ScriptRun run = CheckScript(ReadBuilt("veldrin.txt"), "veldrin.txt");
  ASSERT_FALSE(run.characters.empty());
  for (uint8_t b : run.characters) {
    EXPECT_NE(GlyphIndex(b), kUnknownGlyph) << "byte " << int(b) << " has no glyph";
  }
}

TEST(ScriptSource, LineEndsBecomeCrLfAndHexCodesBytes) {
  EXPECT_EQ(ScriptBytes("AB\n{85}C\n\\X\n"),
            (std::vector<uint8_t>{'A', 'B', 13, 10, 0x85, 'C', 13, 10, '\\', 'X'}));
}

// Steps: one action every delay steps; the first comes after the initial delay of 4.
TEST(ScriptTiming, CountsTheReadersSteps) {
  struct Case {
    const char* script;
    long steps;
  } cases[] = {
      {"\\X", 8},                             // read X, then run it
      {"AB\\X", 16},                          // two characters first
      {"\\W01A\\X", 7},                       // W is immediate: the next actions come every step
      {"\\W01\\P01\\X", 4 + 1 + 30 + 1 + 1},  // a pause of 30 steps at one step each
      {"\\W02\\R03\\X", 4 + 2 + 3 * 2 + 2 + 2},
  };
  for (const Case& c : cases) EXPECT_EQ(RunScript(c.script).steps, c.steps) << c.script;
}

TEST(ScriptChecks, RejectWhatTheShowWouldNotShowAsWritten) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"HELLO\n", "ends without \\X"},
      {"\\Q01\\X", "unknown command \\Q"},
      {"[BOLD]\\X", "unknown tag [BOLD]"},
      {"\\X\nMORE", "bytes follow the end command"},
      {"\\G40,01\\X", "walks off the page"},
      {"\\R37"
       "AB\\X",
       "would wrap"},
      {"\\WAB\\X", "two digits"},
      {"\\G02,23A\n\nB\\X", "below row 23"},
      // A line typed between two lines, as the signature once was.
      {"\\G04,13LAZY CODE\n\nTINY TUNE\\U01\\R02AND COFFEE\\X", "runs into the text on row 13"},
      {"\\G04,13LAZY\\G05,12E\\X", "text on row 12 runs into the text on row 13"},
      // Diagonal neighbours touch too: glyphs are 8 wide and cast their shadow to the right.
      {"\\G10,05A\\G11,06B\\X", "runs into"},
      // The clear aimed one column right of the pluses: they would stay to the end.
      {"\\G38,02+\\D02\\L01+\\P01\\ZR\\X", "\\ZR at column 39, row 4 clears nothing"},
      {"\\ZA\\X", "clears nothing"},
      {"AB\\ZQ\\X", "\\ZQ"},
  };
  for (const Case& c : cases) {
    const std::string message = Rejection(c.script);
    EXPECT_NE(message.find(c.error), std::string::npos) << c.script << " gave: " << message;
  }
}

TEST(ScriptChecks, NameTheSourceLine) {
  EXPECT_EQ(Rejection("# fine\nALSO FINE\n\\Q00\n\\X"), "test.txt:3: unknown command \\Q");
}

// Lines two rows apart, a column on every other row, a word typed over another on its own
// row, and text two columns away from the row below, each followed by the clear that takes it.
TEST(ScriptChecks, AcceptLayoutsThatKeepLinesApart) {
  for (const char* script : {
           "\\G02,09ONE\n\nTWO\\ZA\\X",
           "\\G38,07+\\L01\\U02+\\L01\\U02+\\L01\\ZR\\X",
           "\\G02,10BUGGY\\L05READY\\ZL\\X",
           "\\G10,05A\\G12,06B\\L01\\ZC\\X",
       }) {
    EXPECT_EQ(Rejection(script), "") << script;
  }
}

TEST(ScriptChecks, AcceptLowerCaseCommandsAndTheKnownTags) {
  const ScriptRun run = RunScript("[KLIR][SUBS][EXIT][FONT][BODY]\\w02A\\za\\x");
  EXPECT_EQ(run.tags, 5);
  EXPECT_EQ(run.commands, (std::set<char>{'W', 'Z', 'X'}));
}

}  // namespace
