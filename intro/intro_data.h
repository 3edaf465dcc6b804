// The intro's own static records, part of the program's data segment.
#pragma once

#include <cstdint>

#include "platform/far.h"
#include "vga/vga_data.h"

#pragma pack(push, 1)

// One entry of CursorTable: a frame of the cursor's animation (entries 0-5) or the action of an
// item of the current screen (entries 6-11).
struct CursorEntry {
  pc::Far pointer;    // packed glyph of a frame, or the item's action routine
  uint8_t lastItem;   // entry 6 only: index of the screen's last item
  uint8_t duration;   // frames: handler calls for which the frame is shown
  uint8_t nextFrame;  // frames: the frame that follows
};

constexpr uint8_t kCursorFrames = 6;
constexpr uint8_t kFirstItemEntry = 6;
constexpr uint8_t kCursorEntries = 12;

// The set-up screen's working copy of the sound settings.
struct SoundSettings {
  uint8_t soundOn;
  uint8_t dmaChannel;
  uint8_t irqLine;
  uint8_t portByte;
};

struct IntroData {
  uint8_t soundOn = 0;  // 1 = sound enabled (first byte of the configuration file)

  Sprite MenuCursor{};
  CursorEntry CursorTable[kCursorEntries]{};
  SoundSettings SetupCopy{};
  // Stands in for the cursor's background block when DOS cannot give one.
  uint8_t cursorBackground[64] = {};

  // Blocks that ShutDown releases beside the glyph block; this intro never allocates them.
  pc::Far bigFontBlock{};
  pc::Far staticSpriteBlock{};

  // The text show's blocks, from RunDemo until its end.
  pc::Far rainTable{};
  pc::Far rainBand{};
  pc::Far titleImage{};
  pc::Far scriptReader{};

  // The keywords a script tag may hold.
  char tagKeywords[5][4] = {{'K', 'L', 'I', 'R'},
                            {'S', 'U', 'B', 'S'},
                            {'E', 'X', 'I', 'T'},
                            {'F', 'O', 'N', 'T'},
                            {'B', 'O', 'D', 'Y'}};

  // File names.
  char configFile[12] = "VELDRIN.CFG";
  char songFile[12] = "veldrin.s3m";
  char spriteSheet[12] = "SPRITES.PCX";
  char menuPicture[10] = "smenu.pcx";
  char setupPicture[10] = "sMENU.PCX";
  char scriptFile[12] = "veldrin.txt";
  // Console texts of the main flow.
  char initErrorHeader[26] = "\aInitialization error \n\r$";
  char initSuccess[33] = "Initialization successfull...\n\r$";
  char runTimeHeader[17] = "\aRunTime Error:$";
  char configNotFound[52] = "config file not found: check VELDRIN.CFG present\n\r$";
  char playerNoMemory[40] = "Not enough memory for module player.\n\r$";
  char noteTableNotFound[39] = "Cannot find system file NOTTABLE.SB\n\r$";
  char noteTableInvalid[39] = "Invalid file format for NOTTABLE.SB\n\r$";
  char songNotLoaded[46] = "Error while loading menu song: VELDRIN.S3M\n\r$";
  char spriteSheetNotFound[26] = "Cannot open SPRITES.PCX\n$";
  char smallFontNoMemory[31] = "Memory needed for small font\n$";
  char bigFontNoMemory[29] = "Memory needed for big font\n$";
  char framesNotFound[25] = "Cannot open FRAMES.DAT\n$";
  char staticSpritesNoMemory[35] = "Memory needed for static sprites\n$";
  char unknownInitError[40] = "Unknown error. System'll surely crash\n$";
  char demoNoMemory[37] = "Not Enough Memory to run the Demo\n\r$";
  char titleTooLarge[39] = "Not Enough Memory to pack the Title\n\r$";
  char badScript[22] = "Bad Script Format \n\r$";
  char unknownRunTimeError[46] = "Unknown Error... Get ready for a KRASH ?? \n\r$";
  char farewellThanks[61] = "Thanks for watching VeldriN, the first intro of kvt team.\n\r$";
  char farewellGreetings[51] = "Greetings to all the sceners met at TARSENE 99!\n\r$";
  char farewellHomePage[45] = "KVT homepage: http://www.example.org/kvt/\n\r$";
  char farewellLast[18] = "we'll be back...$";
  // The main menu.
  char title[8] = "VeldriN";
  char teamLine[14] = "kvt team 1999";
  char itemStart[7] = "start\n";
  char itemSetup[7] = "setup\n";
  char itemCredits[10] = "credits!\n";
  char itemExit[9] = "exit...\n";
  char mainMarkers[9] = "=\n=\n=\n=\n";
  // The set-up screen.
  char setupLine[19] = "set up your system";
  char soundDisabled[15] = "sound disabled";
  char soundEnabled[14] = "sound enabled";
  char portLabel[22] = "sb base address:     ";
  char irqLabel[18] = "sb irq number:   ";
  char dmaLabel[18] = "sb dma channel:  ";
  char acceptItem[16] = "accept settings";
  char mainMenuItem[10] = "main menu";
  char ioWarning[24] = "no wrong io base please";
  char setupMarkers[12] = "=\n=\n=\n=\n=\n=";
  // The credits.
  char dedication[39] = "VeldriN: kvt team's very first intro!\n";
  char releaseLine[37] = "Released at TARSENE 99 demoparty...\n";
  char hurryLine[26] = "Quite done in a hurry...\n";
  char codeLine[29] = "\n lazy code: vosk (r.dorvan)";
  char tuneLine[29] = "\n tiny tune: lund (l.dorvan)";
  char grafLine[18] = "\n ugly graf: vosk";
  char betaLine[18] = "\n beta test: tamo";
  char writeInvitation[40] = "\nYou can touch kvt team by writing at:\n";
  char postalName[19] = "kvt team software,";
  char postalStreet[38] = "12 rue de l'exemple, 00000 nulleville";
  char postalCountry[12] = "exempleland";
  char mailInvitation[21] = "Or trough e-mail at:";
  char mailAddress[21] = "kvt.team@example.org";
  char portTexts[6][4] = {"200", "210", "220", "230", "240", "250"};
  char irqTexts[4][2] = {"2", "3", "5", "7"};
  char dmaTexts[2][2] = {"1", "3"};
};

#pragma pack(pop)
