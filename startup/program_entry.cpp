#include "startup/program_entry.h"

#include "platform/pc.h"
#include "startup/data_segment.h"

namespace {

constexpr uint8_t kDosService = 0x21;
constexpr uint8_t kPrintString = 0x09;
constexpr uint8_t kResizeBlock = 0x4A;
constexpr uint8_t kTerminateWithStatus = 0x4C;

}  // namespace

void ProgramEntry(uint16_t (*mainRoutine)()) {
  const pc::ProgramLayout& program = pc::Layout();

  // The far return address PSP:0000 goes on the program's stack, where a far return finds it.
  const pc::Far returnSlot{static_cast<uint16_t>(program.sp - 4), program.stack};
  pc::Mem().WriteFar(returnSlot, pc::Far{0, program.psp});

  // Keep everything up to the top of the stack, plus one paragraph; hand the rest to DOS. A
  // failing shrink shows later, when allocations fail and say so.
  pc::Regs shrink;
  shrink.set_ah(kResizeBlock);
  shrink.es = program.psp;
  shrink.bx = static_cast<uint16_t>(program.stack - program.psp + program.sp / 16 + 1);
  pc::Int(kDosService, shrink);

  PrintDosText(DataFar(Data().startup.banner));

  // The main routine's result is not handed to DOS: the terminate instruction ends with 0.
  mainRoutine();
  pc::CallFar(pc::Mem().ReadFar(returnSlot), 0);
  // The int 20h at PSP:0000 does not come back; should the PSP have been overwritten with a
  // routine that does, end the program the way int 20h would have.
  pc::Terminate(0);
}

void PrintDosText(pc::Far text) {
  pc::Regs regs;
  regs.set_ah(kPrintString);
  regs.ds = text.segment;
  regs.dx = text.offset;
  pc::Int(kDosService, regs);
}

uint32_t CallFarHandler(pc::Far routine, uint32_t argument) {
  return pc::CallFar(routine, argument);
}

uint32_t IdleHook(uint32_t) {
  return 0;
}

void ExitWithStatus(uint8_t status) {
  pc::Regs regs;
  regs.ax = static_cast<uint16_t>(kTerminateWithStatus << 8 | status);
  pc::Int(kDosService, regs);
  pc::Terminate(status);  // DOS does not come back from 4Ch
}
