// Speed of the start-up library's services where callers lean on them: the picture loader and
// the script reader read byte by byte through the scratch area.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/pc.h"
#include "startup/data_segment.h"
#include "startup/directory.h"
#include "startup/file_access.h"
#include "startup/memory_blocks.h"
#include "tests/support/program_machine.h"

namespace {

constexpr int kFileBytes = 64000;

// A machine whose program block is shrunk as ProgramEntry leaves it, with a path in a block.
class Bench {
 public:
  Bench() {
    const pc::ProgramLayout& layout = program_.machine().program();
    pc::Regs regs;
    regs.ax = 0x4A00;
    regs.es = layout.psp;
    regs.bx = static_cast<uint16_t>(layout.stack - layout.psp + layout.sp / 16 + 1);
    pc::Int(0x21, regs);
    text_ = AllocParagraphs(16);
  }
  pc::Far Text(const std::string& text) {
    for (uint16_t i = 0; i < text.size(); ++i) pc::Poke8(text_ + i, static_cast<uint8_t>(text[i]));
    pc::Poke8(text_ + static_cast<uint16_t>(text.size()), 0);
    return text_;
  }
  ProgramMachine& program() { return program_; }

 private:
  ProgramMachine program_;
  pc::Far text_{};
};

void BM_FileReadByte(benchmark::State& state) {
  Bench bench;
  bench.program().WriteFile("PICTURE.DAT", std::string(kFileBytes, 'x'));
  const auto handle = static_cast<uint16_t>(FileOpen(bench.Text("PICTURE.DAT"), 0));
  for (auto _ : state) {
    FileSeek(handle, 0, 0);
    uint32_t sum = 0;
    for (int i = 0; i < kFileBytes; ++i) sum += FileReadByte(handle);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_FileReadByte);

void BM_DirCount300(benchmark::State& state) {
  Bench bench;
  for (int i = 0; i < 300; ++i) bench.program().WriteFile("F" + std::to_string(i) + ".DAT", "");
  const pc::Far pattern = bench.Text("*.*");
  for (auto _ : state) benchmark::DoNotOptimize(DirCount(pattern, 0));
}
BENCHMARK(BM_DirCount300);

void BM_AllocateAndFree(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) {
    const pc::Far a = AllocParagraphs(0x100);
    const pc::Far b = AllocParagraphs(0x1000);
    FreeBlock(a);
    FreeBlock(b);
  }
}
BENCHMARK(BM_AllocateAndFree);

}  // namespace
