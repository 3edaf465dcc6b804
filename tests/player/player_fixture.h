// A fresh machine with the program's block shrunk as the start-up does, a note table, and
// helpers to write modules into the data directory, load them and step the mixer.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/far.h"
#include "platform/pc.h"
#include "player/player_data.h"
#include "tests/support/program_machine.h"
#include "tools/s3m/s3m_writer.h"

// What the card played and what DOS printed.
class CaptureHost : public pc::MachineHost {
 public:
  void OnSound(std::span<const uint8_t> bytes, uint32_t /*rate_hz*/) override {
    sound.insert(sound.end(), bytes.begin(), bytes.end());
  }
  void OnConsole(uint8_t byte) override { console.push_back(static_cast<char>(byte)); }
  std::vector<uint8_t> sound;
  std::string console;
};

// The test note table: entry n steps n / 16 bytes per output byte (whole part n >> 4, fraction
// (n & 15) * 16), so every entry differs and small notes move slowly through their sample.
uint16_t TestStep(int note);

class PlayerTest : public ::testing::Test {
 protected:
  explicit PlayerTest(pc::MachineConfig config = {});

  pc::Machine& machine() { return program_.machine(); }
  PlayerData& player();
  // Writes NOTTABLE.SB (the test table unless given) and runs InitPlayer; the test fails
  // unless it returns 0.
  void Init();
  void WriteNoteTable(std::span<const uint8_t> bytes);
  // Writes the module as name and loads it.
  int16_t Load(const s3m::Module& module, const std::string& name = "song.s3m");
  int16_t LoadBytes(const std::vector<uint8_t>& bytes, const std::string& name = "song.s3m");
  // A zero-terminated string in a DOS block of its own.
  pc::Far Text(const std::string& text);

  // Mixer bench without the card: a 64 KiB output buffer, the start state of playback, and
  // block 0 handed over again each time it is full.
  void StartMixing();
  uint8_t Step();  // one MixStep; the byte it wrote (the test fails when none was written)
  std::vector<uint8_t> Steps(size_t count);

  // Bytes of SampleMemory / PatternMemory from linear offset at.
  std::vector<uint8_t> SampleBytes(uint32_t at, size_t count);
  std::array<uint8_t, 5> Cell(int pattern, int row, int channel);
  InstrumentRecord Record(int k);  // record k, 0-based

  ProgramMachine program_;
  pc::Far text_{};        // Text's block, reused
  pc::Far mix_buffer_{};  // StartMixing's output buffer, reused
};

// One-instrument, one-pattern modules for the mixer tests.
s3m::Module SimpleModule(int channels, int patterns = 1);
s3m::Instrument Sample(std::vector<uint8_t> data, uint8_t volume = 64);
// The sample bytes b, b + 1, ... (mod 256): a ramp whose value tells the position played.
std::vector<uint8_t> Ramp(size_t length, uint8_t first = 0);
