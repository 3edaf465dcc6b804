#include <gtest/gtest.h>

#include <vector>

#include "platform/pc.h"
#include "startup/data_segment.h"
#include "tests/vga/vga_fixture.h"
#include "vga/packed_image.h"
#include "vga/sprites.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Handler calls, in order, as far addresses; a sprite whose user1 is 1 asks to be removed.
std::vector<uint32_t> handled;

// The argument is the sprite's far address packed into 32 bits. Setting FlagRemove only asks for
// removal; the walk that called the handler does the unlinking and freeing.
uint32_t RecordingHandler(uint32_t argument) {
  handled.push_back(argument);
  Sprite& s = pc::Ref<Sprite>(pc::Far::FromDword(argument));
  if (s.user1 == 1) s.flags |= FlagRemove;
  return 0;
}

bool BlockIsFree(pc::Far block) {
  // The owner word of the block's control block, one paragraph below it.
  return pc::Peek16(pc::Far{1, static_cast<uint16_t>(block.segment - 1)}) == 0;
}

class SpriteTest : public VgaTest {
 protected:
  // The call record is a global, so calls from an earlier test would otherwise show up in this
  // one.
  SpriteTest() { handled.clear(); }

  // A record in a block of its own, linked at the end of the list.
  pc::Far AddSprite(uint8_t owner = 0) {
    const pc::Far f = Alloc(4);
    Sprite& s = At(f);
    // An allocated block may hold old data, so the record is zeroed first; this also makes next
    // null, which ends the list.
    s = Sprite{};
    s.handler = pc::RoutineFar(RecordingHandler);
    // Owner SpriteOwnBlock lets removal free the record's block. With 0 the record counts as
    // static and its memory is left allocated.
    s.owner = owner;
    if (Data().vga.SpriteList.IsNull()) {
      Data().vga.SpriteList = f;
    } else {
      pc::Far last = Data().vga.SpriteList;
      while (!At(last).next.IsNull()) last = At(last).next;
      At(last).next = f;
    }
    return f;
  }
  Sprite& At(pc::Far f) { return pc::Ref<Sprite>(f); }

  // A 4 x 2 transparent sprite: a plus-like shape of colour 7 packed from the screen.
  pc::Far AddTransparentSprite(uint16_t x, uint16_t y) {
    // This overwrites the whole screen, so a test paints its background after adding its sprites.
    FillVideoMemory(kTransparent, 0);
    // The top row is hole, 7, 7, hole and the bottom row is four times 7. The holes are where the
    // background must show through.
    const Bytes shape = {0xFF, 7, 7, 0xFF, 7, 7, 7, 7};
    for (int i = 0; i < 8; ++i) pixel(i % 4, i / 4) = shape[i];
    const pc::Far image = Alloc(2);
    PackImage(0, 0, 3, 1, image);
    const pc::Far f = AddSprite();
    Sprite& s = At(f);
    s.x = x;
    s.y = y;
    s.width = 4;
    s.height = 2;
    s.flags = FlagTransparent;
    s.image = image;
    s.background = Alloc(1);
    s.redraw = 1;
    return f;
  }

  // Paints the screen with a pattern that differs at every pixel of a row.
  void PaintBackground(uint8_t seed) {
    // The values stay at 199 or below, so the background never contains the transparent colour
    // FFh.
    for (int i = 0; i < 64000; ++i) screen()[i] = static_cast<uint8_t>((i + seed) % 200);
  }
  uint8_t BackgroundAt(int x, int y, uint8_t seed) {
    return static_cast<uint8_t>((y * 320 + x + seed) % 200);
  }

  // True when the 4 x 2 area at (x, y) shows the sprite over background seed.
  bool ShowsSprite(int x, int y, uint8_t seed) {
    return pixel(x, y) == BackgroundAt(x, y, seed) && pixel(x + 1, y) == 7 &&
           pixel(x + 2, y) == 7 && pixel(x + 3, y) == BackgroundAt(x + 3, y, seed) &&
           pixel(x, y + 1) == 7 && pixel(x + 3, y + 1) == 7;
  }
  bool ShowsBackground(int x, int y, uint8_t seed) {
    for (int dy = 0; dy < 2; ++dy) {
      for (int dx = 0; dx < 4; ++dx) {
        if (pixel(x + dx, y + dy) != BackgroundAt(x + dx, y + dy, seed)) return false;
      }
    }
    return true;
  }
};

