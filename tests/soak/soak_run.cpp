#include "tests/soak/soak_run.h"

#include <algorithm>
#include <cstdio>

#include "intro/main_flow.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "player/sb_output.h"
#include "startup/data_segment.h"
#include "startup/program_entry.h"
#include "tests/support/program_machine.h"

namespace {

constexpr uint64_t kFramesPerArenaCheck = 16;
// A run that has not ended this long after its budget is stopped and counted as a failure.
constexpr uint64_t kFramesToEnd = 30000;
constexpr uint16_t kBlock0Full = 0x100, kBlock1Full = 0x8100;
constexpr char kFarewellEnd[] = "we'll be back...";

// What the checked card handler and the wrapped main routine see; one run at a time.
struct Observed {
  pc::Machine* machine = nullptr;  // the one running
  uint64_t card_irqs = 0;
  uint64_t underruns = 0;
  // The first underrun: when, and how far the mixer had got.
  int64_t underrun_ns = 0;
  uint16_t underrun_write_index = 0;
  uint8_t underrun_block_state = 0;
  bool returned = false;
  uint16_t free_before = 0;
  uint16_t free_after = 0;
  bool arena_intact_after = false;
} observed;

// Stands in front of the player's card handler: the block the handler is about to start
// must be the one the mixer has filled to its end.
uint32_t CheckedCardIrq(uint32_t argument) {
  const PlayerData& p = Data().player;
  ++observed.card_irqs;
  if (p.writeIndex != (p.blockState == 1 ? kBlock0Full : kBlock1Full) &&
      observed.underruns++ == 0) {
    observed.underrun_ns = observed.machine->now_ns();
    observed.underrun_write_index = p.writeIndex;
    observed.underrun_block_state = p.blockState;
  }
  return CardIrqHandler(argument);
}

// The intro's main routine, with the arena taken before it and after it: everything the intro
// allocated is given back before the program ends (its own block stays until then).
uint16_t SoakMain() {
  observed.free_before = observed.machine->dos().LargestFreeParagraphs();
  const uint16_t result = IntroMain();
  observed.free_after = observed.machine->dos().LargestFreeParagraphs();
  observed.arena_intact_after = observed.machine->dos().ArenaIntact();
  observed.returned = true;
  return result;
}

class SoakHost : public pc::MachineHost {
 public:
  SoakHost(pc::Machine& machine, Monkey& monkey, RunReport& report, uint64_t stop_frame)
      : machine_(machine), monkey_(monkey), report_(report), stop_frame_(stop_frame) {}

  void OnRetrace(uint64_t frame) override {
    report_.frames = frame;
    if (frame % kFramesPerArenaCheck == 0) {
      ++report_.arena_checks;
      if (!machine_.dos().ArenaIntact()) {
        report_.failures.push_back("arena chain broken at frame " + std::to_string(frame));
        throw pc::MachineStop{3};
      }
    }
    WrapCardHandler();
    monkey_.OnRetrace(machine_, frame);
    if (frame >= stop_frame_) {
      report_.failures.push_back("the run did not end");
      throw pc::MachineStop{3};
    }
  }
  void OnSound(std::span<const uint8_t> bytes, uint32_t /*rate_hz*/) override {
    report_.sound_bytes += bytes.size();
  }
  void OnConsole(uint8_t byte) override { console_.push_back(static_cast<char>(byte)); }
  const std::string& console() const { return console_; }

 private:
  // Once playback has hooked the card's vector, the checked handler goes in front of it.
  void WrapCardHandler() {
    const PlayerData& p = Data().player;
    if (p.DmaBuffer.IsNull() || p.irqLine > 7) return;
    const auto vector = static_cast<uint8_t>(8 + p.irqLine);
    if (machine_.Vector(vector) == machine_.RoutineFar(CardIrqHandler)) {
      machine_.SetVector(vector, machine_.RoutineFar(CheckedCardIrq));
    }
  }

  pc::Machine& machine_;
  Monkey& monkey_;
  RunReport& report_;
  uint64_t stop_frame_;
  std::string console_;
};

}  // namespace

RunReport SoakRun(const std::filesystem::path& data_dir, const Settings& settings,
                  SoakRandom& random, uint64_t budget_frames) {
  RunReport report;
  observed = {};
  pc::MachineConfig config;
  config.data_dir = data_dir;
  const pc::SoundBlasterConfig& sb = *config.sound_blaster;
  const Settings card{1, static_cast<uint8_t>(sb.base_port - 0x200), sb.irq, sb.dma};
  ProgramMachine program(config);
  pc::Machine& m = program.machine();
  observed.machine = &m;
  Monkey monkey(random, settings, card, budget_frames);
  SoakHost host(m, monkey, report, budget_frames + kFramesToEnd);
  m.SetHost(&host);
  report.status = m.Run([] { ProgramEntry(SoakMain); });
  m.SetHost(nullptr);

  report.card_irqs = observed.card_irqs;
  report.underruns = observed.underruns;
  report.high_water_paragraphs = m.dos().high_water_paragraphs();
  report.tally = monkey.tally;
  report.accepted = monkey.accepted();
  auto& failures = report.failures;
  failures.insert(failures.end(), monkey.failures().begin(), monkey.failures().end());
  if (m.fault()) failures.push_back("machine fault: " + *m.fault());
  if (report.status != 0) failures.push_back("exit status " + std::to_string(report.status));
  if (!observed.returned) {
    failures.push_back("the main routine did not return");
  } else {
    if (!observed.arena_intact_after) failures.push_back("arena chain broken at the end");
    if (observed.free_after != observed.free_before) {
      failures.push_back("memory not given back: " + std::to_string(observed.free_before) +
                         " paragraphs free before, " + std::to_string(observed.free_after) +
                         " after");
    }
  }
  if (host.console().find(kFarewellEnd) == std::string::npos)
    failures.push_back("no farewell text");
  const std::string saved = program.ReadFile("VELDRIN.CFG");
  if (saved.size() < 4 || !std::equal(report.accepted.begin(), report.accepted.end(),
                                      reinterpret_cast<const uint8_t*>(saved.data()))) {
    failures.push_back("VELDRIN.CFG does not hold the last accepted settings");
  }
  if (report.underruns != 0) {
    char first[96];
    std::snprintf(first, sizeof first, "first at %.3f s: writeIndex %04Xh, block state %u",
                  static_cast<double>(observed.underrun_ns) / 1e9, observed.underrun_write_index,
                  observed.underrun_block_state);
    failures.push_back(std::to_string(report.underruns) +
                       " blocks played before they were mixed; " + first);
  }
  return report;
}
