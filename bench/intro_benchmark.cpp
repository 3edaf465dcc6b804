// A whole headless run of the intro on the built data files, from the banner to the farewell,
// with a fixed key script: start at frame 200, a key at frame 3000.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>

#include "intro/main_flow.h"
#include "platform/keyboard_controller.h"
#include "platform/machine.h"
#include "platform/scan_codes.h"
#include "startup/program_entry.h"
#include "tests/support/program_machine.h"

namespace {

// The build's data directory lies beside the bench directory that holds this program.
std::filesystem::path BuiltDataDir() {
  // The link resolves to the running program's absolute path, so the result does not depend on the
  // working directory: build/bench/intro gives build/data.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "data";
}

class KeyScript : public pc::MachineHost {
 public:
  explicit KeyScript(pc::Machine& machine) : machine_(machine) {}
  void OnRetrace(uint64_t frame) override {
    frames = frame;
    // The test is for equality, so a code is pushed just in the call that carries its exact frame
    // number. Each release follows its press by three frames.
    for (const auto& [at, code] : kKeys) {
      if (at == frame) machine_.keyboard().Push(code);
    }
  }
  // Holds the last frame number seen. BM_WholeRun reads it after Run returns, as the length of
  // that run.
  uint64_t frames = 0;

 private:
  static constexpr std::pair<uint64_t, uint8_t> kKeys[] = {
      {200, pc::key::kEnter.make},
      {203, pc::BreakCode(pc::key::kEnter.make)},
      {3000, pc::key::kSpace.make},
      {3003, pc::BreakCode(pc::key::kSpace.make)}};
  pc::Machine& machine_;
};

void BM_WholeRun(benchmark::State& state) {
  const std::filesystem::path data = BuiltDataDir();
  if (!std::filesystem::exists(data / "VELDRIN.CFG")) {
    state.SkipWithError("no built data files: build the data target");
    return;
  }
  uint64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto program = std::make_unique<ProgramMachine>();
    // Every iteration gets its own copy, so whatever the program writes in its data directory
    // leaves the built files and the next iteration alone.
    for (const auto& file : std::filesystem::directory_iterator(data)) {
      std::filesystem::copy_file(file.path(), program->data_dir() / file.path().filename());
    }
    KeyScript host(program->machine());
    program->machine().SetHost(&host);
    state.ResumeTiming();
    const int status = program->machine().Run([] { ProgramEntry(IntroMain); });
    benchmark::DoNotOptimize(status);
    frames += host.frames;
    state.PauseTiming();
    if (status != 0) state.SkipWithError("the run did not end with status 0");
    // The host was declared after the program and would be destroyed first, so it is detached
    // before the machine goes. The explicit reset also keeps the teardown inside the paused
    // stretch.
    program->machine().SetHost(nullptr);
    program.reset();
    state.ResumeTiming();
  }
  state.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["frames_per_run"] =
      static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
