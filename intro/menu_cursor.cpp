/*
 * Runs the menu cursor as a sprite whose handler both animates it and reads the keyboard.
 * CreateMenuCursor fills the frame entries, installs the main menu's actions and links the sprite
 * into the list; from then on MenuCursorUpdate does the work. The sprite's user2 holds the
 * selected item and user3 blocks further keys until release. A screen changes its items through
 * InstallItemActions, whose last entry is also what Esc runs.
 */
#include "intro/menu_cursor.h"

#include "intro/menu_screens.h"
#include "platform/pc.h"
#include "player/sound_effects.h"
#include "startup/data_segment.h"
#include "startup/memory_blocks.h"
#include "startup/program_entry.h"
#include "vga/font.h"
#include "vga/sprites.h"

namespace {

constexpr uint8_t kCursorSize = 8;
constexpr uint16_t kBackgroundParagraphs = 4;
constexpr uint8_t kFirstAnimationCall = 4;
constexpr uint8_t kFrameDuration = 10;
constexpr uint16_t kItemSpacing = 8;
constexpr uint16_t kClickInstrument = 23;

// The cursor pulses forwards and back through glyphs 48 to 51.
constexpr uint8_t kFrameGlyphs[kCursorFrames] = {48, 49, 50, 51, 50, 49};

CursorEntry& Entry(const Sprite& cursor, uint8_t index) {
  return pc::Ref<CursorEntry>(cursor.animation +
                              static_cast<uint16_t>(index * sizeof(CursorEntry)));
}

void RunItem(const Sprite& cursor, uint8_t item, uint32_t argument) {
  CallFarHandler(Entry(cursor, static_cast<uint8_t>(kFirstItemEntry + item)).pointer, argument);
}

}  // namespace

// The count must be 1 to 6: the table has six item entries, and 0 would wrap lastItem to 255. Four
// actions fill entries 6 to 9 and set lastItem to 3.
void InstallItemActions(const pc::Routine* actions, uint8_t count) {
  auto& table = Data().intro.CursorTable;
  for (uint8_t i = 0; i < count; ++i)
    table[kFirstItemEntry + i].pointer = pc::RoutineFar(actions[i]);
  table[kFirstItemEntry].lastItem = static_cast<uint8_t>(count - 1);
}

// Leaves the selection in user2 alone, so a caller that moves the cursor to another item must set
// that too.
void PlaceMenuCursor(uint16_t x, uint16_t y) {
  Sprite& cursor = Data().intro.MenuCursor;
  cursor.x = x;
  cursor.y = y;
  cursor.prevX = x;
  cursor.prevY = y;
  cursor.redraw = 1;
}

void CreateMenuCursor() {
  auto& intro = Data().intro;
  auto& vga = Data().vga;
  Sprite& cursor = intro.MenuCursor;
  cursor.width = kCursorSize;
  cursor.height = kCursorSize;
  cursor.x = kMainMenuCursorX;
  cursor.y = kFirstItemY;
  cursor.prevX = kMainMenuCursorX;
  cursor.prevY = kFirstItemY;
  cursor.handler = pc::RoutineFar(MenuCursorUpdate);
  cursor.flags = FlagTransparent;
  cursor.frame = 0;
  // The first frame change comes on the fourth handler call, later ones every ten calls.
  cursor.frameTime = kFirstAnimationCall;

  for (uint8_t i = 0; i < kCursorFrames; ++i) {
    CursorEntry& entry = intro.CursorTable[i];
    entry.pointer = GlyphImage(kFrameGlyphs[i]);
    entry.duration = kFrameDuration;
    entry.nextFrame = static_cast<uint8_t>((i + 1) % kCursorFrames);
  }
  InstallMainMenuActions();

  // Without a block of its own the cursor keeps its background in the data segment, so the menu
  // still works after the allocator's low-memory warning.
  cursor.background = AllocParagraphs(kBackgroundParagraphs);
  if (cursor.background.IsNull()) cursor.background = DataFar(intro.cursorBackground);
  cursor.redraw = 1;
  cursor.owner = 0;

  cursor.next = vga.SpriteList;
  vga.SpriteList = DataFar(&cursor);
  cursor.image = intro.CursorTable[0].pointer;
  cursor.animation = DataFar(intro.CursorTable);
}

void ReleaseMenuCursor() {
  auto& intro = Data().intro;
  Sprite& cursor = intro.MenuCursor;
  // The fallback background lies in the data segment and was never allocated, so it must not reach
  // FreeBlock.
  if (cursor.background != DataFar(intro.cursorBackground)) FreeBlock(cursor.background);
  RemoveSprite(DataFar(&cursor));
}

uint32_t MenuCursorUpdate(uint32_t argument) {
  Sprite& cursor = pc::Ref<Sprite>(pc::Far::FromDword(argument));
  if (--cursor.frameTime == 0) {
    cursor.frame = Entry(cursor, cursor.frame).nextFrame;
    const CursorEntry& frame = Entry(cursor, cursor.frame);
    cursor.frameTime = frame.duration;
    cursor.image = frame.pointer;
    cursor.redraw = 1;
  }

  const uint8_t key = Data().startup.keyLatch.lastScanCode;
  // A release code, above 128, lifts the block only when user3 is 1; any other nonzero value keeps
  // the keys ignored while the animation goes on.
  if (cursor.user3 == 1 && key > 128) cursor.user3 = 0;
  if (cursor.user3 != 0) return 0;

  const uint8_t lastItem = Entry(cursor, kFirstItemEntry).lastItem;
  const auto item = static_cast<int16_t>(cursor.user2);
  switch (key) {
    case kScanEsc:
      cursor.user3 = 1;
      RunItem(cursor, lastItem, argument);
      break;
    case kScanEnter:
      // Set before the action runs, so that a value the action itself writes to user3 stands.
      cursor.user3 = 1;
      RunItem(cursor, static_cast<uint8_t>(item), argument);
      break;
    case kScanUp:
      if (item > 0) {
        cursor.y = static_cast<uint16_t>(cursor.y - kItemSpacing);
        cursor.redraw = 1;
        cursor.user2 = static_cast<uint16_t>(item - 1);
      }
      PlaySound(kClickInstrument);
      cursor.user3 = 1;
      break;
    case kScanDown:
      // At the last item the cursor stays put, but the click still sounds and the key still has to
      // be released.
      if (lastItem > item) {
        cursor.y = static_cast<uint16_t>(cursor.y + kItemSpacing);
        cursor.redraw = 1;
        cursor.user2 = static_cast<uint16_t>(item + 1);
      }
      PlaySound(kClickInstrument);
      cursor.user3 = 1;
      break;
    default:
      break;
  }
  return 0;
}
