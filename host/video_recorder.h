// A video with sound of what the machine showed and played, made by Debian's ffmpeg as it
// goes (video_format.h: the presets and their settings).
//
// One ffmpeg takes the picture on its standard input and the sound track on a second pipe and
// writes a file that plays however far it got (Matroska, or MP4 in fragments) under a temporary
// name beside the video, renamed into place (host/output_place.h) when the recording stops:
// stopping takes only the encoder's last frames, however long the run. The sound track is the
// card's bytes on the machine's timeline (sound_timeline.h), so it keeps time with the picture.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/launch_options.h"
#include "host/output_place.h"
#include "host/presenter.h"
#include "host/sound_timeline.h"
#include "host/stop_signals.h"
#include "host/video_format.h"
#include "platform/machine.h"
#include "platform/sound_blaster.h"
#include "platform/vga.h"

namespace host {

// The ffmpeg on the PATH, or an empty path when there is none.
std::filesystem::path FindFfmpeg();

struct VideoSettings {
  host::VideoPreset preset = host::VideoPreset::kShare;
  bool raw_frames = false;     // the share copy at one frame a retrace, unmixed
  uint32_t sound_rate_hz = 0;  // the sound track's rate: the program's
};

class VideoRecorder {
 public:
  VideoRecorder() = default;
  ~VideoRecorder();
  VideoRecorder(const VideoRecorder&) = delete;
  VideoRecorder& operator=(const VideoRecorder&) = delete;

  // Starts a video to be put at place when it stops, first removing what recordings to that
  // name that ended without a stop left beside it. False with a reason in error (no ffmpeg, it
  // could not be started, an archive named as MP4).
  bool Start(const host::OutputPlace& place, const VideoSettings& settings, std::string& error);
  bool recording() const { return encoder_ > 0; }
  // The screen as it stands from machine time at_ns on, until the next frame (one retrace).
  void AddFrame(const pc::Frame& frame, int64_t at_ns);
  // Bytes the card played one period_ns apart, the last at machine time last_ns.
  void AddSound(std::span<const uint8_t> bytes, int64_t period_ns, int64_t last_ns);
  // Bytes card just handed to the host.
  void AddSound(std::span<const uint8_t> bytes, const pc::SoundBlaster& card) {
    AddSound(bytes, card.sample_period_ns(), card.last_played_ns());
  }
  // Finishes the file and renames it into place; a name that has come to lead into the guarded
  // folder (output_place.h) is left as it is. False with a reason in error.
  bool Stop(std::string& error);

  uint64_t frames() const { return frames_; }  // retraces recorded

 private:
  // A picture of 0xAARRGGBB words as the share copy's 640x400 4:4:4 planes, to the encoder.
  void WritePicture(const std::vector<uint32_t>& argb, int width, int height);
  // A frame as the archive's 640x400 indices and its palette, to the encoder.
  void WriteIndexed(const pc::Frame& frame);
  // The presenter's pictures for the share copy's refreshes before machine time until_ns.
  void PresentUntil(int64_t until_ns);
  // All of data to fd, unless the encoder has stopped taking it.
  void Write(int fd, const uint8_t* data, size_t size);
  // Hands the pending picture to the encoder as far as it takes it now, waiting while more
  // than keep_at_most bytes of it are left.
  void SendPicture(size_t keep_at_most);
  void Land();  // on a second signal: the file so far into place

  std::optional<VideoPlan> plan_;
  std::optional<SoundTimeline> timeline_;
  host::Presenter presenter_;
  std::mutex landing_;  // the file, between Stop and a second signal
  host::PlacedFile file_;
  std::optional<host::OnForcedExit> forced_exit_;
  pid_t encoder_ = 0;
  int picture_pipe_ = -1, sound_pipe_ = -1;
  bool broken_ = false;  // the encoder stopped taking its input
  uint64_t frames_ = 0;
  int64_t end_ns_ = 0;           // machine time: the end of the last frame recorded
  int64_t shown_origin_ns_ = 0;  // the presenter's time of the first frame
  uint64_t shown_ = 0;           // share pictures written
  std::vector<uint8_t> canvas_, track_;
  std::vector<uint8_t> pending_;  // picture the encoder has not taken yet, from sent_ on
  size_t sent_ = 0;
  std::vector<uint32_t> argb_;
};

// Records a whole run into a video, passing everything on to the next host; on a terminal, a
// line of progress on progress when the run lasts more than a few seconds.
class VideoHost : public pc::MachineHost {
 public:
  VideoHost(pc::Machine& machine, pc::MachineHost* next, std::ostream* progress)
      : machine_(machine), next_(next), progress_(progress) {}
  bool Start(const host::OutputPlace& place, const VideoSettings& settings, std::string& error) {
    return recorder_.Start(place, settings, error);
  }
  bool Stop(std::string& error);

  void OnRetrace(uint64_t frame) override;
  void OnSound(std::span<const uint8_t> bytes, uint32_t rate_hz) override;
  void OnConsole(uint8_t byte) override;

 private:
  void ShowProgress();

  pc::Machine& machine_;
  pc::MachineHost* next_;
  std::ostream* progress_;
  VideoRecorder recorder_;
  int64_t started_wall_ns_ = -1;
  int64_t next_progress_ns_ = 0;
  bool progress_shown_ = false;
};

}  // namespace host
