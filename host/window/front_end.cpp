#include "host/window/front_end.h"

#include <unistd.h>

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
  w.video_preset = o.video_preset;
  w.capture_dir = o.capture_dir;
  w.stats_file = o.window_stats;
  return w;
}

}  // namespace

int RunFrontEnd(pc::Machine& machine, const program::Description& program,
                pc::MachineHost& recorder, const host::LaunchOptions& options, std::ostream& err) {
  std::optional<VideoHost> video;
  pc::MachineHost* host = &recorder;
  std::string error;
  if (options.video) {
    // A line of progress for a person at a terminal waiting for a headless video.
    const bool progress = options.headless && !options.quiet && isatty(STDERR_FILENO);
    video.emplace(machine, &recorder, progress ? &err : nullptr);
    const std::optional<host::OutputPlace> place = options.PlaceOf(*options.video, error);
    const VideoSettings settings{options.video_preset, options.raw_frames, program.sound_rate_hz};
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
    status = RunWindow(machine, program.entry, ToWindowOptions(options, program), *host, err);
  }
  if (video && !video->Stop(error)) {
    err << "veldrin: --video: " << error << "\n";
    status = host::kCannotRunStatus;
  }
  return status;
}

}  // namespace window
