// The memory services 48h, 49h and 4Ah over DOS's chain of memory control blocks.
//
// A control block is the paragraph before its block: byte 0 'M' (more follow) or 'Z' (the
// last), word 1 the owner's PSP segment (0 = free), word 3 the size in paragraphs, bytes 8-15
// a name. The next control block follows the block. Allocation is first fit; free neighbours
// are merged, as DOS merges them while it walks the chain.
#include <algorithm>
#include <cstring>

#include "platform/dos.h"
#include "platform/machine.h"

namespace pc {

namespace {

constexpr uint8_t kMore = 'M', kLast = 'Z';
constexpr uint16_t kOwnerOffset = 1, kSizeOffset = 3, kNameOffset = 8, kNameBytes = 8;

Far At(uint16_t mcb, uint16_t offset) {
  return Far{offset, mcb};
}

}  // namespace

void Dos::InitArena() {
  const uint64_t top = uint64_t{machine_.config().memory_kb} * 64;  // 64 paragraphs per KiB
  arena_end_ =
      static_cast<uint16_t>(std::clamp<uint64_t>(top, uint64_t{kArenaStart} + 1, kConventionalEnd));
  WriteFree(kArenaStart, kLast, static_cast<uint16_t>(arena_end_ - kArenaStart - 1));
}

std::optional<std::vector<Dos::Block>> Dos::WalkArena() const {
  const Memory& memory = machine_.memory();
  std::vector<Block> blocks;
  uint32_t mcb = kArenaStart;
  for (;;) {
    if (mcb >= arena_end_) return std::nullopt;
    const uint16_t segment = static_cast<uint16_t>(mcb);
    const Block block{segment, memory.Read8(At(segment, 0)),
                      memory.Read16(At(segment, kOwnerOffset)),
                      memory.Read16(At(segment, kSizeOffset))};
    if (block.type != kMore && block.type != kLast) return std::nullopt;
    blocks.push_back(block);
    const uint32_t next = mcb + 1 + block.size_paragraphs;
    if (block.type == kLast) {
      if (next != arena_end_) return std::nullopt;
      return blocks;
    }
    mcb = next;  // strictly increasing, so the walk ends
  }
}

bool Dos::ArenaIntact() const {
  return WalkArena().has_value();
}

uint16_t Dos::LargestFreeParagraphs() const {
  std::optional<std::vector<Block>> blocks = WalkArena();
  if (!blocks) return 0;
  // Neighbouring free blocks count as one, as they will be once merged.
  uint32_t largest = 0, run = 0;
  bool in_run = false;
  for (const Block& b : *blocks) {
    if (b.owner != 0) {
      in_run = false;
      continue;
    }
    run = in_run ? run + 1 + b.size_paragraphs : b.size_paragraphs;
    in_run = true;
    largest = std::max(largest, run);
  }
  return static_cast<uint16_t>(largest);
}

void Dos::WriteBlock(const Block& block) {
  Memory& memory = machine_.memory();
  memory.Write8(At(block.mcb, 0), block.type);
  memory.Write16(At(block.mcb, kOwnerOffset), block.owner);
  memory.Write16(At(block.mcb, kSizeOffset), block.size_paragraphs);
}

void Dos::MergeFree() {
  std::optional<std::vector<Block>> blocks = WalkArena();
  if (!blocks) return;
  for (size_t i = 0; i < blocks->size(); ++i) {
    Block& b = (*blocks)[i];
    if (b.owner != 0) continue;
    const Block start = b;
    Block merged = b;
    while (i + 1 < blocks->size() && (*blocks)[i + 1].owner == 0) {
      const Block& next = (*blocks)[++i];
      merged.size_paragraphs =
          static_cast<uint16_t>(merged.size_paragraphs + 1 + next.size_paragraphs);
      merged.type = next.type;
    }
    if (merged.size_paragraphs != start.size_paragraphs) WriteBlock(merged);
  }
}

void Dos::NoteProgramMemory() {
  if (!psp_ || !counting_memory_) return;
  std::optional<std::vector<Block>> blocks = WalkArena();
  if (!blocks) return;
  uint32_t held = 0;
  for (const Block& b : *blocks) {
    if (b.owner == psp_) held += b.size_paragraphs;
  }
  high_water_ = std::max(high_water_, held);
}

void Dos::WriteFree(uint16_t mcb, uint8_t type, uint16_t size_paragraphs) {
  WriteBlock(Block{mcb, type, 0, size_paragraphs});
  std::memset(machine_.memory().Span(At(mcb, kNameOffset), kNameBytes), 0, kNameBytes);
}

Dos::MemoryResult Dos::Allocate(uint16_t paragraphs) {
  MergeFree();
  std::optional<std::vector<Block>> blocks = WalkArena();
  if (!blocks) return {dos_error::kArenaTrashed, 0};
  for (Block& b : *blocks) {
    if (b.owner != 0 || b.size_paragraphs < paragraphs) continue;
    if (b.size_paragraphs > paragraphs) {
      WriteFree(static_cast<uint16_t>(b.mcb + 1 + paragraphs), b.type,
                static_cast<uint16_t>(b.size_paragraphs - paragraphs - 1));
      b.type = kMore;
      b.size_paragraphs = paragraphs;
    }
    b.owner = CurrentOwner();
    WriteBlock(b);
    return {0, static_cast<uint16_t>(b.mcb + 1)};
  }
  return {dos_error::kNotEnoughMemory, LargestFreeParagraphs()};
}

Dos::MemoryResult Dos::Free(uint16_t segment) {
  std::optional<std::vector<Block>> blocks = WalkArena();
  if (!blocks) return {dos_error::kArenaTrashed, 0};
  for (Block& b : *blocks) {
    if (b.mcb + 1 != segment) continue;
    if (b.owner != CurrentOwner()) break;  // a free block, or another owner's
    b.owner = 0;
    WriteBlock(b);
    MergeFree();
    return {0, segment};
  }
  return {dos_error::kInvalidBlock, 0};
}

Dos::MemoryResult Dos::Resize(uint16_t segment, uint16_t paragraphs) {
  MergeFree();
  std::optional<std::vector<Block>> blocks = WalkArena();
  if (!blocks) return {dos_error::kArenaTrashed, 0};
  auto it = std::find_if(blocks->begin(), blocks->end(),
                         [&](const Block& b) { return b.mcb + 1 == segment; });
  if (it == blocks->end() || it->owner != CurrentOwner()) return {dos_error::kInvalidBlock, 0};
  Block b = *it;
  // The most this block can have: itself and the free block after it (already merged).
  uint32_t room = b.size_paragraphs;
  const bool free_after = std::next(it) != blocks->end() && std::next(it)->owner == 0;
  if (free_after) {
    room += 1 + std::next(it)->size_paragraphs;
    b.type = std::next(it)->type;
  }
  // A refused growth leaves the block as it was.
  if (paragraphs > room) return {dos_error::kNotEnoughMemory, static_cast<uint16_t>(room)};
  if (room > paragraphs) {
    WriteFree(static_cast<uint16_t>(segment + paragraphs), b.type,
              static_cast<uint16_t>(room - paragraphs - 1));
    b.type = kMore;
  }
  b.size_paragraphs = paragraphs;
  WriteBlock(b);
  MergeFree();
  return {0, segment};
}

void Dos::MemoryService(Regs& regs) {
  if (psp_) counting_memory_ = true;
  MemoryResult result;
  switch (regs.ah()) {
    case 0x48:
      result = Allocate(regs.bx);
      break;
    case 0x49:
      result = Free(regs.es);
      break;
    default:
      result = Resize(regs.es, regs.bx);
      break;
  }
  NoteProgramMemory();
  regs.carry = result.error != 0;
  if (result.error) {
    regs.ax = result.error;
    if (result.error == dos_error::kNotEnoughMemory) regs.bx = result.value;
  } else if (regs.ah() == 0x48) {
    regs.ax = result.value;
  }
}

}  // namespace pc
