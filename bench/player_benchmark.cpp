// MixStep's throughput with 4 and 8 channels playing, and the cost of a call whose block is
// full. Modules are built in machine memory directly (the cells and records the loader would
// leave), so the benchmark needs no file and no writer.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/pc.h"
#include "player/mixer.h"
#include "player/player_data.h"
#include "player/player_dos.h"
#include "startup/data_segment.h"
#include "tests/support/program_machine.h"

namespace {

// A song of `channels` channels, every one playing a looped 20,000-byte sample at a different
// note, with volumes and an arpeggio so that every branch of the channel pass runs.
void BuildSong(ProgramMachine& program, int channels) {
  program.ShrinkProgramBlock();
  PlayerData& p = Data().player;
  p.PatternMemory = PlayerAlloc(0x1000);
  p.SampleMemory = PlayerAlloc(0x4000);
  p.DmaBuffer = PlayerAlloc(0x1000);
  for (int n = 0; n < kNoteCount; ++n) p.NoteTable[n] = static_cast<uint16_t>(0x4000 + n * 0x0300);
  p.channelCount = static_cast<uint8_t>(channels);
  p.instrumentCount = 1;
  p.patternCount = 1;
  p.orderCount = 2;
  p.speed = 6;
  p.tempo = 125;
  auto& record = pc::Ref<InstrumentRecord>(p.SampleMemory);
  record = {20000, 1000, 20000, 64, 1, 1, p.SampleMemory.segment, 16, 0};
  uint8_t* samples = pc::Mem().Span(p.SampleMemory, 0x40000);
  for (int i = 0; i < 20000; ++i) samples[16 + i] = static_cast<uint8_t>(i * 7);
  uint8_t* cells = pc::Mem().Span(p.PatternMemory, 0x10000);
  std::memset(cells, 0, 0x10000);
  for (int row = 0; row < 64; row += 4) {
    for (int c = 0; c < channels; ++c) {
      uint8_t* cell = cells + (row * channels + c) * 5;
      cell[0] = static_cast<uint8_t>(24 + 5 * c + row / 4);
      cell[1] = 1;
      cell[2] = static_cast<uint8_t>(40 + c);
      cell[3] = c == 0 ? 10 : 0;  // J on channel 0
      cell[4] = 0x37;
    }
  }
  ResetSequencer();
  UpdateTickLength();
}

void MixBytes(benchmark::State& state) {
  ProgramMachine program;
  BuildSong(program, static_cast<int>(state.range(0)));
  PlayerData& p = Data().player;
  for (auto _ : state) {
    for (int i = 0; i < 256; ++i) {
      p.writeIndex = static_cast<uint16_t>(i);
      p.blockReady = 1;
      MixStep();
    }
  }
  benchmark::DoNotOptimize(pc::Peek8(p.DmaBuffer));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 256);
}
BENCHMARK(MixBytes)->Arg(4)->Arg(8);

void MixStepOnFullBlock(benchmark::State& state) {
  ProgramMachine program;
  BuildSong(program, 8);
  PlayerData& p = Data().player;
  p.writeIndex = 0x100;
  for (auto _ : state) MixStep();
  benchmark::DoNotOptimize(p.blockReady);
}
BENCHMARK(MixStepOnFullBlock);

}  // namespace
