#include "intro/script_reader.h"

#include <cstddef>
#include <cstring>

#include "platform/pc.h"
#include "platform/scan_codes.h"
#include "startup/data_segment.h"
#include "startup/file_access.h"
#include "startup/memory_blocks.h"

namespace {

constexpr uint16_t kReaderParagraphs = 2;
constexpr uint16_t kPageParagraphs = 63;
constexpr uint8_t kBlank = 32;
constexpr uint8_t kLastColumn = kPageColumns - 1;
constexpr uint8_t kLastTypingRow = 23;
constexpr uint8_t kLastRow = kPageRows - 1;
constexpr uint8_t kPauseUnitSteps = 30;
constexpr uint8_t kCharacters = 0;
constexpr uint8_t kNumber = 1;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kComment = '#';
constexpr uint8_t kTag = '[';
constexpr uint8_t kCommand = '\\';
constexpr uint8_t kEscPressed = pc::key::kEsc.make;

static_assert(sizeof(ScriptReader) <= kReaderParagraphs * 16);
static_assert(sizeof(TextPage) <= kPageParagraphs * 16);

ScriptReader& Reader(pc::Far reader) {
  return pc::Ref<ScriptReader>(reader);
}
TextPage& Page(const ScriptReader& r) {
  return pc::Ref<TextPage>(r.page);
}
uint8_t& Cell(const ScriptReader& r, uint8_t column, uint8_t row) {
  return Page(r).cells[row * kPageColumns + column];
}

uint8_t Capital(uint8_t b) {
  return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 32) : b;
}

// The next script byte. A read that finds the end of the file sets atEnd, and the callers then
// stop reading: the end of a script without \X leaves the show running until a key ends it.
uint8_t ReadScriptByte(pc::Far reader) {
  ScriptReader& r = Reader(reader);
  if (FileRead(r.file, 1, reader + offsetof(ScriptReader, lastByte)) != 1) r.atEnd = 1;
  return r.lastByte;
}

// The typing cursor onto the cell where the next character goes.
void PlaceCursorX(const ScriptReader& r) {
  Data().intro.MenuCursor.x = static_cast<uint16_t>(r.cursorColumn * 8);
}
void PlaceCursorY(const ScriptReader& r) {
  Data().intro.MenuCursor.y = static_cast<uint16_t>(r.cursorRow * 7 + 32);
}
void PlaceCursor(const ScriptReader& r) {
  PlaceCursorX(r);
  PlaceCursorY(r);
}

// To the margin of the next line; the last typing row is typed over again.
void NextLine(ScriptReader& r) {
  r.cursorColumn = r.margin;
  if (r.cursorRow < kLastTypingRow) ++r.cursorRow;
  PlaceCursor(r);
}

void LineEnd(ScriptReader& r) {
  if (r.newlineArmed == 1) NextLine(r);
  r.lineHasText = 0;
}

void Type(ScriptReader& r, uint8_t b) {
  Cell(r, r.cursorColumn, r.cursorRow) = b;
  if (r.cursorColumn < kLastColumn) {
    ++r.cursorColumn;
    Sprite& cursor = Data().intro.MenuCursor;  // packed: its fields are not bound by reference
    cursor.x = static_cast<uint16_t>(cursor.x + 8);
  } else {
    NextLine(r);
  }
  r.lineHasText = 1;
  r.newlineArmed = 1;
}

void SkipComment(pc::Far reader) {
  ScriptReader& r = Reader(reader);
  while (ReadScriptByte(reader) != kCarriageReturn && r.atEnd == 0) {
  }
  if (r.atEnd == 0 && r.lineHasText == 1) LineEnd(r);
}

bool KnownTag(const ScriptReader& r) {
  for (const auto& keyword : Data().intro.tagKeywords) {
    if (std::memcmp(keyword, r.keyword, sizeof r.keyword) == 0) return true;
  }
  return false;
}