TEST_F(SpriteTest, EmptyListDrawsNothing) {
  FillVideoMemory(0x12, 0x34);
  ArmMixer();
  RunSpriteHandlers();
  SaveSpriteBackgrounds();
  DrawSprites();
  Data().vga.FullRedraw = 1;
  DrawSprites();
  EXPECT_TRUE(handled.empty());
  EXPECT_EQ(MixCalls(), 0);
  for (int i = 0; i < 64000; ++i) ASSERT_EQ(screen()[i], 0x12);
}

// The handler walk mixes three times, once for the sprite it removes. Saving adds none, and each
// draw adds one for each of the two sprites left, even when neither has changed: 3, 3, 5, 7.
TEST_F(SpriteTest, WalksMixOncePerSpriteOutsideTheRestoreAndSavePasses) {
  AddTransparentSprite(10, 10);
  AddTransparentSprite(30, 10);
  const pc::Far removed = AddSprite(SpriteOwnBlock);
  At(removed).user1 = 1;
  ArmMixer();
  RunSpriteHandlers();
  EXPECT_EQ(MixCalls(), 3) << "after every sprite, removed ones included";
  SaveSpriteBackgrounds();
  EXPECT_EQ(MixCalls(), 3);
  DrawSprites();  // restores, saves and draws both
  EXPECT_EQ(MixCalls(), 5);
  DrawSprites();  // nothing changed
  EXPECT_EQ(MixCalls(), 7);
}

TEST_F(SpriteTest, MovedTransparentSpriteRestoresItsOldPlaceAndDrawsAtTheNew) {
  const pc::Far f = AddTransparentSprite(50, 60);
  PaintBackground(3);
  // The first draw already restores, so the background buffers must be filled before it.
  SaveSpriteBackgrounds();
  DrawSprites();
  EXPECT_TRUE(ShowsSprite(50, 60, 3));
  EXPECT_EQ(At(f).redraw, 0);

  At(f).x = 80;
  At(f).redraw = 1;
  DrawSprites();
  EXPECT_TRUE(ShowsBackground(50, 60, 3));
  EXPECT_TRUE(ShowsSprite(80, 60, 3));
  // The unary plus hands the macro a plain value instead of the record's field.
  EXPECT_EQ(+At(f).prevX, 80);
  EXPECT_EQ(At(f).redraw, 0);

  // Unchanged sprites are left alone, even when their position fields change.
  At(f).x = 120;
  DrawSprites();
  EXPECT_TRUE(ShowsSprite(80, 60, 3));
  EXPECT_TRUE(ShowsBackground(120, 60, 3));
}

TEST_F(SpriteTest, SavingAfterARepaintRestoresTheNewPicture) {
  const pc::Far f = AddTransparentSprite(10, 10);
  PaintBackground(1);
  SaveSpriteBackgrounds();
  DrawSprites();
  PaintBackground(9);  // a new screen under the sprite
  At(f).redraw = 1;
  // The second save replaces the pixels kept from seed 1. Without it, moving the sprite would put
  // a piece of the old picture back at (10, 10).
  SaveSpriteBackgrounds();
  At(f).y = 30;
  DrawSprites();
  EXPECT_TRUE(ShowsBackground(10, 10, 9));
  EXPECT_TRUE(ShowsSprite(10, 30, 9));
}

TEST_F(SpriteTest, OpaqueSpriteIsDrawnEveryTimeAndNeverRestored) {
  // The flags stay 0, so the sprite is opaque: its image is 3 * 2 raw bytes, and it has no
  // background buffer.
  const pc::Far f = AddSprite();
  Sprite& s = At(f);
  s.width = 3;
  s.height = 2;
  s.image = Alloc(1);
  Poke(s.image, {1, 2, 3, 4, 5, 6});
  s.redraw = 1;
  FillVideoMemory(0, 0);
  DrawSprites();
  EXPECT_EQ(pixel(0, 0), 1);
  EXPECT_EQ(pixel(2, 1), 6);
  pixel(0, 0) = 0x55;
  // The position changes without redraw being set again, as an opaque sprite keeps redraw at 1 and
  // is drawn on each call.
  s.x = 100;
  DrawSprites();
  EXPECT_EQ(pixel(0, 0), 0x55) << "not restored, and not drawn again where it was";
  EXPECT_EQ(pixel(1, 0), 2) << "its old image stays";
  EXPECT_EQ(pixel(100, 0), 1);
  EXPECT_EQ(s.redraw, 1);
  EXPECT_EQ(+s.prevX, 100);
}

