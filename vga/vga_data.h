// The graphics subsystem's static records, part of the program's data segment.
#pragma once

#include <cstdint>

#include "platform/far.h"

#pragma pack(push, 1)

// Sprite flag bits.
constexpr uint8_t FlagDone = 0x01;         // set by menu item actions to end the menu loop
constexpr uint8_t FlagTransparent = 0x20;  // image is a PackedImage drawn over a saved background
constexpr uint8_t FlagNoHandler = 0x40;    // the handler is not called
constexpr uint8_t FlagRemove = 0x80;       // unlink the sprite once its handler has run

// The owner value of a record that is a memory block of its own.
constexpr uint8_t SpriteOwnBlock = 0x80;

// One entry of SpriteList.
struct Sprite {
  uint16_t x;
  uint16_t y;
  uint8_t width;
  uint8_t height;
  pc::Far handler;  // called with the sprite's far address as its argument
  uint8_t flags;
  uint8_t frame;
  uint8_t frameTime;
  uint8_t redraw;  // 1: restore and draw at the next DrawSprites
  pc::Far image;   // PackedImage with FlagTransparent, else a raw width x height block
  pc::Far animation;
  pc::Far background;  // width x height bytes of screen under the sprite
  uint8_t owner;
  uint16_t prevX;
  uint16_t prevY;
  uint16_t user1;
  uint16_t user2;
  uint16_t user3;
  pc::Far spare;
  pc::Far next;  // null ends the list
};

struct TextCursor {
  uint16_t textOffset = 0;  // screen offset of the next glyph
  uint16_t textX = 0;       // the margin: x at which lines start
  uint16_t textY = 0;       // y of the current line
};

// Worst case of one packed 8 x 8 glyph: per row four one-pixel literals behind skips, and the end.
constexpr uint16_t kGlyphScratchBytes = 8 * 13;

struct VgaData {
  uint8_t Palette[768] = {};  // red, green, blue per colour index, 6-bit DAC levels
  pc::Far SpriteList{};       // first sprite; null when the list is empty
  uint16_t FullRedraw = 0;    // 1: something repaints the whole screen every frame
  TextCursor textCursor{};
  pc::Far GlyphBlock{};                           // 64 offsets, then the packed glyphs
  uint8_t glyphScratch[kGlyphScratchBytes] = {};  // one glyph packed before it goes in the block
  char menuPicture[10] = "SMENU.PCX";
  char bell[3] = "\a$";
};

#pragma pack(pop)
