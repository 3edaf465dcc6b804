/*
 * Plays the user, one OnRetrace call per frame. It works out the current screen from the intro's
 * data, looks after the key being held, and otherwise picks the next key once the cursor's handler
 * has run and the random pause is over. On the set-up screen it steers towards a random goal and
 * notes what it accepts; the next time it is ready for a key, it compares that with the live
 * settings. Every choice draws from the shared SoakRandom, so adding or reordering draws changes
 * all later keys of a seed.
 */
#include "tests/soak/monkey.h"

#include <limits>

#include "platform/keyboard_controller.h"
#include "platform/scan_codes.h"
#include "startup/data_segment.h"

namespace {

using pc::kGreyPrefix;
constexpr uint8_t kEsc = pc::key::kEsc.make, kEnter = pc::key::kEnter.make, kUp = pc::key::kUp.make,
                  kDown = pc::key::kDown.make, kSpace = pc::key::kSpace.make;
constexpr uint8_t kRelease = pc::kBreakBit;
// Keys that no screen acts on: letters, Tab, Shift, F1.
constexpr uint8_t kNoiseKeys[] = {pc::key::kA.make,   pc::key::kB.make,         pc::key::kQ.make,
                                  pc::key::kTab.make, pc::key::kLeftShift.make, pc::key::kF1.make};
constexpr uint8_t kPortBytes[] = {0x00, 0x10, 0x20, 0x30, 0x40, 0x50};
constexpr uint8_t kIrqLines[] = {2, 3, 5, 7};
constexpr uint8_t kDmaChannels[] = {1, 3};
// Set-up items.
constexpr uint16_t kAcceptItem = 4, kMainMenuItem = 5;
constexpr uint16_t kExitItem = 3;
constexpr uint64_t kTapFrames = 3;
// A frame number that is not reached, so the show's end key is not pressed twice.
constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

template <class T, size_t N>
T Pick(SoakRandom& random, const T (&values)[N]) {
  return values[random.Below(N)];
}

// Same byte order as Copy(), NewGoal() and the accepted settings, so that they can be compared
// directly.
Settings Live() {
  const DataSegment& d = Data();
  return {d.intro.soundOn, d.player.portByte, d.player.irqLine, d.player.dmaChannel};
}

Settings Copy() {
  const SoundSettings& s = Data().intro.SetupCopy;
  return {s.soundOn, s.portByte, s.irqLine, s.dmaChannel};
}

}  // namespace

