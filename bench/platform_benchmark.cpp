// The headless machine while a program waits for retraces and keeps the card fed: a mixer
// step before every status read, the card's IRQ handing over 256-byte blocks. Reports
// virtual seconds run per wall-clock second.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/machine.h"
#include "platform/pc.h"
#include "tests/platform/polling_player.h"

namespace {

// Stops the machine after a given number of retraces.
class StopAfter : public pc::MachineHost {
 public:
  explicit StopAfter(uint64_t frames) : frames_(frames) {}
  void OnRetrace(uint64_t frame) override {
    if (frame == frames_) throw pc::MachineStop{0};
  }
  void OnSound(std::span<const uint8_t> bytes) override { played += bytes.size(); }
  uint64_t played = 0;

 private:
  uint64_t frames_;
};

void BM_RetraceWaitWithPlayer(benchmark::State& bench) {
  const auto frames = static_cast<uint64_t>(bench.range(0));
  double virtual_seconds = 0;
  uint64_t played = 0;
  for (auto _ : bench) {
    pc::MachineConfig config;
    config.data_dir = std::filesystem::temp_directory_path();
    pc::Machine machine(config);
    pc::ScopedMachine scope(machine);
    StopAfter host(frames);
    machine.SetHost(&host);
    polling_player::Start(machine);
    try {
      polling_player::Run();
    } catch (const pc::MachineStop&) {
    }
    virtual_seconds += static_cast<double>(machine.now_ns()) * 1e-9;
    played += host.played;
  }
  bench.counters["virtual_s_per_wall_s"] =
      benchmark::Counter(virtual_seconds, benchmark::Counter::kIsRate);
  bench.counters["bytes_played"] =
      benchmark::Counter(static_cast<double>(played), benchmark::Counter::kAvgIterations);
}
// 700 retraces: ten seconds of virtual time.
BENCHMARK(BM_RetraceWaitWithPlayer)->Arg(700)->Unit(benchmark::kMillisecond);

}  // namespace
