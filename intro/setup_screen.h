// The sound set-up screen: a working copy of the settings, edited and put in force on accept.
#pragma once

#include <cstdint>

constexpr uint16_t kSetupCursorX = 64;

// Draws the set-up screen from SetupCopy and hands the cursor its items.
void ShowSetup();
// SetupCopy <- the live settings.
void CopyLiveSettings();

// Item actions; argument = the cursor sprite's far address as a dword. They return 0.
uint32_t ToggleSound(uint32_t argument);
uint32_t NextPort(uint32_t argument);
uint32_t NextIrq(uint32_t argument);
uint32_t NextDma(uint32_t argument);
uint32_t AcceptSettings(uint32_t argument);
