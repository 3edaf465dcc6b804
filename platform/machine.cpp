#include "platform/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/bios.h"
#include "platform/dma.h"
#include "platform/dos.h"
#include "platform/keyboard_controller.h"
#include "platform/pc.h"
#include "platform/pic.h"
#include "platform/sound_blaster.h"
#include "platform/upper_memory.h"
#include "platform/vga.h"

namespace pc {

namespace {

constexpr uint16_t kBiosSegment = 0xF000;
constexpr uint16_t kCodeParagraphs = 256;  // room for 256 routines, 16 bytes apart
constexpr uint16_t kStackParagraphs = 16;

// The platform's own handlers, at F000h: what the BIOS would have installed (with
// Machine::DefaultKeyboardHandler). They run as routines on the current processor.
uint32_t DefaultIrqHandler(uint32_t) {
  Out8(0x20, 0x20);
  return 0;
}

uint32_t ReturnAtOnce(uint32_t) {
  return 0;
}

}  // namespace

void NoCurrentMachine() {
  std::fputs("program code ran without a current machine\n", stderr);
  std::abort();
}

ScopedMachine::ScopedMachine(Machine& machine) : previous_(Cpu::current_) {
  Cpu::current_ = &machine;
}
ScopedMachine::~ScopedMachine() {
  Cpu::current_ = previous_;
}

Machine& Cpu::machine() {
  return static_cast<Machine&>(*this);
}

uint32_t Machine::DefaultKeyboardHandler(uint32_t) {
  const uint8_t code = In8(0x60);
  if (code < 0x80) Cpu::Current().machine().bios().StoreKey(code);
  Out8(0x20, 0x20);
  return 0;
}

int64_t VirtualPacer::IdleTarget(int64_t now_ns, int64_t next_event_ns, bool block_full) {
  return block_full ? JumpTarget(now_ns, next_event_ns) : now_ns + kQuantumNs;
}

int64_t VirtualPacer::JumpTarget(int64_t now_ns, int64_t next_event_ns) {
  if (next_event_ns != kNever && next_event_ns > now_ns + kQuantumNs) {
    // Straight to the first quantum step at or after the event: the very time that polling
    // on would reach, so every later idle point falls where it would have fallen anyway.
    const int64_t steps = (next_event_ns - now_ns + kQuantumNs - 1) / kQuantumNs;
    return now_ns + steps * kQuantumNs;
  }
  return now_ns + kQuantumNs;
}

Machine::Machine(MachineConfig config) : config_(std::move(config)), ports_(0x10000, nullptr) {
  FillUpperMemory(memory_);
  pic_ = std::make_unique<Pic>(*this);
  dma_ = std::make_unique<Dma>(*this);
  keyboard_ = std::make_unique<KeyboardController>(*this);
  // The card runs before the VGA at a shared time, so that a retrace reports every byte
  // played up to it.
  if (config_.sound_blaster) {
    sound_blaster_ = std::make_unique<SoundBlaster>(*this, *config_.sound_blaster);
  }
  vga_ = std::make_unique<Vga>(*this);
  dos_ = std::make_unique<Dos>(*this);
  bios_ = std::make_unique<Bios>(*this);

  // Vectors: every one returns at once, hardware lines 0-7 (vectors 8-15) acknowledge at the
  // PIC, and vector 9 reads the key as the BIOS did.
  const Far iret{0x0000, kBiosSegment};
  RegisterAt(iret, ReturnAtOnce);
  for (int n = 0; n < 256; ++n) SetVector(static_cast<uint8_t>(n), iret);
  const Far irq{0x0010, kBiosSegment};
  RegisterAt(irq, DefaultIrqHandler);
  for (int n = 8; n < 16; ++n) SetVector(static_cast<uint8_t>(n), irq);
  const Far keyboard{0x0020, kBiosSegment};
  RegisterAt(keyboard, DefaultKeyboardHandler);
  SetVector(9, keyboard);
}

Machine::~Machine() = default;

const ProgramLayout& Machine::LoadProgram(std::span<const uint8_t> data_image) {
  const uint16_t psp = dos_->StartProgram();
  const uint32_t data_paragraphs = (data_image.size() + 15) / 16;
  // The block DOS gave the program must hold the PSP, the code, the data and the stack.
  const uint32_t needed = 0x10 + kCodeParagraphs + data_paragraphs + kStackParagraphs;
  const uint16_t mcb = static_cast<uint16_t>(psp - 1);
  if (memory_.Read16(Far{3, mcb}) < needed) {
    throw MachineFault("not enough conventional memory to load the program");
  }
  program_.psp = psp;
  program_.code = static_cast<uint16_t>(psp + 0x10);
  program_.data = static_cast<uint16_t>(program_.code + kCodeParagraphs);
  program_.stack = static_cast<uint16_t>(program_.data + data_paragraphs);
  program_.sp = kStackParagraphs * 16;
  uint8_t* psp_bytes = memory_.Span(Far{0, psp}, 256);
  std::memset(psp_bytes, 0, 256);
  psp_bytes[0] = 0xCD;  // int 20h: the program ends by returning here
  psp_bytes[1] = 0x20;
  std::memset(memory_.Span(Far{0, program_.code}, kCodeParagraphs * 16), 0xCC,
              kCodeParagraphs * 16);
  std::memcpy(memory_.Span(Far{0, program_.data}, static_cast<uint32_t>(data_image.size())),
              data_image.data(), data_image.size());
  next_routine_offset_ = 0;
  return program_;
}

int Machine::Run(const std::function<void()>& entry) {
  ScopedMachine scope(*this);
  int status = 0;
  try {
    entry();
    Terminate(0);
  } catch (const ProgramExit& exit) {
    status = exit.status;
  } catch (const MachineStop& stop) {
    status = stop.status;
  } catch (const MachineFault& fault) {
    fault_ = fault.what();
    status = 1;
  }
  interrupt_flag_ = true;
  return status;
}

void Cpu::Terminate(uint8_t status) {
  Machine& m = machine();
  if (!m.terminated_) {
    m.terminated_ = true;
    m.dos_->EndProgram();
  }
  throw ProgramExit{status};
}

uint8_t Cpu::In(uint16_t port) {
  Machine& m = machine();
  Device* device = m.ports_[port];
  const uint8_t value = device ? device->ReadPort(port) : 0xFF;
  m.DeliverInterrupts();
  return value;
}

void Cpu::Out(uint16_t port, uint8_t value) {
  Machine& m = machine();
  if (Device* device = m.ports_[port]) {
    device->WritePort(port, value);
  } else if (const uint16_t base = SoundBlaster::BaseOfResetPort(port)) {
    m.Observe(ResetWithoutCard{base});  // a program looking for a card where there is none
  }
  m.DeliverInterrupts();
}

void Cpu::Interrupt(uint8_t vector, Regs& regs) {
  Machine& m = machine();
  m.DeliverInterrupts();
  switch (vector) {
    case 0x10:
      m.bios_->Video(regs);
      break;
    case 0x15:
      m.bios_->System(regs);
      break;
    case 0x16:
      m.bios_->Keyboard(regs);
      break;
    case 0x20:
      Terminate(0);
    case 0x21:
      m.dos_->Service(regs);
      break;
    default:
      break;  // vectors nobody serves return at once
  }
  m.DeliverInterrupts();
}

void Cpu::Relax() {
  Machine& m = machine();
  m.Idle();
  m.DeliverInterrupts();
}

void Cpu::SetInterruptFlag(bool enabled) {
  interrupt_flag_ = enabled;
  if (enabled) machine().DeliverInterrupts();
}

Far Cpu::RoutineFar(Routine routine) {
  Machine& m = machine();
  if (auto it = m.routine_addresses_.find(routine); it != m.routine_addresses_.end()) {
    return it->second;
  }
  if (program_.code == 0 || m.next_routine_offset_ >= kCodeParagraphs * 16) {
    throw MachineFault{"no room for another routine in the program's code segment"};
  }
  const Far address{m.next_routine_offset_, program_.code};
  m.next_routine_offset_ = static_cast<uint16_t>(m.next_routine_offset_ + 16);
  m.RegisterAt(address, routine);
  return address;
}

void Machine::RegisterAt(Far address, Routine routine) {
  routines_[address.Linear()] = routine;
  routine_addresses_.emplace(routine, address);
}

Routine Machine::RoutineAt(Far address) const {
  auto it = routines_.find(address.Linear());
  return it == routines_.end() ? nullptr : it->second;
}

uint32_t Cpu::CallFar(Far address, uint32_t argument) {
  if (Routine routine = machine().RoutineAt(address)) return routine(argument);
  if (memory_.Read8(address) == 0xCD && memory_.Read8(address + 1) == 0x20) Terminate(0);
  char text[80];
  std::snprintf(text, sizeof text, "call to %04X:%04X, where no routine is", address.segment,
                address.offset);
  throw MachineFault{text};
}

void Machine::MapPorts(uint16_t first, uint16_t count, Device* device) {
  for (uint32_t p = first; p < uint32_t{first} + count && p < ports_.size(); ++p) {
    ports_[p] = device;
  }
}

void Machine::AddTimed(Device* device) {
  timed_.push_back(device);
  Reschedule();
}

void Machine::RecomputeEvents() {
  events_generation_ = reschedules_.load(std::memory_order_acquire);
  next_event_ns_ = next_wake_ns_ = kNever;
  for (Device* d : timed_) {
    next_event_ns_ = std::min(next_event_ns_, d->NextEventNs());
    next_wake_ns_ = std::min(next_wake_ns_, d->NextWakeNs());
  }
}

void Machine::Idle() {
  CheckStop();
  service_run_ns_ = 0;
  if (polls_since_handover_ < kPollsUntilBlockFull) ++polls_since_handover_;
  if (polls_since_wake_ < kPollsUntilWaiting) ++polls_since_wake_;
  // A jump skips polls that would all have read the same state. That changes nothing only
  // once the program is looping on that state: it has read what the last event left and
  // come back to poll again. Its first poll after an event may still leave a loop that
  // waited for that very change (the end of one wait, then the start of the next).
  const bool may_jump =
      polls_since_handover_ >= kPollsUntilBlockFull && polls_since_wake_ >= kPollsUntilWaiting;
  const int64_t target_ns = pacer_->IdleTarget(now_ns_, NextWakeNs(), may_jump);
  // The common case: no device has anything to do before the new time.
  if (target_ns < NextEventNs()) {
    now_ns_ = std::max(now_ns_, target_ns);
    return;
  }
  AdvanceTo(target_ns);
}

void Machine::Wait(int64_t delay_ns) {
  CheckStop();
  service_run_ns_ = 0;
  const int64_t until = now_ns_ + std::max<int64_t>(delay_ns, 0);
  pacer_->WaitUntil(until);
  AdvanceTo(until);
}

void Machine::AdvanceTo(int64_t until_ns) {
  // A target of now still runs the events already due: a key pushed from the window thread
  // is due at once, and a real-time clock behind the machine gives no time to run it in.
  if (until_ns < now_ns_) return;
  // Devices run from wake to wake, so that each sees the others' changes at their time (a
  // transfer ending raises its IRQ before a later retrace calls on the host). Between wakes a
  // device may run many events of its own in one call: the program does not run meanwhile.
  while (NextEventNs() <= until_ns) {
    CheckStop();  // a long wait runs many events
    const int64_t wake_ns = next_wake_ns_;
    const int64_t step_ns = std::max(now_ns_, std::min(until_ns, wake_ns));
    now_ns_ = step_ns;
    if (step_ns >= wake_ns) polls_since_wake_ = 0;
    for (Device* d : timed_) {
      if (d->NextEventNs() <= step_ns) d->AdvanceTo(step_ns);
    }
    events_generation_ = 0;  // no generation is 0: the next look recomputes
  }
  now_ns_ = until_ns;
}

void Machine::SpendServiceTime(uint32_t bytes) {
  const int64_t cost_ns = kServiceNs + int64_t{bytes} * 1'000'000'000 / kDiskBytesPerSecond;
  service_run_ns_ += cost_ns;
  if (service_run_ns_ <= kLongServiceRunNs) return;
  const int64_t target_ns = pacer_->ServiceTarget(now_ns_, cost_ns);
  if (target_ns > now_ns_) AdvanceTo(target_ns);
}

void Machine::DeliverInterrupts() {
  CheckStop();
  while (interrupt_flag_) {
    const int irq = pic_->Pending();
    if (irq < 0) return;
    pic_->Acknowledge(static_cast<uint8_t>(irq));
    polls_since_handover_ = 0;
    interrupt_flag_ = false;
    try {
      CallFar(Vector(static_cast<uint8_t>(8 + irq)), 0);
    } catch (...) {
      interrupt_flag_ = true;
      throw;
    }
    interrupt_flag_ = true;
  }
}

void Machine::FlushSound() {
  if (sound_blaster_) sound_blaster_->FlushSound();
}

}  // namespace pc
