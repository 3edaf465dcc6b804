// A seeded monkey at the keyboard: random keys at random times that walk the menus, cycle and
// accept sound settings, enter the show and leave it, and end each run by the farewell. It
// keeps its own model of what the menus do with each key, so that it knows which settings it
// last accepted and can compare the intro's live settings with them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

// A small deterministic generator (splitmix64): the same seed gives the same keys anywhere.
class SoakRandom {
 public:
  explicit SoakRandom(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
  bool Chance(uint32_t percent) { return Below(100) < percent; }

 private:
  uint64_t state_;
};

// soundOn, portByte, irqLine, dmaChannel: the bytes of VELDRIN.CFG, in file order.
using Settings = std::array<uint8_t, 4>;

struct MonkeyTally {
  uint64_t keys = 0;
  uint64_t screens_entered = 0;  // set-up and credits screens opened
  uint64_t value_changes = 0;
  uint64_t accepts = 0;
  uint64_t accepts_with_sound = 0;
  uint64_t shows = 0;
};

class Monkey {
 public:
  // settings: what the intro starts with (the configuration file); card: the machine's card as
  // settings with sound on. Its base port is the one the monkey accepts with sound on, since an
  // absent card ends the program with the DSP's fatal text; its line and channel are the ones it
  // mostly aims for, so that the card plays, though any other may be accepted.
  Monkey(SoakRandom& random, Settings settings, Settings card, uint64_t budget_frames);

  // At each retrace, with the intro's data segment current: maybe press or release a key.
  void OnRetrace(pc::Machine& machine, uint64_t frame);

  const Settings& accepted() const { return accepted_; }
  const std::vector<std::string>& failures() const { return failures_; }

 private:
  enum class Screen { kOther, kMain, kSetup, kCredits, kShow };
  Screen CurrentScreen() const;
  // True when the cursor's handler ran since the last retrace and accepts a key, so a key
  // pressed now is the one it sees next.
  bool Ready();
  void Press(pc::Machine& machine, uint64_t frame, uint8_t scan, uint64_t hold_frames);
  uint8_t MainKey(uint16_t item);
  uint8_t SetupKey(uint16_t item);
  void NewGoal();
  bool Acceptable(const Settings& copy) const;

  SoakRandom& random_;
  Settings accepted_;
  Settings card_;
  uint64_t budget_frames_;
  bool end_by_show_;
  Settings goal_{};
  bool goal_set_ = false;
  // The key held down: released at release_frame, repeated (typematic) every two frames before.
  uint8_t held_ = 0;
  uint64_t release_frame_ = 0;
  bool repeating_ = false;
  uint64_t next_frame_ = 0;
  uint64_t frame_ = 0;
  uint64_t show_end_frame_ = 0;
  // An accept the handler is about to take: checked against the live settings once it has.
  bool check_accept_ = false;
  uint8_t last_animation_[2] = {0xFF, 0xFF};
  std::vector<std::string> failures_;

 public:
  MonkeyTally tally;
};