// A tag: four keyword bytes and a closing byte. false for an unknown keyword.
bool ReadTag(pc::Far reader) {
  ScriptReader& r = Reader(reader);
  if (FileRead(r.file, sizeof r.keyword, reader + offsetof(ScriptReader, keyword)) !=
      static_cast<int32_t>(sizeof r.keyword)) {
    r.atEnd = 1;
    return true;
  }
  ReadScriptByte(reader);
  if (r.atEnd != 0) return true;
  if (!KnownTag(r)) return false;
  r.newlineArmed = 0;
  return true;
}

// A command letter and its arguments. false for a letter that is not a command.
bool ReadCommand(pc::Far reader) {
  ScriptReader& r = Reader(reader);
  r.pendingCommand = Capital(ReadScriptByte(reader));
  if (r.atEnd != 0) {
    r.pendingCommand = 0;
    return true;
  }
  switch (r.pendingCommand) {
    case 'D':
    case 'L':
    case 'R':
    case 'U':
    case 'P':
    case 'T':
    case 'W':
      ReadArguments(reader, 0, 2, kNumber);
      break;
    case 'G':
      ReadArguments(reader, 0, 2, kNumber);
      ReadScriptByte(reader);
      ReadArguments(reader, 1, 2, kNumber);
      break;
    case 'Z':
      ReadArguments(reader, 0, 1, kCharacters);
      break;
    case 'C':
      ReadArguments(reader, 0, 4, kCharacters);
      break;
    case 'X':
      break;
    default:
      return false;
  }
  // A command cut short by the end of the script is dropped.
  if (r.atEnd != 0) {
    r.pendingCommand = 0;
    return true;
  }
  switch (r.pendingCommand) {
    case 'P':
      r.args[2] = r.delay;
      r.delay = 1;
      r.countdown = 1;
      r.args[1] = kPauseUnitSteps;
      break;
    case 'T':
      // A margin off the page would put the typing cursor outside it.
      r.margin = r.args[0] > kLastColumn ? kLastColumn : r.args[0];
      r.pendingCommand = 0;
      break;
    case 'W':
      r.delay = r.args[0];
      r.countdown = r.delay;
      r.pendingCommand = 0;
      break;
    case 'G':
      // Walks end on the page: targets beyond it stop at its last column and row.
      if (r.args[0] > kLastColumn) r.args[0] = kLastColumn;
      if (r.args[1] > kLastRow) r.args[1] = kLastRow;
      break;
    default:
      break;
  }
  return true;
}

// Counts one move of D, L, R or U; the command ends with its last move.
void CountMove(ScriptReader& r) {
  if (--r.args[0] == 0) r.pendingCommand = 0;
}

void StepTowards(uint8_t& value, uint8_t target) {
  value = static_cast<uint8_t>(value < target ? value + 1 : value - 1);
}

void Clear(ScriptReader& r) {
  switch (r.args[0]) {
    case 'A':
      std::memset(Page(r).cells, kBlank, kPageCells);
      break;
    case 'C':
      Cell(r, r.cursorColumn, r.cursorRow) = kBlank;
      break;
    case 'L':
      std::memset(&Cell(r, 0, r.cursorRow), kBlank, kPageColumns);
      break;
    case 'R':
      for (uint8_t row = 0; row < kPageRows; ++row) Cell(r, r.cursorColumn, row) = kBlank;
      break;
    default:
      break;
  }
}

}  // namespace

pc::Far CreateScriptReader(pc::Far name) {
  const pc::Far reader = AllocParagraphs(kReaderParagraphs);
  if (reader.IsNull()) return reader;
  const pc::Far page = AllocParagraphs(kPageParagraphs);
  if (page.IsNull()) {
    FreeBlock(reader);
    return pc::Far{};
  }
  std::memset(pc::Ref<TextPage>(page).cells, kBlank, kPageCells);
  const int16_t file = FileOpen(name, 0);
  if (file == -1) {
    FreeBlock(page);
    FreeBlock(reader);
    return pc::Far{};
  }
  ScriptReader& r = Reader(reader);
  r = ScriptReader{};
  r.page = page;
  r.file = static_cast<uint16_t>(file);
  r.cursorColumn = 2;
  r.cursorRow = 0;
  r.delay = 4;
  r.countdown = 4;
  r.margin = 2;
  return reader;
}