uint64_t SoakRandom::Next() {
  // The state steps by an odd constant modulo 2^64, so it takes on every value before repeating;
  // the overflow is intended.
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

Monkey::Monkey(SoakRandom& random, Settings settings, Settings card, uint64_t budget_frames)
    : random_(random),
      accepted_(settings),
      card_(card),
      budget_frames_(budget_frames),
      end_by_show_(random.Chance(50)) {}

// A running script wins over whatever the cursor holds. The menus are told apart by the index of
// their last item: 3, 5 or 0.
Monkey::Screen Monkey::CurrentScreen() const {
  const IntroData& intro = Data().intro;
  if (!intro.scriptReader.IsNull()) return Screen::kShow;
  if (intro.MenuCursor.handler.IsNull() || intro.MenuCursor.flags & FlagDone) return Screen::kOther;
  switch (intro.CursorTable[kFirstItemEntry].lastItem) {
    case 3:
      return Screen::kMain;
    case 5:
      return Screen::kSetup;
    case 0:
      return Screen::kCredits;
    default:
      return Screen::kOther;
  }
}

// Takes a change in the cursor's animation as the sign that its handler ran. Each call replaces
// the remembered values, so it has to be called once per retrace, even when no key can be pressed.
bool Monkey::Ready() {
  const Sprite& cursor = Data().intro.MenuCursor;
  const bool ran = cursor.frame != last_animation_[0] || cursor.frameTime != last_animation_[1];
  last_animation_[0] = cursor.frame;
  last_animation_[1] = cursor.frameTime;
  return ran && cursor.user3 == 0;
}

void Monkey::Press(pc::Machine& machine, uint64_t frame, uint8_t scan, uint64_t hold_frames) {
  const bool grey = (scan == kUp || scan == kDown) && random_.Chance(20);
  if (grey) machine.keyboard().Push(kGreyPrefix);
  machine.keyboard().Push(scan);
  held_ = scan;
  release_frame_ = frame + hold_frames;
  repeating_ = hold_frames > kTapFrames;
  ++tally.keys;
}

// With sound off anything goes; with sound on only the port has to be the card's.
bool Monkey::Acceptable(const Settings& copy) const {
  return copy[0] != 1 || copy[1] == card_[1];
}

void Monkey::NewGoal() {
  goal_[0] = static_cast<uint8_t>(random_.Below(2));
  const bool card = goal_[0] == 1 && random_.Chance(70);
  // The port is drawn apart from line and channel, which come from the card together or are both
  // picked from the lists.
  goal_[1] = goal_[0] == 1 && random_.Chance(90) ? card_[1] : Pick(random_, kPortBytes);
  goal_[2] = card ? card_[2] : Pick(random_, kIrqLines);
  goal_[3] = card ? card_[3] : Pick(random_, kDmaChannels);
  goal_set_ = true;
}

uint8_t Monkey::MainKey(uint16_t item) {
  // Past the budget the monkey heads for the end: up to item 0 to start the show, or out by Esc or
  // the exit item, as drawn once in the constructor.
  if (frame_ >= budget_frames_) {
    if (end_by_show_) return item > 0 ? kUp : kEnter;
    if (random_.Chance(50)) return kEsc;
    return item < kExitItem ? kDown : kEnter;
  }
  const uint32_t r = random_.Below(100);
  if (r < 35) return kUp;
  if (r < 70) return kDown;
  if (item == 1 || item == 2) return kEnter;  // set-up or credits; start and exit wait
  // Steps away from start and exit, from item 0 down to 1 and from item 3 up to 2.
  return item == 0 ? kDown : kUp;
}

uint8_t Monkey::SetupKey(uint16_t item) {
  const Settings copy = Copy();
  if (frame_ >= budget_frames_ || random_.Chance(3)) {
    if (random_.Chance(50)) return kEsc;
    return item < kMainMenuItem ? kDown : kEnter;
  }
  uint8_t key;
  if (random_.Chance(25)) {
    key = random_.Chance(40) ? kEnter : random_.Chance(50) ? kUp : kDown;
  } else {
    if (!goal_set_) NewGoal();
    // Aims at the first value that differs from the goal. If only the line differs, target is 2:
    // the monkey walks to item 2 and presses Enter until the value fits. With no difference left
    // it goes on to accept.
    uint16_t target = kAcceptItem;
    for (uint16_t i = 0; i < 4; ++i) {
      if (copy[i] != goal_[i]) {
        target = i;
        break;
      }
    }
    key = item < target ? kDown : item > target ? kUp : kEnter;
  }
  // Covers Enter from the random branch too, so accepted_ also follows an accept that wasn't aimed
  // for.
  if (key == kEnter && item == kAcceptItem) {
    if (!Acceptable(copy)) return kUp;
    accepted_ = copy;
    check_accept_ = true;
    goal_set_ = false;
    ++tally.accepts;
    if (copy[0] == 1) ++tally.accepts_with_sound;
  } else if (key == kEnter && item < kAcceptItem) {
    ++tally.value_changes;
  }
  return key;
}

void Monkey::OnRetrace(pc::Machine& machine, uint64_t frame) {
  frame_ = frame;
  const Screen screen = CurrentScreen();
  // Comes before the early returns so that the remembered animation stays current.
  const bool ready = Ready();
  if (held_ != 0) {
    if (frame >= release_frame_) {
      machine.keyboard().Push(static_cast<uint8_t>(held_ | kRelease));
      held_ = 0;
      // A pause of 1 to 20 frames, and one time in ten of up to 200.
      next_frame_ = frame + 1 + random_.Below(random_.Chance(10) ? 200 : 20);
    } else if (repeating_ && frame % 2 == 0) {
      machine.keyboard().Push(held_);  // typematic repeat: another make code
    }
    return;
  }
  if (screen == Screen::kShow) {
    if (show_end_frame_ == 0) {
      // The show runs for 200 to 3,199 frames before Space is pressed.
      show_end_frame_ = frame + 200 + random_.Below(3000);
      ++tally.shows;
    }
    if (frame >= show_end_frame_) {
      show_end_frame_ = kNever;
      Press(machine, frame, kSpace, kTapFrames);
    }
    return;
  }
  if (frame < next_frame_ || !ready) return;
  // The handler has run since the Enter, so the accepted settings should be in force by now.
  if (check_accept_) {
    check_accept_ = false;
    if (Live() != accepted_)
      failures_.push_back("accept settings did not put the settings in force");
  }
  // A tenth of the keys are held for 4 to 43 frames, long enough to repeat.
  const uint64_t hold = random_.Chance(10) ? 4 + random_.Below(40) : kTapFrames;
  if (random_.Chance(8)) {
    Press(machine, frame, Pick(random_, kNoiseKeys), hold);
    return;
  }
  const uint16_t item = Data().intro.MenuCursor.user2;
  switch (screen) {
    case Screen::kMain: {
      const uint8_t key = MainKey(item);
      if (key == kEnter && (item == 1 || item == 2)) ++tally.screens_entered;
      Press(machine, frame, key, hold);
      break;
    }
    case Screen::kSetup:
      Press(machine, frame, SetupKey(item), hold);
      break;
    case Screen::kCredits:
      Press(machine, frame,
            random_.Chance(40) ? (random_.Chance(50) ? kUp : kDown)
                               : (random_.Chance(50) ? kEsc : kEnter),
            hold);
      break;
    default:
      // No key goes to an unknown screen; next_frame_ stays as it is, so the next retrace tries
      // again.
      break;
  }
}
