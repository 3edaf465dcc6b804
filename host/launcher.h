// The launcher: options in, a machine built and run, the exit status out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/exit_statuses.h"
#include "host/options.h"
#include "host/recorded_run.h"
#include "platform/machine.h"
#include "program/description.h"

namespace host {

// What the launcher runs, and how.
struct Program {
  program::Description description;
  // Runs the machine with the launcher's host (headless or in a window); null: machine.Run.
  FrontEnd front_end;
  std::string help_footer;  // after the options in --help
  // Where the built data files are; nothing: beside the executable, else where the build wrote
  // them (see FindBuiltDataDir).
  std::optional<std::filesystem::path> built_data_dir;
};

// The directory that stands for DOS's current directory: given (--data), else current when it
// holds the program's settings file (in any case of letters, as DOS matches names), else the
// user's own.
std::filesystem::path ChooseDataDir(const std::optional<std::filesystem::path>& given,
                                    const std::filesystem::path& current,
                                    const std::filesystem::path& user,
                                    const std::string& settings_file);

// What --help says beside the option rows for program: its settings file, then its own help
// footer and the launcher's (the data folder, named user_dir or else $XDG_DATA_HOME/veldrin;
// the outputs; the exit statuses).
HelpFacts Help(const Program& program, const std::optional<std::filesystem::path>& user_dir);

// Runs program as args (without the program name) ask; the console goes to out as UTF-8,
// errors to err, one line each. Returns the exit status.
int Launch(const std::vector<std::string>& args, const Program& program, std::ostream& out,
           std::ostream& err);

}  // namespace host
