// The start-up library's static records, part of the program's data segment.
#pragma once

#include <cstdint>

#include "platform/far.h"

#pragma pack(push, 1)

// The last raw scan code and the watched keys' bit mask, kept by KeyboardHandler.
struct KeyLatch {
  uint8_t lastScanCode = 0;
  uint8_t watchedMask = 0;
  uint8_t watchedKeys[8] = {};
  pc::Far savedVector{};  // the int 9 handler that HookKeyboard replaced
};

struct StartupData {
  KeyLatch keyLatch;
  uint16_t fileError = 0;
  uint8_t ioScratch[4] = {};
  char banner[43] = "KVT Pocket Playfield Library booting...\n\r$";
  char lowMemoryWarning[28] = "Warning.. Low on Memory...$";
  // ListDirectory's lists: one 16-byte record per plain file and per subdirectory.
  pc::Far fileList{};
  pc::Far directoryList{};
  char allEntries[4] = "*.*";
};

#pragma pack(pop)
