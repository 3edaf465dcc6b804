// A video with sound of what the machine showed and played, made by Debian's ffmpeg.
//
// Every retrace's frame goes, as 640x400 RGB (the graphics mode doubled, the text screen as
// it is), through a pipe into an ffmpeg that encodes it at the machine's 70.086 frames per
// second; the card's bytes go meanwhile into a WAV file beside it. Stopping closes the pipe and has
// a second ffmpeg put picture and sound into the file asked for, marked to be shown at 4:3.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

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

  // False with a reason in error (no ffmpeg, it could not be started). The sound has the rate
  // of its first bytes; sound_rate_hz until the card plays.
  bool Start(const std::filesystem::path& file, uint32_t sound_rate_hz, std::string& error);
  bool recording() const { return encoder_ > 0; }
  void AddFrame(const pc::Frame& frame);
  // Bytes the card played at rate_hz.
  void AddSound(std::span<const uint8_t> bytes, uint32_t rate_hz);
  // Finishes the file. False with a reason in error.
  bool Stop(std::string& error);

 private:
  void RemoveTemporaryFiles();

  // The picture and the sound go into files of names of their own beside file_ until Stop
  // puts them together.
  std::filesystem::path file_, picture_file_, sound_file_;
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
  bool Start(const std::filesystem::path& file, uint32_t sound_rate_hz, std::string& error) {
    return recorder_.Start(file, sound_rate_hz, error);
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
