// The headless machine while a program waits for retraces and keeps the card fed: a mixer
// step before every status read, the card's IRQ handing over 256-byte blocks. Reports
// virtual seconds run per wall-clock second.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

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
  void OnSound(std::span<const uint8_t> bytes, uint32_t /*rate_hz*/) override {
    played += bytes.size();
  }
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

// The wall time from Machine::RequestStop, made on another thread, to Machine::Run's return
// while the program reads a file through DOS, bytes_per_read at a time, for ever (seeking back
// at its end): how soon a quit or a signal acts in a long DOS service.
void BM_StopDuringFileReads(benchmark::State& bench) {
  const auto bytes_per_read = static_cast<uint16_t>(bench.range(0));
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / "veldrin-stop-benchmark";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "BIG.DAT", std::ios::binary) << std::string(64 * 1024, 'x');
  double reads = 0, running_s = 0;
  for (auto _ : bench) {
    pc::MachineConfig config;
    config.data_dir = dir;
    pc::Machine machine(config);
    std::atomic<uint64_t> done{0};
    std::thread runner([&] {
      machine.Run([&] {
        const char name[] = "BIG.DAT";
        for (size_t i = 0; i < sizeof name; ++i) {
          machine.memory().Write8(pc::Far{static_cast<uint16_t>(i), 0x0600}, name[i]);
        }
        pc::Regs open;
        open.ax = 0x3D00;
        open.ds = 0x0600;
        pc::Int(0x21, open);
        for (;;) {
          pc::Regs read;
          read.ax = 0x3F00;
          read.bx = open.ax;
          read.cx = bytes_per_read;
          read.ds = 0x8000;
          pc::Int(0x21, read);
          if (read.ax == 0) {
            pc::Regs seek;
            seek.ax = 0x4200;
            seek.bx = open.ax;
            pc::Int(0x21, seek);
          }
          done.fetch_add(1, std::memory_order_relaxed);
        }
      });
    });
    // Let the program read for a while, then stop it.
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto asked = std::chrono::steady_clock::now();
    machine.RequestStop(130);
    runner.join();
    const auto stopped = std::chrono::steady_clock::now();
    bench.SetIterationTime(std::chrono::duration<double>(stopped - asked).count());
    reads += static_cast<double>(done.load());
    running_s += std::chrono::duration<double>(asked - started).count();
  }
  bench.counters["reads_per_s"] = benchmark::Counter(reads / running_s);
}
// Each iteration lets the program read for 20 ms first: a fixed count keeps the run short.
BENCHMARK(BM_StopDuringFileReads)
    ->Arg(1)
    ->Arg(0xFFFF)
    ->Iterations(25)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
