// The virtual PC: memory, ports, interrupts, the clock, the devices, DOS and the BIOS.
//
// Program code runs as host functions on this machine, against its processor's view of it
// (cpu.h, pc.h).
// Interrupts are delivered only at safe points: port accesses, DOS and BIOS services and
// Relax(). A handler runs with the interrupt flag clear, so handlers never nest.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/cpu.h"
#include "platform/device.h"
#include "platform/dir_tree.h"
#include "platform/far.h"
#include "platform/memory.h"
#include "platform/observations.h"
#include "platform/regs.h"

namespace pc {

class Pic;
class Dma;
class KeyboardController;
class Vga;
class SoundBlaster;
class Dos;
class Bios;

struct SoundBlasterConfig {
  uint16_t base_port = 0x220;
  uint8_t irq = 5;
  uint8_t dma = 1;
};

struct MachineConfig {
  std::filesystem::path data_dir;  // stands for the current directory of drive C:
  // data_dir opened already (the launcher's, which it locked and checked): when given, drive
  // C: is this folder whatever data_dir's path names by now; data_dir only names it.
  std::shared_ptr<const UniqueFd> data_folder;
  std::optional<SoundBlasterConfig> sound_blaster = SoundBlasterConfig{};
  // Conventional memory: the DOS arena ends at memory_kb * 64 paragraphs.
  uint32_t memory_kb = kConventionalMemoryKb;
  // The program's kinds of data files: a file read far beyond its kind's size is observed.
  std::vector<FileKind> file_kinds;
};

// What the front end sees of the machine. Called on the thread that runs the machine.
class MachineHost {
 public:
  virtual ~MachineHost() = default;
  // At the start of each vertical retrace; frame counts retraces from 1 since the machine
  // started. The host may capture the screen, press keys or stop the machine here.
  virtual void OnRetrace(uint64_t /*frame*/) {}
  // At the end of that retrace, where the monitor starts to scan the picture out: what the
  // program drew in the blank (having waited for its start) is in video memory by now, a
  // whole frame before the next retrace starts.
  virtual void OnRetraceEnd(uint64_t /*frame*/) {}
  // Bytes the card played, in order, as it played them, and the rate it played them at (bytes
  // a second, to the nearest hertz). One call never mixes rates: the card reports what it
  // played before it takes a new time constant.
  virtual void OnSound(std::span<const uint8_t> /*bytes*/, uint32_t /*rate_hz*/) {}
  // Every byte printed through DOS.
  virtual void OnConsole(uint8_t /*byte*/) {}
  // Something the machine saw go wrong, the first time it sees it (see Machine::Observe).
  virtual void OnObservation(const Observation& /*observation*/) {}
};

// How virtual time moves at idle points (status-register polls, Relax) and waits.
class Pacer {
 public:
  virtual ~Pacer() = default;
  // The time to advance to from now_ns. block_full says the program has polled long enough
  // since the card's last hand-over that nothing it does before next_event_ns changes any
  // output, so time may jump there.
  virtual int64_t IdleTarget(int64_t now_ns, int64_t next_event_ns, bool block_full) = 0;
  // Called before the machine advances to until_ns for a BIOS wait.
  virtual void WaitUntil(int64_t /*until_ns*/) {}
  // The time to advance to after a DOS service of a long run without idle points, one that a
  // PC would have spent cost_ns in (Machine::SpendServiceTime): that cost on the virtual
  // clock.
  virtual int64_t ServiceTarget(int64_t now_ns, int64_t cost_ns) { return now_ns + cost_ns; }
};

// The headless clock: a fixed quantum per idle point, or straight to the next event.
class VirtualPacer : public Pacer {
 public:
  static constexpr int64_t kQuantumNs = 1000;
  int64_t IdleTarget(int64_t now_ns, int64_t next_event_ns, bool block_full) override;
  // Where a jump from now_ns goes once the block is full: the first quantum step at or after
  // the next event. A real-time pacer jumps to the same time, so that the program's polls after
  // the event fall where a headless run of the same keys has them.
  static int64_t JumpTarget(int64_t now_ns, int64_t next_event_ns);
};

// Thrown to end the program (int 20h, DOS 4Ch); caught by Machine::Run.
struct ProgramExit {
  uint8_t status;
};
// Thrown to stop the machine from outside the program (--max-frames, a closed window).
struct MachineStop {
  int status;
};
// Thrown when the program does what would crash a real PC (a jump to an address holding no
// routine), or when the machine cannot hold the program; Machine::Run turns it into an error
// result.
struct MachineFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The machine provides the processor's side (Cpu: memory, ports, interrupts, far calls) as its
// base; everything else here is for the platform, the hosts and the tests.
class Machine : public Cpu {
 public:
  // Polls since the card's last hand-over after which the program's block must be full:
  // every status read follows one mixer call, and a block holds 256 bytes.
  static constexpr uint32_t kPollsUntilBlockFull = 320;
  // Idle points after an event before time may jump: the program has seen the change and
  // polls on, waiting for the next one.
  static constexpr uint32_t kPollsUntilWaiting = 2;

