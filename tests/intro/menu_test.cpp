// The menus through whole runs with scripted keys: cursor stops, the key lock, Esc, the set-up
// screen's values, accepted and discarded settings, the credits; the cursor's animation.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "intro/menu_cursor.h"
#include "intro/menu_screens.h"
#include "intro/setup_screen.h"
#include "platform/pc.h"
#include "platform/sound_blaster.h"
#include "startup/data_segment.h"
#include "tests/intro/intro_fixture.h"
#include "vga/sprites.h"

namespace {

// Frame of a plan's first key. Each script here relies on the main menu taking keys by then.
constexpr uint64_t kMenu = 200;
constexpr uint64_t kFades = 140;  // "main menu" fades out and in again

const Sprite& Cursor() {
  return Data().intro.MenuCursor;
}
// Read from the cursor's table rather than the sprite, since the number differs by screen: 3 on
// the main menu, 5 on the set-up screen, 0 on the credits.
uint8_t LastItem() {
  return Data().intro.CursorTable[kFirstItemEntry].lastItem;
}

// Taps keys one after the other, gap frames apart; waits stand for longer pauses.
class KeyPlan {
 public:
  // The key goes in at frame_ and gap is the pause after it, so a key that starts a fade carries
  // the long gap itself: Tap(kEsc, kFades) leaves 140 frames before the next key. The qualified
  // ::Tap is needed because this member hides the fixture's function.
  KeyPlan& Tap(uint8_t scan, uint64_t gap = 10) {
    ::Tap(keys_, frame_, scan);
    frame_ += gap;
    return *this;
  }
  KeyPlan& Wait(uint64_t frames) {
    frame_ += frames;
    return *this;
  }
  // Frame just before the next key.
  uint64_t Now() const { return frame_ - 1; }
  const std::vector<KeyByte>& keys() const { return keys_; }

