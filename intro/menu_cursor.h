// The menu cursor: one sprite that animates, reads the keyboard latch and runs item actions.
#pragma once

#include <cstdint>

#include "platform/machine.h"

// Scan codes the cursor acts on.
constexpr uint8_t kScanEsc = 0x01;
constexpr uint8_t kScanEnter = 0x1C;
constexpr uint8_t kScanUp = 0x48;
constexpr uint8_t kScanDown = 0x50;

void CreateMenuCursor();
void ReleaseMenuCursor();
// The cursor's update handler; argument = the cursor's far address as a dword.
uint32_t MenuCursorUpdate(uint32_t argument);

// Hands the cursor the current screen's item actions, item 0 first.
void InstallItemActions(const pc::Routine* actions, uint8_t count);
// Puts the cursor at (x, y), where it will be drawn next, with nothing left to restore elsewhere.
void PlaceMenuCursor(uint16_t x, uint16_t y);