  // What a DOS service cost a PC: its own work, and the bytes it moved at a disk's pace.
  static constexpr int64_t kServiceNs = 50'000;
  static constexpr int64_t kDiskBytesPerSecond = 1'000'000;
  // PC time of services without an idle point between after which each service moves virtual
  // time on by its cost: a minute in which a PC would have shown nothing. The intro's own
  // loads take well under a second, a picture of a few hundred kilobytes read byte by byte a
  // few seconds; a file of a gigabyte read so would take a PC days.
  static constexpr int64_t kLongServiceRunNs = 60'000'000'000;

  explicit Machine(MachineConfig config);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineConfig& config() const { return config_; }
  Pic& pic() { return *pic_; }
  Dma& dma() { return *dma_; }
  KeyboardController& keyboard() { return *keyboard_; }
  Vga& vga() { return *vga_; }
  SoundBlaster* sound_blaster() { return sound_blaster_.get(); }  // null without a card
  Dos& dos() { return *dos_; }
  Bios& bios() { return *bios_; }

  void SetHost(MachineHost* host) { host_ = host ? host : &no_host_; }
  MachineHost& host() { return *host_; }
  void SetPacer(Pacer* pacer) { pacer_ = pacer ? pacer : &virtual_pacer_; }

  // Builds the program's memory block as DOS would (PSP, code, data initialised from
  // data_image, stack) and gives the program all free memory, as DOS does at start.
  const ProgramLayout& LoadProgram(std::span<const uint8_t> data_image);

  // Runs entry on this machine (made current on this thread) until the program ends. Returns the
  // exit status: the program's own, or MachineStop's. A MachineFault is reported in fault().
  int Run(const std::function<void()>& entry);
  const std::optional<std::string>& fault() const { return fault_; }
  bool terminated() const { return terminated_; }

  // Switches the machine off with status: the thread running it throws MachineStop at its next
  // safe point, including between the chunks of a long DOS transfer. Safe from any thread and
  // from a signal handler (one lock-free atomic); the first request's status stands. A pacer
  // that sleeps is not woken by it: its own stop does that.
  void RequestStop(int status) {
    int none = kNoStop;
    stop_status_.compare_exchange_strong(none, status, std::memory_order_relaxed);
  }
  // Throws MachineStop when a stop was requested.
  void CheckStop() const {
    if (const int status = stop_status_.load(std::memory_order_relaxed); status != kNoStop)
        [[unlikely]] {
      throw MachineStop{status};
    }
  }

  // Routines at fixed far addresses (the platform's own handlers), and the routine at one.
  void RegisterAt(Far address, Routine routine);
  Routine RoutineAt(Far address) const;

  // Interrupt vector table.
  Far Vector(uint8_t n) const { return memory_.ReadFar(Far{static_cast<uint16_t>(n * 4), 0}); }
  void SetVector(uint8_t n, Far handler) {
    memory_.WriteFar(Far{static_cast<uint16_t>(n * 4), 0}, handler);
  }

  // What the devices and DOS saw go wrong. Observe keeps o the first time and tells the host.
  const Observations& observations() const { return observations_; }
  void Observe(Observation o) {
    if (observations_.Report(std::move(o))) host_->OnObservation(observations_.all().back());
  }

