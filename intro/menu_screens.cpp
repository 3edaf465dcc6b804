/*
 * Runs the menu as one frame loop around a single cursor sprite, while item actions change the
 * screen beneath it. An action that changes screens draws the picture and texts, installs the
 * matching action list and puts the cursor beside an item, so RunMenu does not track which screen
 * is up. The two choices that leave the menu set FlagDone and a result in the cursor, which ends
 * the loop and supplies the return value. Sprite backgrounds are saved once a screen's texts are
 * drawn, or the cursor would restore pixels of the previous screen.
 */
#include "intro/menu_screens.h"

#include "intro/menu_cursor.h"
#include "intro/menu_sounds.h"
#include "intro/setup_screen.h"
#include "intro/sound_control.h"
#include "platform/pc.h"
#include "player/sb_output.h"
#include "player/sound_effects.h"
#include "startup/data_segment.h"
#include "vga/font.h"
#include "vga/palette.h"
#include "vga/pcx.h"
#include "vga/sprites.h"

namespace {

constexpr uint16_t kCreditsX = 40;
constexpr uint16_t kInvitationX = 32;
constexpr uint16_t kMailRow = 172;
constexpr uint16_t kCreditsCursorX = 96;

pc::Far Text(const char* text) {
  return DataFar(text);
}

// The main menu's texts over the menu picture, with a marker beside each item.
void DrawMainMenuTexts() {
  const auto& t = Data().intro;
  PrintCentred(40, Text(t.title));
  PrintCentred(48, Text(t.teamLine));
  PrintCentred(96, Text(t.itemStart));
  PrintCentred(104, Text(t.itemSetup));
  PrintCentred(112, Text(t.itemCredits));
  PrintCentred(120, Text(t.itemExit));
  SetTextCursor(kMainMenuCursorX, kFirstItemY);
  PrintText(Text(t.mainMarkers));
}

// The frame in which the item is chosen is still drawn, because RunMenu tests the flag only at the
// top of its loop.
void EndMenu(uint16_t result) {
  Sprite& cursor = Data().intro.MenuCursor;
  cursor.flags |= FlagDone;
  cursor.user1 = result;
}

}  // namespace

void InstallMainMenuActions() {
  // The order follows the rows of DrawMainMenuTexts, 8 pixels apart from 96: row 112 is item (112
  // - 96) / 8 = 2, ShowCredits.
  static constexpr pc::Routine kActions[] = {ChooseStart, EnterSetup, ShowCredits, ChooseExit};
  InstallItemActions(kActions, 4);
}

uint8_t RunMenu() {
  const Sprite& cursor = Data().intro.MenuCursor;
  if (SoundUsable()) StartPlayback();
  ClearPalette();
  CreateMenuCursor();
  LoadPcx(Text(Data().intro.menuPicture));
  FadeIn();
  DrawMainMenuTexts();
  SaveSpriteBackgrounds();
  while ((cursor.flags & FlagDone) == 0) {
    RunSpriteHandlers();
    WaitRetrace();
    DrawSprites();
  }
  ReleaseMenuCursor();
  return static_cast<uint8_t>(cursor.user1);
}

uint32_t ChooseStart(uint32_t) {
  PlayNote(kEffectChannel, kChooseInstrument, kChooseNote);
  EndMenu(1);
  return 0;
}

uint32_t ChooseExit(uint32_t) {
  PlaySound(kExitInstrument);
  EndMenu(0);
  return 0;
}

uint32_t EnterSetup(uint32_t) {
  // Fills SetupCopy before ShowSetup draws from it, which also drops edits left unaccepted on an
  // earlier visit.
  CopyLiveSettings();
  PlayNote(kEffectChannel, kChooseInstrument, kChooseNote);
  Data().intro.MenuCursor.user2 = 0;
  // Comes before ShowSetup, which ends by saving the sprite backgrounds and needs the cursor in
  // its new place.
  PlaceMenuCursor(kSetupCursorX, kFirstItemY);
  ShowSetup();
  return 0;
}

uint32_t ShowMainMenu(uint32_t) {
  Sprite& cursor = Data().intro.MenuCursor;
  PlayNote(kEffectChannel, kBackInstrument, kBackNote);
  FadeOut();
  LoadPcx(Text(Data().intro.menuPicture));
  DrawMainMenuTexts();
  InstallMainMenuActions();
  PlaceMenuCursor(kMainMenuCursorX, kFirstItemY);
  SaveSpriteBackgrounds();
  cursor.user2 = 0;
  FadeIn();
  return 0;
}

uint32_t ShowCredits(uint32_t) {
  const auto& t = Data().intro;
  const auto& text = Data().vga.textCursor;
  Sprite& cursor = Data().intro.MenuCursor;
  PlayNote(kEffectChannel, kChooseInstrument, kChooseNote);
  LoadPcx(Text(t.menuPicture));

  SetTextCursor(kCreditsX, 40);
  for (const char* line :
       {t.dedication, t.releaseLine, t.hurryLine, t.codeLine, t.tuneLine, t.grafLine, t.betaLine}) {
    PrintText(Text(line));
  }
  SetTextCursor(kInvitationX, text.textY);
  PrintText(Text(t.writeInvitation));
  // Each centred line sets textY to its own row, so the address lines follow 8 pixels apart.
  PrintCentred(text.textY, Text(t.postalName));
  PrintCentred(static_cast<uint16_t>(text.textY + 8), Text(t.postalStreet));
  PrintCentred(static_cast<uint16_t>(text.textY + 8), Text(t.postalCountry));
  // With the name on row 120, the street is on 128, the country on 136 and this line on 152,
  // leaving one row empty.
  SetTextCursor(kCreditsX, static_cast<uint16_t>(text.textY + 16));
  PrintText(Text(t.mailInvitation));
  PrintCentred(kMailRow, Text(t.mailAddress));

  static constexpr pc::Routine kActions[] = {ShowMainMenu};
  InstallItemActions(kActions, 1);
  cursor.x = kCreditsCursorX;
  cursor.y = kMailRow;
  cursor.redraw = 1;
  SaveSpriteBackgrounds();
  cursor.user2 = 0;
  return 0;
}
