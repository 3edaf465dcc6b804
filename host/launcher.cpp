#include "host/launcher.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <memory>
#include <system_error>

#include "host/data_folder.h"
#include "host/file_sinks.h"
#include "host/folder_lock.h"
#include "host/options.h"
#include "host/output_checks.h"
#include "host/png_writer.h"
#include "host/recorded_run.h"
#include "host/stop_signals.h"
#include "platform/machine.h"

namespace host {

namespace {

bool HoldsFile(const std::filesystem::path& dir, std::string wanted) {
  std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (name == wanted) return true;
  }
  return false;
}

// A folder named by the program is the only one considered: if it is not a directory the result is
// empty, with no search elsewhere. Otherwise the search starts from the running executable, which
// Linux gives as the link /proc/self/exe.
std::optional<std::filesystem::path> BuiltDataDir(const Program& program) {
  if (program.built_data_dir) {
    std::error_code ec;
    if (std::filesystem::is_directory(*program.built_data_dir, ec)) return program.built_data_dir;
    return std::nullopt;
  }
  std::error_code ec;
  return FindBuiltDataDir(std::filesystem::read_symlink("/proc/self/exe", ec), VELDRIN_DATA_DIR);
}

// Screenshots as the PNG files their options name, at their places.
class PngFrames : public FrameSink {
 public:
  explicit PngFrames(const LaunchOptions& options) : options_(options) {}
  bool Keep(const Screenshot& shot, const pc::Frame& picture, std::string& error) override {
    const std::optional<OutputPlace> place = options_.PlaceOf(shot.file, error);
    return place && WritePng(*place, picture, error);
  }

 private:
  const LaunchOptions& options_;
};

// The program's own exit statuses as --help lists them: "0; 36 after the card's fatal failure".
std::string ProgramStatuses(const program::Description& program) {
  std::string text = "0";
  for (const program::ExitStatus& s : program.exit_statuses) {
    text += "; " + std::to_string(s.status) + " " + s.meaning;
  }
  return text;
}

}  // namespace

HelpFacts Help(const Program& program, const std::optional<std::filesystem::path>& user_dir) {
  std::string footer = program.help_footer;
  if (!footer.empty()) footer += "\n";
  footer += "Without --data (and without a " + program.description.settings_file +
            " in the current directory) DOS's current directory is your data folder, ";
  footer += user_dir ? user_dir->string() : std::string("$XDG_DATA_HOME/veldrin");
  footer +=
      ": made from the built data files at the first run and kept since; --reset-data puts "
      "them back.\n"
      "Outputs (--console, --wav, --screenshot, --video, --window-stats, --record-keys) may not "
      "name a file in "
      "the data folder. Ctrl+C and SIGTERM stop the run and keep what it made.\n"
      "Two outputs may not name one file, nor --capture-dir lie in the data folder (status 2); "
      "an output that comes to lead into the data folder during the run is left unwritten "
      "(status 1).\n"
      "Exit status: the program's own (" +
      ProgramStatuses(program.description) + "), " + std::to_string(kStoppedStatus) +
      " after --max-frames, " + std::to_string(kBadOptionStatus) + " for a bad option, " +
      std::to_string(kCannotRunStatus) +
      " when the machine cannot start or an output cannot be written, " +
      std::to_string(StopSignals::kInterruptStatus) + " after Ctrl+C (SIGINT), " +
      std::to_string(StopSignals::kTerminateStatus) + " after SIGTERM.";
  return {program.description.settings_file, footer};
}

std::filesystem::path ChooseDataDir(const std::optional<std::filesystem::path>& given,
                                    const std::filesystem::path& current,
                                    const std::filesystem::path& user,
                                    const std::string& settings_file) {
  if (given) return *given;
  return !settings_file.empty() && HoldsFile(current, settings_file) ? current : user;
}

int Launch(const std::vector<std::string>& args, const Program& program, std::ostream& out,
           std::ostream& err) {
  const std::optional<std::filesystem::path> user_dir = UserDataDirFromEnvironment();
  LaunchOptions options;
  if (std::optional<int> status = ParseOptions(args, options, out, err, Help(program, user_dir)))
    return *status;

  std::error_code ec;
  const std::filesystem::path data_dir =
      options.reset_data && user_dir
          ? *user_dir
          : ChooseDataDir(options.data_dir, std::filesystem::current_path(ec),
                          user_dir.value_or(std::filesystem::path()),
                          program.description.settings_file);
  if (data_dir.empty()) {
    err << "veldrin: no data folder: neither XDG_DATA_HOME nor HOME names an absolute folder "
           "(give one with --data)\n";
    return kCannotRunStatus;
  }
  // A user folder still to be made is made first, empty; then the folder is opened, once, and
  // locked (one run per data folder) before anything in it is touched. Everything after, the
  // filling of a user folder, the outputs' checks and the machine's drive, goes through that
  // descriptor, so the folder's path swapped for another folder meanwhile changes nothing.
  const bool user_folder = data_dir == user_dir;
  const std::optional<std::filesystem::path> built =
      user_folder ? BuiltDataDir(program) : std::nullopt;
  bool made = false;
  if (user_folder && !MakeUserDataDir(data_dir, built, made, err)) return kCannotRunStatus;
  if (!std::filesystem::is_directory(data_dir, ec)) {
    err << "veldrin: no data directory at " << data_dir.string()
        << (options.data_dir ? "" : " (give one with --data)") << "\n";
    return kCannotRunStatus;
  }
  FolderLock lock;
  if (!lock.Take(data_dir, err)) return kCannotRunStatus;
  RemoveLeftovers(*lock.folder());
  if (user_folder) {
    FillUserDataDir(*lock.folder(), data_dir, built, options.reset_data, made, err);
  }
  options.data_folder = lock.folder();

  if (std::optional<int> status = CheckOutputs(options, lock.folder(), err)) return *status;

  // Ctrl+C and SIGTERM switch the machine off; the outputs are finished as after any stop, and
  // the signal gives the run its status.
  const Watch watch_signals = [](pc::Machine& machine) -> std::function<int()> {
    auto signals =
        std::make_shared<StopSignals>([&machine](int status) { machine.RequestStop(status); });
    return [signals] { return signals->status(); };
  };
  PngFrames frames(options);
  WavSink sound(options);
  ConsoleSink console(out, options);
  LineSink lines(err);
  return RunRecorded(data_dir, program.description, program.front_end, options,
                     RunSinks{frames, sound, console, lines}, err, watch_signals);
}

}  // namespace host
