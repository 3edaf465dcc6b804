// A video with sound of what the machine showed and played, made by Debian's ffmpeg.
//
// Every retrace's frame goes, as 640x400 RGB (the graphics mode doubled, the text screen as
// it is), through a pipe into an ffmpeg that encodes it at the machine's 70.086 frames per
// second; the card's bytes go meanwhile into a WAV file. Stopping closes the pipe and has a
// second ffmpeg put picture and sound together, marked to be shown at 4:3; the video is then
// renamed into the place asked for (host/output_place.h).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/output_place.h"
#include "host/wav_writer.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace window {

// The ffmpeg on the PATH, or an empty path when there is none.
std::filesystem::path FindFfmpeg();

class VideoRecorder {
 public:
  VideoRecorder() = default;
  ~VideoRecorder();
  VideoRecorder(const VideoRecorder&) = delete;
  VideoRecorder& operator=(const VideoRecorder&) = delete;

  // Starts a video to be put at place when it stops. False with a reason in error (no ffmpeg, it
  // could not be started). The sound has the rate of its first bytes; sound_rate_hz until the
  // card plays.
  bool Start(const host::OutputPlace& place, uint32_t sound_rate_hz, std::string& error);
  bool recording() const { return encoder_ > 0; }
  void AddFrame(const pc::Frame& frame);
  // Bytes the card played at rate_hz.
  void AddSound(std::span<const uint8_t> bytes, uint32_t rate_hz);
  // Finishes the file and renames it into place; a name that has come to lead into the guarded
  // folder (output_place.h) is left as it is. False with a reason in error.
  bool Stop(std::string& error);

 private:
  void RemoveTemporaryFiles();

  std::optional<host::OutputPlace> place_;
  // A folder of the recorder's own beside the video, by its name in place_'s: the picture, the
  // sound and the video go there until the video is complete.
  std::string work_name_;
  pc::UniqueFd work_;
  pid_t encoder_ = 0;
  int pipe_ = -1;
  bool broken_ = false;  // the encoder stopped taking frames
  std::vector<uint8_t> canvas_;
  host::WavFile sound_;  // the card's bytes as they come, until the picture is done
};

// Records a whole run into a video, passing everything on to the next host.
class VideoHost : public pc::MachineHost {
 public:
  VideoHost(pc::Machine& machine, pc::MachineHost* next) : machine_(machine), next_(next) {}
  bool Start(const host::OutputPlace& place, uint32_t sound_rate_hz, std::string& error) {
    return recorder_.Start(place, sound_rate_hz, error);
  }
  bool Stop(std::string& error) { return recorder_.Stop(error); }

  void OnRetrace(uint64_t frame) override;
  void OnSound(std::span<const uint8_t> bytes, uint32_t rate_hz) override;
  void OnConsole(uint8_t byte) override;

 private:
  pc::Machine& machine_;
  pc::MachineHost* next_;
  VideoRecorder recorder_;
};

}  // namespace window
