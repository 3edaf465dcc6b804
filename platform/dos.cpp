// int 21h dispatch, the console, vectors, the disk transfer area and the program's life.
#include "platform/dos.h"

#include "platform/bios.h"
#include "platform/machine.h"

namespace pc {

namespace {

// The disk transfer area a program starts with: the second half of its PSP.
constexpr uint16_t kPspDtaOffset = 0x0080;

// The program segment prefix: 256 bytes, the least a program's block can hold.
constexpr uint16_t kPspParagraphs = 16;

// The result byte that print string leaves in AL: the '$' it stopped at.
constexpr uint8_t kPrintStringDone = '$';
// The colour DOS's console passes to the BIOS teletype, shown in graphics modes.
constexpr uint8_t kConsoleColour = 0x07;

void Succeed(Regs& regs) {
  regs.carry = false;
}

}  // namespace

Dos::Dos(Machine& machine)
    : machine_(machine),
      names_(machine.config().data_folder
                 ? HostNames(machine.config().data_dir, *machine.config().data_folder)
                 : HostNames(machine.config().data_dir)) {
  InitArena();
}

Dos::~Dos() = default;

void Dos::Service(Regs& regs) {
  const uint8_t function = regs.ah();
  switch (function) {
    case 0x09:
      PrintString(regs);
      break;
    case 0x1A:
      dta_ = Far{regs.dx, regs.ds};
      Succeed(regs);
      break;
    case 0x25:
      machine_.SetVector(regs.al(), Far{regs.dx, regs.ds});
      Succeed(regs);
      ObserveVector(regs.al());
      break;
    case 0x2F:
      regs.es = dta_.segment;
      regs.bx = dta_.offset;
      Succeed(regs);
      break;
    case 0x35: {
      const Far vector = machine_.Vector(regs.al());
      regs.es = vector.segment;
      regs.bx = vector.offset;
      Succeed(regs);
      break;
    }
    case 0x3B:
    case 0x3C:
    case 0x3D:
    case 0x3E:
    case 0x3F:
    case 0x40:
    case 0x42: {
      const Regs asked = regs;
      FileService(regs);
      ObserveFileService(asked, regs);
      break;
    }
    case 0x48:
    case 0x49:
    case 0x4A: {
      const Regs asked = regs;
      MemoryService(regs);
      ObserveMemoryService(asked, regs);
      break;
    }
    case 0x4C:
      machine_.Terminate(regs.al());
    case 0x4E:
      FindFirst(regs);
      break;
    case 0x4F:
      FindNext(regs);
      break;
    default:
      Fail(regs, dos_error::kInvalidFunction);
      break;
  }
  // A service's own time, and a transfer's bytes at a disk's pace.
  const bool transfer = (function == 0x3F || function == 0x40) && !regs.carry;
  machine_.SpendServiceTime(transfer ? regs.ax : 0);
}

// Every byte up to the '$' goes to the console and, through the BIOS teletype, to the screen.
// A text without '$' stops at the end of its segment, where DOS's offset would wrap around.
void Dos::PrintString(Regs& regs) {
  Far at{regs.dx, regs.ds};
  for (uint32_t offset = regs.dx; offset <= 0xFFFF; ++offset, at = at + 1) {
    const uint8_t byte = machine_.memory().Read8(at);
    if (byte == '$') break;
    machine_.host().OnConsole(byte);
    machine_.bios().Teletype(byte, kConsoleColour);
  }
  regs.set_al(kPrintStringDone);
}

uint16_t Dos::StartProgram() {
  EndProgram();
  const uint16_t largest = LargestFreeParagraphs();
  const MemoryResult block = Allocate(largest);
  if (block.error || largest < kPspParagraphs) {
    throw MachineFault{"not enough conventional memory to load the program"};
  }
  // A program's blocks belong to its PSP, its own block included.
  psp_ = block.value;
  std::optional<std::vector<Block>> blocks = WalkArena();
  for (Block& b : *blocks) {
    if (b.mcb + 1 == psp_) {
      b.owner = psp_;
      WriteBlock(b);
    }
  }
  counting_memory_ = false;
  high_water_ = 0;
  dta_ = Far{kPspDtaOffset, psp_};
  return psp_;
}

void Dos::EndProgram() {
  if (!psp_) return;
  CloseAll();
  if (std::optional<std::vector<Block>> blocks = WalkArena()) {
    for (Block& b : *blocks) {
      if (b.owner == psp_) {
        b.owner = 0;
        WriteBlock(b);
      }
    }
    MergeFree();
  }
  psp_ = 0;
  dta_ = kSystemDta;
}

}  // namespace pc
