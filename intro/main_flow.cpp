#include "intro/main_flow.h"

#include "intro/demo_loop.h"
#include "intro/menu_screens.h"
#include "intro/sound_control.h"
#include "player/player_memory.h"
#include "player/sb_output.h"
#include "startup/data_segment.h"
#include "startup/file_access.h"
#include "startup/key_latch.h"
#include "startup/memory_blocks.h"
#include "startup/program_entry.h"
#include "vga/font.h"
#include "vga/palette.h"
#include "vga/pcx.h"

namespace {

constexpr uint8_t kTextMode = 0x03;
constexpr uint8_t kGraphicsMode = 0x13;
constexpr uint8_t kOpenRead = 0;
constexpr uint8_t kOpenWrite = 1;
constexpr uint8_t kSaveAll = 255;
constexpr uint8_t kGraphicsErrorBase = 16;

struct InitError {
  const char* message;  // a DOS text of the data segment
  uint8_t level;        // how far initialisation got
};

InitError LookUpInitError(uint8_t number) {
  const auto& t = Data().intro;
  switch (number) {
    case 1:
      return {t.configNotFound, 0};
    case 4:
      return {t.playerNoMemory, 0};
    case 5:
      return {t.noteTableNotFound, 1};
    case 6:
      return {t.noteTableInvalid, 1};
    case 7:
      return {t.songNotLoaded, 1};
    case 17:
      return {t.spriteSheetNotFound, 2};
    case 18:
      return {t.smallFontNoMemory, 2};
    case 19:
      return {t.bigFontNoMemory, 3};
    case 20:
      return {t.framesNotFound, 4};
    case 21:
      return {t.staticSpritesNoMemory, 4};
    default:
      return {t.unknownInitError, 0};
  }
}

const char* RunTimeMessage(int16_t result) {
  const auto& t = Data().intro;
  switch (result) {
    case -1:
      return t.demoNoMemory;
    case -2:
      return t.titleTooLarge;
    case -3:
      return t.badScript;
    default:
      return t.unknownRunTimeError;
  }
}

void PrintIntroText(const char* text) {
  PrintDosText(DataFar(text));
}

// This intro has no big font: the step succeeds without allocating anything.
uint8_t BuildBigFont() {
  return 0;
}

}  // namespace

uint16_t IntroMain() {
  IdleHook();
  const uint8_t failed = InitIntro();
  if (failed != 0) {
    SetVideoMode(kTextMode);
    PrintIntroText(Data().intro.initErrorHeader);
    const InitError error = LookUpInitError(failed);
    ShutDown(error.level);
    PrintIntroText(error.message);
    return 255;
  }
  PrintIntroText(Data().intro.initSuccess);
  if (RunMenu() != 0) {
    const int16_t result = RunDemo();
    if (result != 0) {
      SetVideoMode(kTextMode);
      PrintIntroText(Data().intro.runTimeHeader);
      PrintIntroText(RunTimeMessage(result));
      ShutDown(kSaveAll);
      return 255;
    }
  }
  PrintFarewell();
  ShutDown(kSaveAll);
  return 0;
}

uint8_t InitIntro() {
  auto& intro = Data().intro;
  auto& player = Data().player;
  intro.staticSpriteBlock = pc::Far{};
  ReadPalette();
  FadeOut();
  HookKeyboard();
  const int16_t config = FileOpen(DataFar(intro.configFile), kOpenRead);
  if (config == -1) return 1;
  const auto handle = static_cast<uint16_t>(config);
  intro.soundOn = FileReadByte(handle);
  player.portByte = FileReadByte(handle);
  player.irqLine = FileReadByte(handle);
  player.dmaChannel = FileReadByte(handle);
  // Settings the card's controllers cannot serve leave the player unprepared; the run goes on
  // without sound and the file keeps its bytes.
  if (SoundUsable()) {
    const uint8_t failed = PreparePlayer();
    if (failed != 0) return failed;
  }
  FileClose(handle);
  SetVideoMode(kGraphicsMode);
  ClearPalette();
  const uint8_t graphics = LoadGraphics();
  return graphics == 0 ? 0 : static_cast<uint8_t>(kGraphicsErrorBase + graphics);
}

uint8_t LoadGraphics() {
  if (LoadPcx(DataFar(Data().intro.spriteSheet)) == 0xFF) return 1;
  if (BuildFont() == 0xFF) return 2;
  if (BuildBigFont() == 0xFF) return 3;
  return 0;
}

void ShutDown(uint8_t level) {
  auto& intro = Data().intro;
  const auto& player = Data().player;
  UnhookKeyboard();
  if (level == kSaveAll) {
    // Opened for writing without truncation: the four bytes are overwritten in place. When the
    // file cannot be opened the writes fail on handle FFFFh and the settings are lost.
    const auto handle = static_cast<uint16_t>(FileOpen(DataFar(intro.configFile), kOpenWrite));
    FileWriteByte(handle, intro.soundOn);
    FileWriteByte(handle, player.portByte);
    FileWriteByte(handle, player.irqLine);
    FileWriteByte(handle, player.dmaChannel);
    FileClose(handle);
  }
  // FreeBlock ignores a null block, so a block that was never had needs no check.
  if (level > 4) FreeBlock(intro.staticSpriteBlock);
  if (level > 3) FreeBlock(intro.bigFontBlock);
  if (level > 2) FreeBlock(Data().vga.GlyphBlock);
  if (level > 1 && SoundUsable()) StopPlayback();
  if (level > 0 && SoundUsable()) FreePlayer();
}

void PrintFarewell() {
  const auto& t = Data().intro;
  FadeOut();
  SetVideoMode(kTextMode);
  PrintIntroText(t.farewellThanks);
  PrintIntroText(t.farewellGreetings);
  PrintIntroText(t.farewellHomePage);
  PrintIntroText(t.farewellLast);
}
