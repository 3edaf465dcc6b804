// The text show: colour rain, the menu picture's title and the typed script, until a key.
#pragma once

#include <cstdint>

#include "platform/far.h"

// The title rectangle of the menu picture and where the show draws it.
constexpr uint16_t kTitleLeft = 29;
constexpr uint16_t kTitleTop = 13;
constexpr uint16_t kTitleRight = 281;
constexpr uint16_t kTitleBottom = 84;
constexpr uint16_t kTitleOffset = kTitleTop * 320 + kTitleLeft;
constexpr uint16_t kTitleParagraphs = 1421;
constexpr uint16_t kTitleLimit = 22720;  // packed bytes the title may take

// 0 when the show ended; -1 no memory, -2 the title too large, -3 a bad script.
int16_t RunDemo();
// Packs the title rectangle into titleImage, through scratch (one packed row at most);
// false, with the title block incomplete, when it would take more than kTitleLimit bytes.
bool PackTitle(pc::Far titleImage, pc::Far scratch);
// Draws the reader's page from y = 32, cells 8 pixels apart and rows 7.
void DrawTextPage(pc::Far reader);