  // Devices map their ports here and report changes of their next event.
  void MapPorts(uint16_t first, uint16_t count, Device* device);
  void AddTimed(Device* device);
  // Safe from any thread (the window host pushes keys from its own).
  void Reschedule() { reschedules_.fetch_add(1, std::memory_order_release); }

  // Time.
  int64_t now_ns() const { return now_ns_; }
  void Idle();                       // one poll's worth of time
  void AdvanceTo(int64_t until_ns);  // run every device up to until_ns
  void Wait(int64_t delay_ns);       // the BIOS wait
  int64_t NextEventNs() {            // the earliest device event
    RefreshEvents();
    return next_event_ns_;
  }
  int64_t NextWakeNs() {  // the earliest event seen outside its device
    RefreshEvents();
    return next_wake_ns_;
  }
  void DeliverInterrupts();  // a safe point
  // Called at the end of each DOS service that moved bytes (0 for the others): counts what it
  // cost a PC since the last idle point and, once that passes kLongServiceRunNs, advances time
  // by the service's cost, so a program lost in a long load still sees retraces and the card,
  // and a host still sees its frames.
  void SpendServiceTime(uint32_t bytes);
  // Hands the bytes the card played so far to the host (at each retrace start).
  void FlushSound();
  // Idle points since the last hand-over: a delivered hardware interrupt, or the card starting
  // a transfer, which a program may do without one (its first block). Counted up to
  // kPollsUntilBlockFull.
  uint32_t polls_since_handover() const { return polls_since_handover_; }
  void NoteHandover() { polls_since_handover_ = 0; }

 private:
  friend class Cpu;

  // The BIOS's int 9 handler: reads the key and stores a make code in the BIOS's buffer.
  static uint32_t DefaultKeyboardHandler(uint32_t);

  // Recomputes the cached event times when a device rescheduled since they were taken.
  void RefreshEvents() {
    if (reschedules_.load(std::memory_order_acquire) != events_generation_) RecomputeEvents();
  }
  void RecomputeEvents();

  static constexpr int kNoStop = INT_MIN;
  static_assert(std::atomic<int>::is_always_lock_free, "RequestStop must be signal-safe");

  MachineConfig config_;
  MachineHost no_host_;
  MachineHost* host_ = &no_host_;
  VirtualPacer virtual_pacer_;
  Pacer* pacer_ = &virtual_pacer_;

  std::vector<Device*> ports_;  // 65,536 entries, null where nothing answers
  std::vector<Device*> timed_;
  int64_t now_ns_ = 0;
  // Bumped by Reschedule(); the cached times below hold for generation events_generation_.
  std::atomic<uint64_t> reschedules_{1};
  uint64_t events_generation_ = 0;
  int64_t next_event_ns_ = kNever;
  int64_t next_wake_ns_ = kNever;
  uint32_t polls_since_handover_ = 0;
  uint32_t polls_since_wake_ = 0;  // idle points since an event seen outside its device
  int64_t service_run_ns_ = 0;     // PC time of the DOS services since the last idle point
  std::atomic<int> stop_status_{kNoStop};
  bool terminated_ = false;
  std::optional<std::string> fault_;
  Observations observations_;

  uint16_t next_routine_offset_ = 0;
  std::unordered_map<uint32_t, Routine> routines_;  // by linear address
  std::unordered_map<Routine, Far> routine_addresses_;

  std::unique_ptr<Pic> pic_;
  std::unique_ptr<Dma> dma_;
  std::unique_ptr<KeyboardController> keyboard_;
  std::unique_ptr<Vga> vga_;
  std::unique_ptr<SoundBlaster> sound_blaster_;
  std::unique_ptr<Dos> dos_;
  std::unique_ptr<Bios> bios_;
};

// Makes a machine current on this thread for code run outside Machine::Run (tests), and the
// one before it current again at the end.
class ScopedMachine {
 public:
  explicit ScopedMachine(Machine& machine);
  ~ScopedMachine();
  ScopedMachine(const ScopedMachine&) = delete;
  ScopedMachine& operator=(const ScopedMachine&) = delete;

 private:
  Cpu* previous_;
};

}  // namespace pc