void ReleaseScriptReader(pc::Far reader) {
  if (reader.IsNull()) return;
  const ScriptReader& r = Reader(reader);
  FreeBlock(r.page);
  FileClose(r.file);
  FreeBlock(reader);
}

void ReadArguments(pc::Far reader, uint8_t first, uint8_t count, uint8_t mode) {
  ScriptReader& r = Reader(reader);
  if (mode == kNumber) {
    r.args[first] = 0;
    for (uint8_t i = 0; i < count; ++i) {
      const uint8_t digit = ReadScriptByte(reader);
      r.args[first] = static_cast<uint8_t>(r.args[first] * 10 + (digit - '0'));
    }
    return;
  }
  for (uint8_t i = 0; i < count; ++i) r.args[first + i] = Capital(ReadScriptByte(reader));
}

void RunPendingCommand(pc::Far reader) {
  ScriptReader& r = Reader(reader);
  switch (r.pendingCommand) {
    case 'D':
      CountMove(r);
      if (r.cursorRow < kLastTypingRow) {
        ++r.cursorRow;
        PlaceCursorY(r);
      }
      break;
    case 'U':
      CountMove(r);
      if (r.cursorRow > 0) {
        --r.cursorRow;
        PlaceCursorY(r);
      }
      break;
    case 'L':
      CountMove(r);
      if (r.cursorColumn > 0) {
        --r.cursorColumn;
        PlaceCursorX(r);
      }
      break;
    case 'R':
      CountMove(r);
      if (r.cursorColumn < kLastColumn) {
        ++r.cursorColumn;
        PlaceCursorX(r);
      }
      break;
    case 'G':
      if (r.cursorColumn == r.args[0] && r.cursorRow == r.args[1]) {
        r.pendingCommand = 0;
      } else {
        if (r.cursorColumn != r.args[0]) {
          StepTowards(r.cursorColumn, r.args[0]);
        } else {
          StepTowards(r.cursorRow, r.args[1]);
        }
        if (r.cursorColumn == r.args[0] && r.cursorRow == r.args[1]) r.pendingCommand = 0;
      }
      PlaceCursor(r);
      break;
    case 'P':
      if (--r.args[1] == 0) {
        r.args[1] = kPauseUnitSteps;
        if (--r.args[0] == 0) {
          r.delay = r.args[2];
          r.pendingCommand = 0;
        }
      }
      break;
    case 'X':
      // As if Esc had been pressed; X stays pending, so this repeats until the show stops.
      Data().startup.keyLatch.lastScanCode = kEscPressed;
      break;
    case 'Z':
      Clear(r);
      r.pendingCommand = 0;
      break;
    default:
      // C has no step: it stays pending and the reader goes no further in the script.
      break;
  }
}

int16_t ScriptStep(pc::Far reader) {
  ScriptReader& r = Reader(reader);
  if (--r.countdown != 0) return 0;
  if (r.pendingCommand != 0) {
    RunPendingCommand(reader);
    r.newlineArmed = 0;
  } else if (r.atEnd == 0) {
    const uint8_t b = ReadScriptByte(reader);
    if (r.atEnd == 0) {
      switch (b) {
        case kLineFeed:
          break;
        case kCarriageReturn:
          LineEnd(r);
          break;
        case kComment:
          SkipComment(reader);
          break;
        case kTag:
          if (!ReadTag(reader)) return -1;
          break;
        case kCommand:
          if (!ReadCommand(reader)) return -1;
          break;
        default:
          Type(r, b);
          break;
      }
    }
  }
  r.countdown = r.delay;
  return 0;
}
