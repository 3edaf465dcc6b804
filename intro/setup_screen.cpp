/*
 * Lets the user edit a copy of the sound settings and puts it in force only on accept. Each value
 * action changes one field of SetupCopy and redraws the whole screen from it, while the player
 * keeps running on the live settings. AcceptSettings stops the player, swaps copy and live
 * settings and starts it again, swapping back if that fails. Leaving through ShowMainMenu changes
 * nothing live, and the copy is refilled on the next visit.
 */
#include "intro/setup_screen.h"

#include <utility>

#include "intro/menu_cursor.h"
#include "intro/menu_screens.h"
#include "intro/menu_sounds.h"
#include "intro/sound_control.h"
#include "player/player_memory.h"
#include "player/sb_output.h"
#include "player/sound_effects.h"
#include "startup/data_segment.h"
#include "startup/key_latch.h"
#include "vga/font.h"
#include "vga/pcx.h"
#include "vga/sprites.h"

namespace {

constexpr uint8_t kLastPortByte = 0x50;
// A text cell is 7 offsets wide, so three cells are 3 * 7 = 21.
constexpr uint16_t kThreeCells = 21;
constexpr uint16_t kTwoCells = 14;

pc::Far Text(const char* text) {
  return DataFar(text);
}

// Prints a value after the label just centred on the current line, over its trailing blanks.
void PrintValue(uint16_t backCells, const char* value) {
  TextCursor& text = Data().vga.textCursor;  // packed: its fields are not bound by reference
  text.textOffset = static_cast<uint16_t>(text.textOffset - backCells);
  if (value != nullptr) PrintText(Text(value));
}

const char* PortText(uint8_t portByte) {
  // 0x20 gives text 2; 0x25 and 0x60 have no text, and for null PrintValue leaves the label's
  // blanks as they are.
  if ((portByte & 0x0F) != 0 || portByte > kLastPortByte) return nullptr;
  return Data().intro.portTexts[portByte >> 4];
}

const char* IrqText(uint8_t irqLine) {
  const auto& texts = Data().intro.irqTexts;
  switch (irqLine) {
    case 2:
      return texts[0];
    case 3:
      return texts[1];
    case 5:
      return texts[2];
    case 7:
      return texts[3];
    default:
      return nullptr;
  }
}

const char* DmaText(uint8_t dmaChannel) {
  const auto& texts = Data().intro.dmaTexts;
  if (dmaChannel == 1) return texts[0];
  if (dmaChannel == 3) return texts[1];
  return nullptr;
}

// Live settings <-> SetupCopy, field by field.
void ExchangeSettings() {
  auto& copy = Data().intro.SetupCopy;
  auto& player = Data().player;
  // Swapping keeps the replaced settings in SetupCopy, so a second call undoes the first.
  std::swap(player.irqLine, copy.irqLine);
  std::swap(player.dmaChannel, copy.dmaChannel);
  std::swap(Data().intro.soundOn, copy.soundOn);
  std::swap(player.portByte, copy.portByte);
}

// Leaves the cursor's position and user2 alone, so it stays on the item just changed.
uint32_t ChangeValue() {
  PlayNote(kEffectChannel, kValueInstrument, kValueNote);
  ShowSetup();
  return 0;
}

}  // namespace

void CopyLiveSettings() {
  auto& copy = Data().intro.SetupCopy;
  const auto& player = Data().player;
  copy.portByte = player.portByte;
  copy.irqLine = player.irqLine;
  copy.dmaChannel = player.dmaChannel;
  copy.soundOn = Data().intro.soundOn;
}

void ShowSetup() {
  const auto& t = Data().intro;
  const SoundSettings& copy = t.SetupCopy;
  LoadPcx(Text(t.setupPicture));
  PrintCentred(40, Text(t.title));
  PrintCentred(48, Text(t.setupLine));
  if (copy.soundOn == 0) PrintCentred(96, Text(t.soundDisabled));
  if (copy.soundOn == 1) PrintCentred(96, Text(t.soundEnabled));
  PrintCentred(104, Text(t.portLabel));
  PrintValue(kThreeCells, PortText(copy.portByte));
  PrintCentred(112, Text(t.irqLabel));
  PrintValue(kTwoCells, IrqText(copy.irqLine));
  PrintCentred(120, Text(t.dmaLabel));
  PrintValue(kTwoCells, DmaText(copy.dmaChannel));
  PrintCentred(128, Text(t.acceptItem));
  PrintCentred(136, Text(t.mainMenuItem));
  PrintCentred(160, Text(t.ioWarning));

  // Same order as the item rows from 96 to 136: row 136 is item (136 - 96) / 8 = 5, ShowMainMenu.
  // The warning on row 160 is not an item.
  static constexpr pc::Routine kActions[] = {ToggleSound, NextPort,       NextIrq,
                                             NextDma,     AcceptSettings, ShowMainMenu};
  InstallItemActions(kActions, 6);
  SetTextCursor(kSetupCursorX, kFirstItemY);
  PrintText(Text(t.setupMarkers));
  SaveSpriteBackgrounds();
}

uint32_t ToggleSound(uint32_t) {
  auto& soundOn = Data().intro.SetupCopy.soundOn;
  soundOn = static_cast<uint8_t>((soundOn + 1) & 1);
  return ChangeValue();
}

uint32_t NextPort(uint32_t) {
  auto& portByte = Data().intro.SetupCopy.portByte;
  portByte = static_cast<uint8_t>(portByte + 0x10);
  // 0x50 steps to 0x60, past the last text, and starts again at 0.
  if (portByte > kLastPortByte) portByte = 0;
  return ChangeValue();
}

uint32_t NextIrq(uint32_t) {
  auto& irqLine = Data().intro.SetupCopy.irqLine;
  switch (irqLine) {
    case 2:
      irqLine = 3;
      break;
    case 3:
      irqLine = 5;
      break;
    case 5:
      irqLine = 7;
      break;
    case 7:
      irqLine = 2;
      break;
    default:
      break;
  }
  return ChangeValue();
}

uint32_t NextDma(uint32_t) {
  auto& dmaChannel = Data().intro.SetupCopy.dmaChannel;
  // Alternates between the two channels that have texts: (1 + 2) & 3 = 3 and (3 + 2) & 3 = 1.
  dmaChannel = static_cast<uint8_t>((dmaChannel + 2) & 3);
  return ChangeValue();
}

uint32_t AcceptSettings(uint32_t) {
  UnhookKeyboard();
  // Must precede the exchange: the test and the shutdown concern the player started with the old
  // settings, which are still live here.
  if (SoundUsable()) {
    StopPlayback();
    FreePlayer();
  }
  ExchangeSettings();
  if (Data().intro.soundOn == 1 && !StartSound()) {
    ExchangeSettings();
    // When even the previous settings no longer start the player, the run goes on without
    // sound, so that nothing later stops or frees a player that is not there.
    if (Data().intro.soundOn == 1 && !StartSound()) Data().intro.soundOn = 0;
  }
  // After either outcome SetupCopy may hold the settings not in force; refilling it makes the
  // screen show what is live.
  CopyLiveSettings();
  HookKeyboard();
  ShowSetup();
  return 0;
}
