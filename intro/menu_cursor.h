// The menu cursor: one sprite that animates, reads the keyboard latch and runs item actions.
#pragma once

#include <cstdint>

#include "platform/pc.h"
#include "platform/scan_codes.h"

// Scan codes the cursor acts on: the latch keeps the last byte, so the grey arrows and the
// keypad's arrows are one key here.
constexpr uint8_t kScanEsc = pc::key::kEsc.make;
constexpr uint8_t kScanEnter = pc::key::kEnter.make;
constexpr uint8_t kScanUp = pc::key::kUp.make;
constexpr uint8_t kScanDown = pc::key::kDown.make;

void CreateMenuCursor();
void ReleaseMenuCursor();
// The cursor's update handler; argument = the cursor's far address as a dword.
uint32_t MenuCursorUpdate(uint32_t argument);

// Hands the cursor the current screen's item actions, item 0 first.
void InstallItemActions(const pc::Routine* actions, uint8_t count);
// Puts the cursor at (x, y), where it will be drawn next, with nothing left to restore elsewhere.
void PlaceMenuCursor(uint16_t x, uint16_t y);
