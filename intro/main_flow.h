// The intro's top level: initialisation, the menu, the show, the farewell and the shutdown.
#pragma once

#include <cstdint>

// 0 after the farewell text, 255 after an initialisation or run-time error.
uint16_t IntroMain();
// 0, or the number of the first initialisation step that failed.
uint8_t InitIntro();
// 0; 1 no sprite sheet, 2 no memory for the font, 3 no memory for the big font.
uint8_t LoadGraphics();
// level: how many rungs of initialisation were acquired (0-4), or 255 for all of them and
// the configuration to be saved.
void ShutDown(uint8_t level);
void PrintFarewell();
