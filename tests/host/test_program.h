// A small program for headless runs, standing in for the intro: it draws in mode 13h, plays a
// ramp through the card, prints each new scan code it sees, and ends in text mode.
#pragma once

#include <cstdint>

#include "host/launcher.h"

// What the start-up prints before the program's main routine runs.
inline constexpr const char* kBanner = "KVT Pocket Playfield Library booting...\n\r";

// Bytes of the ramp the program plays, and its value at i.
inline constexpr uint16_t kRampBytes = 4096;
constexpr uint8_t RampByte(uint16_t i) {
  return static_cast<uint8_t>(i * 7);
}

// Retraces the program runs in mode 13h, then in text mode before it ends.
inline constexpr int kGraphicsFrames = 30;
inline constexpr int kTextFrames = 10;

uint16_t TestProgramMain();
// Starts the ramp just after a retrace, halts the card a few hundred microseconds later and
// ends before the next retrace.
uint16_t HaltEarlyMain();

// Waits for a retrace, plays the ramp with the card's time constant set to time_constant,
// halts the card retraces later and ends.
uint16_t TimedRamp(uint8_t time_constant, int retraces);
template <uint8_t kTimeConstant, int kRetraces>
uint16_t TimedRampMain() {
  return TimedRamp(kTimeConstant, kRetraces);
}

// Prints "endless", then draws a pixel at each retrace and plays the ramp every 7 retraces
// until the machine is stopped.
uint16_t EndlessMain();

// A main routine as the launcher runs it: entered through ProgramEntry.
host::Program TestProgram(uint16_t (*mainRoutine)() = TestProgramMain);
