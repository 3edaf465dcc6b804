// The text show's script reader: types veldrin.txt into a 40 x 25 page, one action every
// `delay` steps, and keeps the menu cursor on the cell where the next character goes.
#pragma once

#include <cstdint>

#include "platform/far.h"

#pragma pack(push, 1)

constexpr uint8_t kPageColumns = 40;
constexpr uint8_t kPageRows = 25;
constexpr uint16_t kPageCells = kPageColumns * kPageRows;

struct TextPage {
  uint8_t cells[kPageCells];  // row-major; 32 is the empty cell
};

struct ScriptReader {
  pc::Far page;  // the reader's TextPage
  uint16_t file;
  uint8_t pendingCommand;  // letter of the command being carried out; 0 = none
  uint8_t args[4];
  uint8_t cursorColumn;
  uint8_t cursorRow;
  uint8_t delay;      // steps from one action to the next
  uint8_t countdown;  // steps left before the next action
  uint8_t margin;     // column at which a broken line continues
  uint16_t lineHasText;
  uint16_t newlineArmed;
  // Beyond the reader's own state: where the script's bytes arrive.
  uint8_t keyword[4];  // a tag's keyword
  uint8_t lastByte;    // the byte read last
  uint8_t atEnd;       // 1 once a read found the end of the script
};

#pragma pack(pop)

// A reader of the named script with an empty page; null when it cannot be had.
pc::Far CreateScriptReader(pc::Far name);
// Closes the script and releases the page and the reader.
void ReleaseScriptReader(pc::Far reader);
// One step: 0, or -1 for a tag or command letter that the reader does not know.
int16_t ScriptStep(pc::Far reader);
void RunPendingCommand(pc::Far reader);
// count script bytes into args from index first: mode 0 characters (letters as capitals),
// mode 1 one decimal number in args[first].
void ReadArguments(pc::Far reader, uint8_t first, uint8_t count, uint8_t mode);