 private:
  std::vector<KeyByte> keys_;
  // Frame of the next key. After one default Tap it is 210, so Now() gives 209.
  uint64_t frame_ = kMenu;
};

// Snapshot of the cursor, comparable as a whole, so that a test can check an entire walk against
// one list.
struct CursorState {
  uint16_t x, y, item;
  uint8_t lastItem;
  bool operator==(const CursorState&) const = default;
};
// GoogleTest prints a failed comparison through this operator. lastItem is widened to int because
// a uint8_t would come out as a character.
std::ostream& operator<<(std::ostream& out, const CursorState& s) {
  return out << "(" << s.x << "," << s.y << ") item " << s.item << " of " << int{s.lastItem};
}

class MenuTest : public IntroTest {
 public:
  // Runs the plan; at every frame of marks, records the cursor and calls the check.
  RunResult RunPlan(const KeyPlan& plan, const std::map<uint64_t, std::function<void()>>& at = {}) {
    // A check whose frame is never passed is skipped without a word. The tests therefore start
    // their variables at values the expectations reject, such as playing = true where false is
    // expected.
    return Run(plan.keys(), [&](uint64_t frame) {
      const auto found = at.find(frame);
      if (found != at.end()) found->second();
    });
  }
  static CursorState Now() { return {Cursor().x, Cursor().y, Cursor().user2, LastItem()}; }
};

TEST_F(MenuTest, UpAndDownStopAtTheFirstAndLastItem) {
  WriteDataFiles();
  KeyPlan plan;
  std::map<uint64_t, std::function<void()>> at;
  std::vector<CursorState> seen;
  for (uint8_t key : {kDown, kDown, kDown, kDown, kUp, kUp, kUp, kUp}) {
    plan.Tap(key);
    // Taken after the tap, so the check runs 9 frames after this key and one before the next.
    at[plan.Now()] = [&] { seen.push_back(Now()); };
  }
  plan.Tap(kEsc);
  const RunResult run = RunPlan(plan, at);
  EXPECT_EQ(run.status, 0);
  const std::vector<CursorState> expected = {{100, 104, 1, 3}, {100, 112, 2, 3}, {100, 120, 3, 3},
                                             {100, 120, 3, 3}, {100, 112, 2, 3}, {100, 104, 1, 3},
                                             {100, 96, 0, 3},  {100, 96, 0, 3}};
  EXPECT_EQ(seen, expected);
}

TEST_F(MenuTest, AKeyActsOncePerPressWhateverItsRepeats) {
  WriteDataFiles();
  // Three presses without a release between them, as a held key sends them, then the single
  // release that unlocks the key.
  std::vector<KeyByte> keys = {
      {kMenu, kDown}, {kMenu + 4, kDown}, {kMenu + 8, kDown}, {kMenu + 12, kDown | kRelease}};
  Tap(keys, kMenu + 20, kDown);
  Tap(keys, kMenu + 40, kEsc);
  std::vector<CursorState> seen;
  const RunResult run = Run(keys, [&](uint64_t frame) {
    // Frame 11 lies between the last repeat and the release, so item 1 there shows that the
    // repeats did nothing. Frame 30 follows the second real press.
    if (frame == kMenu + 11 || frame == kMenu + 30) seen.push_back(MenuTest::Now());
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(seen, (std::vector<CursorState>{{100, 104, 1, 3}, {100, 112, 2, 3}}));
}

TEST_F(MenuTest, EscOnTheMainMenuExitsLikeTheExitItem) {
  for (bool useEsc : {true, false}) {
    SCOPED_TRACE(useEsc ? "Esc" : "exit item");
    // Each way out plays a program to its end, so each gets a machine of its own, with the data
    // files written after the change.
    NewMachine({});
    WriteDataFiles();
    KeyPlan plan;
    if (useEsc) {
      plan.Tap(kEsc);
    } else {
      // Three Downs reach item 3, the last one, where Enter exits.
      plan.Tap(kDown).Tap(kDown).Tap(kDown).Tap(kEnter);
    }
    const RunResult run = RunPlan(plan);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.console.ends_with("we'll be back..."));
    EXPECT_EQ(+Cursor().user1, 0);
    EXPECT_LT(run.frames, plan.Now() + 100);
  }
}

TEST_F(MenuTest, HeldEnterEntersTheSetUpScreenOnceAndEscGoesBack) {
  WriteDataFiles();
  KeyPlan plan;
  plan.Tap(kDown);
  std::vector<KeyByte> keys = plan.keys();
  const uint64_t enter = plan.Now() + 1;
  // KeyPlan adds a release to each key, so the held Enter is written out by hand: presses at
  // frames 210, 214 and 218, then the release at 222.
  for (uint64_t f : {enter, enter + 4, enter + 8}) keys.push_back({f, kEnter});
  keys.push_back({enter + 12, kEnter | kRelease});
  Tap(keys, enter + 20, kEsc);
  Tap(keys, enter + 20 + kFades, kEsc);
  std::vector<CursorState> seen;
  // Neither 0 nor 1, so a check that never ran cannot pass for a real setting.
  uint8_t soundCopy = 0xEE;
  const RunResult run = Run(keys, [&](uint64_t frame) {
    // The set-up screen opens on item 0, the sound switch. Had a repeat of Enter acted there, the
    // copy would read 0.
    if (frame == enter + 19) {
      seen.push_back(MenuTest::Now());
      soundCopy = Data().intro.SetupCopy.soundOn;
    }
    if (frame == enter + 19 + kFades) seen.push_back(MenuTest::Now());
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(seen, (std::vector<CursorState>{{64, 96, 0, 5}, {100, 96, 0, 3}}));
  EXPECT_EQ(soundCopy, 1) << "the held key did not toggle the sound";
  // The file holds the sound switch, the port byte, the IRQ and the DMA channel, in that order.
  EXPECT_EQ(FileBytes("VELDRIN.CFG"), (std::vector<uint8_t>{1, 0x20, 5, 1}));
}

TEST_F(MenuTest, SettingsLeftUnacceptedAreDiscarded) {
  WriteDataFiles();
  KeyPlan plan;
  // Item 1 of the set-up screen is the port; two Enters take it from 20h through 30h to 40h.
  plan.Tap(kDown).Tap(kEnter).Tap(kDown).Tap(kEnter).Tap(kEnter);
  uint8_t edited = 0;
  std::map<uint64_t, std::function<void()>> at;
  at[plan.Now()] = [&] { edited = Data().intro.SetupCopy.portByte; };
  // Esc returns to item 0 of the main menu, so one Down and Enter open the set-up screen again.
  // Its copy must then come from the live settings, not from the abandoned edit.
  plan.Tap(kEsc, kFades).Tap(kDown).Tap(kEnter);
  uint8_t shownAgain = 0, live = 0;
  at[plan.Now()] = [&] {
    shownAgain = Data().intro.SetupCopy.portByte;
    live = Data().player.portByte;
  };
  plan.Tap(kEsc, kFades).Tap(kEsc);
  const RunResult run = RunPlan(plan, at);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(edited, 0x40);
  EXPECT_EQ(shownAgain, 0x20);
  EXPECT_EQ(live, 0x20);
  EXPECT_EQ(FileBytes("VELDRIN.CFG"), (std::vector<uint8_t>{1, 0x20, 5, 1}));
}

TEST_F(MenuTest, AcceptedSettingsRestartThePlayerAndAreSavedInPlace) {
  pc::MachineConfig config;
  // The card sits on IRQ 7 and DMA 3 while the file says 5 and 1, so the settings fit it only once
  // both are changed.
  config.sound_blaster = pc::SoundBlasterConfig{0x220, 7, 3};
  NewMachine(config);
  // The two bytes after the four settings must survive the save, which shows that the file is not
  // cut or rewritten from scratch.
  WriteDataFiles({1, 0x20, 5, 1, 0xAB, 0xCD});
  // IRQ 0 to 7 use vectors 08h to 0Fh, so IRQ 7 is 08h + 7 = 0Fh.
  const pc::Far irq7Vector = machine().Vector(0x0F);
  KeyPlan plan;
  plan.Tap(kDown).Tap(kEnter);             // set-up
  plan.Tap(kDown).Tap(kDown).Tap(kEnter);  // IRQ 5 -> 7
  plan.Tap(kDown).Tap(kEnter);             // DMA 1 -> 3
  // Accept is item 4. The longer gap leaves time for the restart before the check.
  plan.Tap(kDown).Tap(kEnter, 30);         // accept
  bool hooked = false;
  CursorState afterAccept{};
  std::map<uint64_t, std::function<void()>> at;
  at[plan.Now()] = [&] {
    hooked = machine().Vector(0x0F) != irq7Vector;
    afterAccept = Now();
  };
  plan.Tap(kEsc, kFades).Tap(kEsc);
  const RunResult run = RunPlan(plan, at);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(hooked) << "the card's handler is on IRQ 7";
  EXPECT_EQ(afterAccept, (CursorState{64, 128, 4, 5})) << "the cursor stays on accept";
  EXPECT_EQ(FileBytes("VELDRIN.CFG"), (std::vector<uint8_t>{1, 0x20, 7, 3, 0xAB, 0xCD}));
  EXPECT_EQ(machine().Vector(0x0F), irq7Vector) << "unhooked at the end";
  EXPECT_FALSE(run.sound.empty());
}

TEST_F(MenuTest, AcceptingSoundOffStopsTheSong) {
  WriteDataFiles();
  KeyPlan plan;
  plan.Tap(kDown).Tap(kEnter).Tap(kEnter);  // set-up, sound enabled -> disabled
  // The cursor is still on item 0 after the toggle, so four Downs reach accept.
  plan.Tap(kDown).Tap(kDown).Tap(kDown).Tap(kDown).Tap(kEnter, 30);
  bool playing = true;
  uint8_t soundOn = 1;
  std::map<uint64_t, std::function<void()>> at;
  at[plan.Now()] = [&] {
    // Asks the emulated card itself, so a cleared flag with the song still running would fail.
    playing = machine().sound_blaster()->playing();
    soundOn = Data().intro.soundOn;
  };
  plan.Tap(kEsc, kFades).Tap(kEsc);
  const RunResult run = RunPlan(plan, at);
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(playing);
  EXPECT_EQ(soundOn, 0);
  EXPECT_EQ(FileBytes("VELDRIN.CFG"), (std::vector<uint8_t>{0, 0x20, 5, 1}));
}

TEST_F(MenuTest, FailedAcceptPutsThePreviousSettingsBack) {
  // Sound switched off, then on again after the note table went away: the previous settings
  // (sound off) are back in force and on the screen.
  WriteDataFiles();
  KeyPlan plan;
  plan.Tap(kDown).Tap(kEnter).Tap(kEnter);
  plan.Tap(kDown).Tap(kDown).Tap(kDown).Tap(kDown).Tap(kEnter, 30);
  std::map<uint64_t, std::function<void()>> at;
  // Falls between the two accepts: the first one still finds the file, the second does not.
  at[plan.Now()] = [&] { Remove("NOTTABLE.SB"); };
  // The cursor stayed on accept, so four Ups lead back to the sound switch.
  plan.Tap(kUp).Tap(kUp).Tap(kUp).Tap(kUp).Tap(kEnter);  // sound disabled -> enabled
  plan.Tap(kDown).Tap(kDown).Tap(kDown).Tap(kDown).Tap(kEnter, 30);
  uint8_t shown = 0xEE, live = 0xEE;
  at[plan.Now()] = [&] {
    shown = Data().intro.SetupCopy.soundOn;
    live = Data().intro.soundOn;
  };
  plan.Tap(kEsc, kFades).Tap(kEsc);
  const RunResult run = RunPlan(plan, at);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(live, 0);
  EXPECT_EQ(FileBytes("VELDRIN.CFG"), (std::vector<uint8_t>{0, 0x20, 5, 1}));
}

TEST_F(MenuTest, WhenThePreviousSettingsCannotRestartEitherTheRunGoesOnWithoutSound) {
  WriteDataFiles();
  KeyPlan plan;
  plan.Tap(kDown).Tap(kEnter);
  plan.Tap(kDown).Tap(kDown).Tap(kDown).Tap(kEnter);  // DMA 1 -> 3
  std::map<uint64_t, std::function<void()>> at;
  // Here the settings to go back to have sound on, so they miss the note table just as the new
  // ones do.
  at[plan.Now()] = [&] { Remove("NOTTABLE.SB"); };
  plan.Tap(kDown).Tap(kEnter, 30);
  bool playing = true;
  uint8_t dma = 0;
  at[plan.Now()] = [&] {
    playing = machine().sound_blaster()->playing();
    dma = Data().player.dmaChannel;
  };
  plan.Tap(kEsc, kFades).Tap(kEsc);
  const RunResult run = RunPlan(plan, at);
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(playing);
  // The DMA channel is back at its old value, but the sound switch is saved as 0.
  EXPECT_EQ(dma, 1);
  EXPECT_EQ(FileBytes("VELDRIN.CFG"), (std::vector<uint8_t>{0, 0x20, 5, 1}));
}

TEST_F(MenuTest, AWrongBasePortMeetsAnAbsentCard) {
  WriteDataFiles();
  KeyPlan plan;
  plan.Tap(kDown).Tap(kEnter).Tap(kDown).Tap(kEnter);  // port 220h -> 230h
  plan.Tap(kDown).Tap(kDown).Tap(kDown).Tap(kEnter);
  const RunResult run = RunPlan(plan);
  EXPECT_EQ(run.status, 0x24);
  // The literal is split after \x82 because the following "e" is a hex digit and would be read as
  // part of the escape.
  EXPECT_TRUE(
      run.console.ends_with("Erreur fatale sur DSP:carte absente ou adresse E/S de base erronn\x82"
                            "e..."))
      << run.console;
  EXPECT_EQ(FileBytes("VELDRIN.CFG"), (std::vector<uint8_t>{1, 0x20, 5, 1}));
}

TEST_F(MenuTest, TheCreditsHaveOneItemThatLeadsBack) {
  WriteDataFiles();
  KeyPlan plan;
  plan.Tap(kDown).Tap(kDown).Tap(kEnter);
  std::vector<CursorState> seen;
  std::map<uint64_t, std::function<void()>> at;
  // Nine frames after Enter the cursor already has its place on the credits.
  at[plan.Now()] = [&] { seen.push_back(Now()); };
  plan.Tap(kUp).Tap(kDown);
  at[plan.Now()] = [&] { seen.push_back(Now()); };
  plan.Tap(kEnter, kFades);
  at[plan.Now()] = [&] { seen.push_back(Now()); };
  plan.Tap(kEsc);
  const RunResult run = RunPlan(plan, at);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(seen, (std::vector<CursorState>{{96, 172, 0, 0}, {96, 172, 0, 0}, {100, 96, 0, 3}}));
}

class MenuCursorTest : public IntroTest {
 public:
  MenuCursorTest() {
    WriteDataFiles();
    LoadIntroGraphics();
  }
  // The block starts with a table of 16-bit offsets into its own segment: the entry of glyph 48 is
  // at byte 96.
  static pc::Far Glyph(int k) {
    const pc::Far block = Data().vga.GlyphBlock;
    return pc::Far{pc::Peek16(block + static_cast<uint16_t>(2 * k)), block.segment};
  }
};

TEST_F(MenuCursorTest, TheCursorPulsesThroughItsFourGlyphs) {
  CreateMenuCursor();
  const uint32_t self = DataFar(&Data().intro.MenuCursor).Dword();
  std::vector<int> glyphs;
  // An image matching none of the four glyphs adds nothing, so the list also comes out short if a
  // call shows something else.
  for (int call = 1; call <= 64; ++call) {
    MenuCursorUpdate(self);
    for (int k = 48; k <= 51; ++k) {
      if (Cursor().image == Glyph(k)) glyphs.push_back(k);
    }
  }
  // 3 calls on glyph 48, six stretches of 10 and one call on 49 make the 64.
  std::vector<int> expected(3, 48);
  for (int k : {49, 50, 51, 50, 49, 48}) expected.insert(expected.end(), 10, k);
  expected.push_back(49);
  EXPECT_EQ(glyphs, expected);
  EXPECT_EQ(pc::Far(Data().vga.SpriteList), DataFar(&Data().intro.MenuCursor));
}

TEST_F(MenuCursorTest, WithoutABlockTheBackgroundIsKeptInTheDataSegment) {
  ExhaustMemory(1);
  CreateMenuCursor();
  EXPECT_EQ(pc::Far(Cursor().background), DataFar(Data().intro.cursorBackground));
  uint8_t* screen = pc::Mem().Span(pc::Far{0, 0xA000}, 64000);
  // Row 96, column 100 is the cursor's top left pixel, so it must be the first byte saved.
  screen[96 * 320 + 100] = 0x42;
  SaveSpriteBackgrounds();
  EXPECT_EQ(Data().intro.cursorBackground[0], 0x42);
  DrawSprites();
  ReleaseMenuCursor();
  EXPECT_EQ(pc::Far(Data().vga.SpriteList), DataFar(&Data().intro.MenuCursor))
      << "kept for the show";
}

TEST_F(MenuCursorTest, SetUpValuesCycleByTheirRules) {
  struct Case {
    const char* name;
    pc::Routine action;
    uint8_t SoundSettings::*field;
    std::vector<uint8_t> values;  // the start value, then after each action
  };
  // Ports step by 10h and fall to 0 past 50h: 48h + 10h = 58h gives 0. An IRQ outside 2, 3, 5 and
  // 7 stays put, and DMA channels swap with the one 2 away.
  const Case cases[] = {
      {"sound", ToggleSound, &SoundSettings::soundOn, {0, 1, 0}},
      {"sound from 2", ToggleSound, &SoundSettings::soundOn, {2, 1, 0}},
      {"port", NextPort, &SoundSettings::portByte, {0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x00}},
      {"odd port", NextPort, &SoundSettings::portByte, {0x08, 0x18, 0x28, 0x38, 0x48, 0x00}},
      {"irq", NextIrq, &SoundSettings::irqLine, {2, 3, 5, 7, 2}},
      {"irq 4", NextIrq, &SoundSettings::irqLine, {4, 4}},
      {"dma", NextDma, &SoundSettings::dmaChannel, {1, 3, 1}},
      {"dma 0", NextDma, &SoundSettings::dmaChannel, {0, 2, 0}},
  };
  CreateMenuCursor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundSettings& copy = Data().intro.SetupCopy;
    copy.*c.field = c.values[0];
    for (size_t i = 1; i < c.values.size(); ++i) {
      c.action(0);
      EXPECT_EQ(copy.*c.field, c.values[i]) << "after " << i;
    }
    EXPECT_EQ(LastItem(), 5);
  }
}

}  // namespace
