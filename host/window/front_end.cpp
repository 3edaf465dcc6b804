#include "host/window/front_end.h"

#include <unistd.h>

#include <optional>

#include "host/exit_statuses.h"
#include "host/option_values.h"
#include "host/video_recorder.h"
#include "host/window/window_host.h"

namespace window {

namespace {

// What a key recording says first: what it is, and how it replays (the machine and the data
// folder of the session; the folder's files as they were when the session started).
std::string RecordingHeader(const pc::Machine& machine, const host::LaunchOptions& o) {
  std::string data = machine.config().data_dir.string();
  if (data.find_first_of("\n\r") != std::string::npos) data = "DIR";
  return "# The keys of a session in VeldriN's window, each at the start of the retrace at which "
         "it\n# reached the machine. It replays from the data folder's files as they were when "
         "the\n# session started (its settings file too):\n#   veldrin --headless --data " +
         data + " --sb " + host::FormatSoundBlaster(o.sound_blaster) + " --mem " +
         std::to_string(o.memory_kb) + " --keys @FILE\n";
}

WindowOptions ToWindowOptions(const host::LaunchOptions& o, const program::Description& program) {
  WindowOptions w;
  w.title = program.title;
  w.sound_rate_hz = program.sound_rate_hz;
  w.setup_card = program.setup_card;
  w.screen.full_screen = o.full_screen;
  w.raw_frames = o.raw_frames;
  if (o.window_size) w.screen.window_size = Size{o.window_size->first, o.window_size->second};
  w.screen.scaling = ScalingMode{!o.no_aspect, o.integer_scaling};
  w.audio_buffer_ms = o.audio_buffer_ms;
  w.mute = o.mute;
  w.quiet = o.quiet;
  w.video_preset = o.video_preset;
  w.capture_dir = o.capture_dir;
  return w;
}

}  // namespace

int RunFrontEnd(pc::Machine& machine, const program::Description& program,
                pc::MachineHost& recorder, const host::LaunchOptions& options, std::ostream& err) {
  std::optional<host::VideoHost> video;
  pc::MachineHost* host = &recorder;
  std::string error;
  std::optional<WindowOptions> window;
  if (!options.headless) {
    window = ToWindowOptions(options, program);
    if (options.record_keys) {
      window->record_keys = options.PlaceOf(*options.record_keys, error);
      if (!window->record_keys) {
        err << "veldrin: --record-keys: " << error << "\n";
        return host::kCannotRunStatus;
      }
      window->record_keys_header = RecordingHeader(machine, options);
    }
    // The stats file's folder, held since the outputs were checked.
    if (options.window_stats) {
      window->stats_file = options.PlaceOf(*options.window_stats, error);
      if (!window->stats_file) {
        err << "veldrin: cannot write " << options.window_stats->string() << ": " << error << "\n";
        return host::kCannotRunStatus;
      }
    }
  }
  if (options.video) {
    // A line of progress for a person at a terminal waiting for a headless video.
    const bool progress = options.headless && !options.quiet && isatty(STDERR_FILENO);
    video.emplace(machine, &recorder, progress ? &err : nullptr);
    const std::optional<host::OutputPlace> place = options.PlaceOf(*options.video, error);
    const host::VideoSettings settings{options.video_preset, options.raw_frames,
                                       program.sound_rate_hz};
    if (!place || !video->Start(*place, settings, error)) {
      err << "veldrin: --video: " << error << "\n";
      return host::kCannotRunStatus;
    }
    host = &*video;
  }
  int status = 0;
  if (options.headless) {
    machine.SetHost(host);
    status = machine.Run(program.entry);
    machine.SetHost(&recorder);
  } else {
    status = RunWindow(machine, program.entry, *window, *host, err);
  }
  if (video && !video->Stop(error)) {
    err << "veldrin: --video: " << error << "\n";
    status = host::kCannotRunStatus;
  }
  return status;
}

}  // namespace window
