#include "host/window/front_end.h"

#include <optional>

#include "host/exit_statuses.h"
#include "host/window/video_recorder.h"
#include "host/window/window_host.h"

namespace window {

namespace {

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
  w.capture_dir = o.capture_dir;
  return w;
}

}  // namespace

int RunFrontEnd(pc::Machine& machine, const program::Description& program,
                pc::MachineHost& recorder, const host::LaunchOptions& options, std::ostream& err) {
  std::optional<VideoHost> video;
  pc::MachineHost* host = &recorder;
  std::string error;
  if (options.video) {
    video.emplace(machine, &recorder);
    const std::optional<host::OutputPlace> place = options.PlaceOf(*options.video, error);
    if (!place || !video->Start(*place, program.sound_rate_hz, error)) {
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
    WindowOptions window = ToWindowOptions(options, program);
    // The stats file's folder, held since the outputs were checked.
    if (options.window_stats) window.stats_file = options.PlaceOf(*options.window_stats, error);
    if (options.window_stats && !window.stats_file) {
      err << "veldrin: cannot write " << options.window_stats->string() << ": " << error << "\n";
      status = host::kCannotRunStatus;
    } else {
      status = RunWindow(machine, program.entry, window, *host, err);
    }
  }
  if (video && !video->Stop(error)) {
    err << "veldrin: --video: " << error << "\n";
    status = host::kCannotRunStatus;
  }
  return status;
}

}  // namespace window
