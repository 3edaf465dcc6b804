// The menu: main menu and credits screens, and the frame loop that runs them.
#pragma once

#include <cstdint>

constexpr uint16_t kMainMenuCursorX = 100;
constexpr uint16_t kFirstItemY = 96;

// 1 when the user chose "start", 0 for "exit".
uint8_t RunMenu();
void InstallMainMenuActions();

// Item actions; argument = the cursor sprite's far address as a dword. They return 0.
uint32_t ChooseStart(uint32_t argument);
uint32_t EnterSetup(uint32_t argument);
uint32_t ShowCredits(uint32_t argument);
uint32_t ChooseExit(uint32_t argument);
uint32_t ShowMainMenu(uint32_t argument);