TEST_F(SpriteTest, FullRedrawDrawsEverySpriteWithoutTouchingBackgrounds) {
  const pc::Far f = AddTransparentSprite(20, 20);
  // The AAh bytes work both ways: a save would replace them, and a restore would paint them at x =
  // 200.
  Poke(At(f).background, Bytes(8, 0xAA));
  Data().vga.FullRedraw = 1;
  for (int frame = 0; frame < 2; ++frame) {
    PaintBackground(5);  // the owner of the screen repaints it every frame
    At(f).prevX = 200;   // a restore would show up here
    DrawSprites();
    EXPECT_TRUE(ShowsSprite(20, 20, 5)) << "frame " << frame;
    EXPECT_TRUE(ShowsBackground(200, 20, 5));
    EXPECT_EQ(At(f).redraw, 0);
    EXPECT_EQ(+At(f).prevX, 20);
  }
  EXPECT_EQ(Peek(At(f).background, 8), Bytes(8, 0xAA));
}

TEST_F(SpriteTest, HandlersRunInOrderAndRemovedSpritesAreUnlinked) {
  const pc::Far first = AddSprite(SpriteOwnBlock);
  const pc::Far skipped = AddSprite();
  const pc::Far middle = AddSprite(SpriteOwnBlock);
  const pc::Far last = AddSprite();
  At(first).user1 = 1;  // removes itself: the list then starts at the next sprite
  // FlagNoHandler makes the walk pass over the sprite, so the FlagRemove set beside it has no
  // effect and the record stays linked.
  At(skipped).flags = FlagNoHandler | FlagRemove;
  At(middle).user1 = 1;
  RunSpriteHandlers();
  EXPECT_EQ(handled, (std::vector<uint32_t>{first.Dword(), middle.Dword(), last.Dword()}));
  // Two records go, one of them the head, so both the list head and the link from skipped to last
  // have to be rewritten.
  EXPECT_EQ(pc::Far(Data().vga.SpriteList), skipped);
  EXPECT_EQ(pc::Far(At(skipped).next), last);
  EXPECT_TRUE(BlockIsFree(first));
  EXPECT_TRUE(BlockIsFree(middle));
  EXPECT_FALSE(BlockIsFree(skipped));
}

TEST_F(SpriteTest, RemoveSpriteUnlinksAllButTheFirst) {
  const pc::Far first = AddSprite(SpriteOwnBlock);
  const pc::Far second = AddSprite(SpriteOwnBlock);
  const pc::Far third = AddSprite();
  // Asking to remove the head changes nothing: it stays linked and its block stays allocated. A
  // null address is ignored in the same way.
  RemoveSprite(first);
  EXPECT_EQ(pc::Far(Data().vga.SpriteList), first);
  EXPECT_EQ(pc::Far(At(first).next), second);
  EXPECT_FALSE(BlockIsFree(first));
  RemoveSprite(second);
  EXPECT_EQ(pc::Far(At(first).next), third);
  EXPECT_TRUE(BlockIsFree(second));
  RemoveSprite(pc::Far{});
  EXPECT_EQ(pc::Far(At(first).next), third);
  EXPECT_TRUE(At(third).next.IsNull());
}

TEST_F(SpriteTest, CreateSpriteLinksAnOwnRecordAtTheFront) {
  const pc::Far listed = AddSprite(0);
  const pc::Far created = CreateSprite();
  ASSERT_FALSE(created.IsNull());
  EXPECT_EQ(pc::Far(Data().vga.SpriteList), created);
  const Sprite& s = At(created);
  EXPECT_EQ(pc::Far(s.next), listed);
  EXPECT_EQ(s.owner, SpriteOwnBlock);
  EXPECT_EQ(s.redraw, 0);
  EXPECT_EQ(s.flags, 0);
  EXPECT_TRUE(s.background.IsNull());
  EXPECT_TRUE(s.spare.IsNull());
  EXPECT_FALSE(s.handler.IsNull());
  RunSpriteHandlers();  // its handler returns at once
  EXPECT_EQ(handled, std::vector<uint32_t>{listed.Dword()});
}

TEST_F(SpriteTest, CreateSpriteWithoutMemoryLeavesTheListAlone) {
  const pc::Far listed = AddSprite();
  // The listed record is allocated before memory runs out, so only the creation fails. It must
  // return null before it touches the head or any link.
  ExhaustMemory(4);
  EXPECT_TRUE(CreateSprite().IsNull());
  EXPECT_EQ(pc::Far(Data().vga.SpriteList), listed);
  EXPECT_TRUE(At(listed).next.IsNull());
}

}  // namespace
