#include "host/launcher.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <system_error>

#include "host/options.h"
#include "host/png_writer.h"
#include "host/recorder.h"
#include "platform/machine.h"

namespace host {

namespace {

bool HoldsConfigFile(const std::filesystem::path& dir) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (name == "VELDRIN.CFG") return true;
  }
  return false;
}

}  // namespace

std::filesystem::path ChooseDataDir(const std::optional<std::filesystem::path>& given,
                                    const std::filesystem::path& current,
                                    const std::filesystem::path& built) {
  if (given) return *given;
  return HoldsConfigFile(current) ? current : built;
}

int Launch(const std::vector<std::string>& args, const Program& program, std::ostream& out,
           std::ostream& err) {
  LaunchOptions options;
  if (std::optional<int> status = ParseOptions(args, options, out, err, program.help_footer))
    return *status;

  std::error_code ec;
  const std::filesystem::path data_dir =
      ChooseDataDir(options.data_dir, std::filesystem::current_path(ec), VELDRIN_DATA_DIR);
  if (!std::filesystem::is_directory(data_dir, ec)) {
    err << "veldrin: no data directory at " << data_dir.string()
        << (options.data_dir ? "" : " (give one with --data)") << "\n";
    return kCannotRunStatus;
  }

  pc::MachineConfig config;
  config.data_dir = data_dir;
  config.sound_blaster = options.sound_blaster;
  config.memory_kb = options.memory_kb;
  std::optional<pc::Machine> machine;
  try {
    machine.emplace(config);
    machine->LoadProgram(program.data_image);
  } catch (const std::exception& e) {
    err << "veldrin: the machine cannot start: " << e.what() << "\n";
    return kCannotRunStatus;
  }

  Recorder recorder(*machine, options, out,
                    [](const Screenshot& shot, const pc::Frame& picture, std::string& error) {
                      return WritePng(shot.file, picture, error);
                    });
  machine->SetHost(&recorder);
  // The front end runs the machine: in a window, or headless on the virtual clock; without one,
  // every run is headless.
  int status = program.front_end
                   ? program.front_end(*machine, program.entry, recorder, options, err)
                   : machine->Run(program.entry);
  // The card's bytes reach the host at each retrace; those played since the last one as well.
  machine->FlushSound();
  if (machine->fault())
    err << "veldrin: the program crashed the machine: " << *machine->fault() << "\n";
  if (!recorder.Finish(err) && status == 0) status = kCannotRunStatus;
  return status;
}

}  // namespace host
