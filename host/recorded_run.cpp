#include "host/recorded_run.h"

#include <exception>
#include <optional>
#include <string>

#include "host/explanations.h"

namespace host {

pc::MachineConfig MachineFor(const program::Description& program,
                             const std::filesystem::path& data_dir,
                             const std::optional<pc::SoundBlasterConfig>& card,
                             uint32_t memory_kb) {
  pc::MachineConfig config;
  config.data_dir = data_dir;
  config.sound_blaster = card;
  config.memory_kb = memory_kb;
  config.file_kinds = program.file_kinds;
  return config;
}

int RunRecorded(const std::filesystem::path& data_dir, const program::Description& program,
                const FrontEnd& front_end, const LaunchOptions& options, const RunSinks& sinks,
                std::ostream& err, const Watch& watch) {
  std::optional<pc::Machine> machine;
  try {
    pc::MachineConfig config =
        MachineFor(program, data_dir, options.sound_blaster, options.memory_kb);
    config.data_folder = options.data_folder;
    machine.emplace(std::move(config));
    machine->LoadProgram(program.data_image);
  } catch (const std::exception& e) {
    sinks.diagnostics.Report(CannotStart{e.what()});
    return kCannotRunStatus;
  }

  Recorder recorder(*machine, options, sinks);
  if (!recorder.Start(program.sound_rate_hz)) return kCannotRunStatus;
  machine->SetHost(&recorder);
  const std::function<int()> watched = watch ? watch(*machine) : nullptr;
  // The front end runs the machine: in a window, or headless on the virtual clock; without one,
  // every run is headless.
  int status = front_end ? front_end(*machine, program, recorder, options, err)
                         : machine->Run(program.entry);
  // The card's bytes reach the host at each retrace; those played since the last one as well.
  machine->FlushSound();
  if (machine->fault()) sinks.diagnostics.Report(MachineCrashed{*machine->fault()});
  if (!options.quiet) {
    for (const Explanation& explanation :
         Explain(machine->observations().all(), machine->config(), program.setup_card))
      sinks.diagnostics.Report(explanation);
  }
  // The watch's status replaces the run's whatever the machine was doing. An output that could
  // not be written fails the run whatever ended it; a screenshot the run ended before fails only
  // a run that would otherwise have succeeded.
  const Recorder::Outcome outcome = recorder.Finish();
  if (watched && watched() != 0) status = watched();
  if (!outcome.written || (!outcome.complete && status == 0)) status = kCannotRunStatus;
  return status;
}

}  // namespace host
