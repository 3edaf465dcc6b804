#include "vga/sprites.h"

#include "platform/pc.h"
#include "player/mixer.h"
#include "startup/data_segment.h"
#include "startup/memory_blocks.h"
#include "startup/program_entry.h"
#include "vga/packed_image.h"
#include "vga/screen.h"

namespace {

constexpr uint16_t kSpriteParagraphs = 4;

Sprite& At(pc::Far sprite) {
  return pc::Ref<Sprite>(sprite);
}

// For example, x 10 and y 2 give 2 * 320 + 10 = 650.
uint16_t ScreenOffset(uint16_t x, uint16_t y) {
  return static_cast<uint16_t>(x + y * kScreenWidth);
}

// A sprite's background is copied only when it has a buffer: a null one would be the
// interrupt vector table.
void SaveBackground(const Sprite& s) {
  if (!s.background.IsNull()) {
    SaveScreenRect(ScreenOffset(s.x, s.y), s.background, s.width, s.height);
  }
}

void RestoreBackground(const Sprite& s) {
  if (!s.background.IsNull()) {
    DrawRawImage(ScreenOffset(s.prevX, s.prevY), s.background, s.width, s.height);
  }
}

}  // namespace

void RunSpriteHandlers() {
  VgaData& vga = Data().vga;
  pc::Far previous{};
  pc::Far current = vga.SpriteList;
  while (!current.IsNull()) {
    Sprite& s = At(current);
    bool removed = false;
    if ((s.flags & FlagNoHandler) == 0) {
      CallFarHandler(s.handler, current.Dword());
      // Read after the call, so a handler can ask for its own sprite's removal.
      removed = (s.flags & FlagRemove) != 0;
    }
    const pc::Far following = s.next;  // taken before the record may be released
    if (removed) {
      if (previous.IsNull()) {
        vga.SpriteList = following;
      } else {
        At(previous).next = following;
      }
      if (s.owner == SpriteOwnBlock) FreeBlock(current);
    } else {
      // Moves only past sprites that stay, so removing two in a row still relinks the last one
      // kept.
      previous = current;
    }
    MixStep();
    current = following;
  }
}

void SaveSpriteBackgrounds() {
  for (pc::Far f = Data().vga.SpriteList; !f.IsNull(); f = At(f).next) {
    Sprite& s = At(f);
    if (s.redraw == 0) continue;
    SaveBackground(s);
    // The restore must go back to where these pixels came from, even after x and y change.
    s.prevX = s.x;
    s.prevY = s.y;
  }
}

void DrawSprites() {
  const bool full_redraw = Data().vga.FullRedraw != 0;
  const pc::Far first = Data().vga.SpriteList;
  // Every changed transparent sprite gets its old background back before any sprite is drawn.
  if (!full_redraw) {
    for (pc::Far f = first; !f.IsNull(); f = At(f).next) {
      const Sprite& s = At(f);
      if (s.redraw != 0 && (s.flags & FlagTransparent) != 0) RestoreBackground(s);
    }
  }
  for (pc::Far f = first; !f.IsNull(); f = At(f).next) {
    Sprite& s = At(f);
    if (s.redraw == 1 || full_redraw) {
      const uint16_t offset = ScreenOffset(s.x, s.y);
      if ((s.flags & FlagTransparent) == 0) {
        DrawRawImage(offset, s.image, s.width, s.height);
      } else {
        // Comes after the restores and before the image, so the buffer takes the screen without
        // this sprite's new pixels.
        if (!full_redraw) SaveBackground(s);
        DrawPackedImage(offset, s.image, s.height);
        s.redraw = 0;
      }
      s.prevX = s.x;
      s.prevY = s.y;
    }
    MixStep();
  }
}

void RemoveSprite(pc::Far sprite) {
  if (sprite.IsNull()) return;  // would match the last sprite's null link
  for (pc::Far f = Data().vga.SpriteList; !f.IsNull(); f = At(f).next) {
    Sprite& s = At(f);
    if (s.next == sprite) {
      // The link is read out of the record before its block is released.
      s.next = At(sprite).next;
      if (At(sprite).owner == SpriteOwnBlock) FreeBlock(sprite);
      return;
    }
  }
}

pc::Far CreateSprite() {
  const pc::Far block = AllocParagraphs(kSpriteParagraphs);
  if (block.IsNull()) return block;  // the list stays as it is
  Sprite& s = At(block);
  s = Sprite{};
  // With flags zero, RunSpriteHandlers calls the handler, so it needs a routine from the start.
  s.handler = pc::RoutineFar(IdleHook);
  s.owner = SpriteOwnBlock;  // its own block, released with it
  VgaData& vga = Data().vga;
  s.next = vga.SpriteList;
  vga.SpriteList = block;
  return block;
}
