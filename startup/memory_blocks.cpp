#include "startup/memory_blocks.h"

#include "platform/pc.h"
#include "startup/data_segment.h"
#include "startup/program_entry.h"

namespace {

constexpr uint8_t kDosService = 0x21;
constexpr uint8_t kAllocate = 0x48;
constexpr uint8_t kFree = 0x49;
constexpr uint8_t kResize = 0x4A;
constexpr uint16_t kMoreThanThereIs = 0xFFFF;

// DOS's allocate service: carry clear with the segment in AX, or set with the largest free
// size in BX.
pc::Regs Allocate(uint16_t count) {
  pc::Regs regs;
  regs.set_ah(kAllocate);
  regs.bx = count;
  pc::Int(kDosService, regs);
  return regs;
}

void Free(uint16_t segment) {
  pc::Regs regs;
  regs.set_ah(kFree);
  regs.es = segment;
  pc::Int(kDosService, regs);
}

}  // namespace

pc::Far AllocParagraphs(uint16_t count) {
  const pc::Regs regs = Allocate(count);
  if (!regs.carry) return pc::Far{0, regs.ax};
  PrintDosText(DataFar(Data().startup.lowMemoryWarning));
  return pc::Far{};
}

void FreeBlock(pc::Far block) {
  if (block.segment == 0) return;
  Free(block.segment);
}

pc::Far ResizeBlock(pc::Far block, uint16_t count) {
  pc::Regs resize;
  resize.set_ah(kResize);
  resize.es = block.segment;
  resize.bx = count;
  pc::Int(kDosService, resize);
  if (!resize.carry) return pc::Far{0, block.segment};

  // DOS refuses to resize or free segment 0, so a null block always comes here.
  Free(block.segment);
  const pc::Regs fresh = Allocate(count);
  // The old block is gone either way; null says that no block holds the paragraphs now.
  return fresh.carry ? pc::Far{} : pc::Far{0, fresh.ax};
}

uint32_t LargestFreeBlock() {
  // Conventional memory never holds 65,535 free paragraphs: DOS refuses and says how many it has.
  return uint32_t{Allocate(kMoreThanThereIs).bx} * 16;
}

uint16_t FarOffset(pc::Far pointer) {
  return pointer.offset;
}
uint16_t FarSegment(pc::Far pointer) {
  return pointer.segment;
}
uint32_t PeekFar32(pc::Far at) {
  return pc::Peek32(at);
}
uint16_t PeekFar16(pc::Far at) {
  return pc::Peek16(at);
}

void PokeFar32(pc::Far at, uint16_t low, uint16_t high) {
  pc::Poke16(at, low);
  pc::Poke16(at + 2, high);
}

void PokeFar16(pc::Far at, uint16_t value) {
  pc::Poke16(at, value);
}
