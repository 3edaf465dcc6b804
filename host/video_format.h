// How a video is made from the machine's frames and the card's sound: the picture handed to
// ffmpeg for each preset, and the ffmpeg settings that turn it into the file.
//
// Every frame is handed over at one size, 640x400: the text screen as it is, the graphics
// mode's 320x200 pixels doubled. The archive keeps its palette indices and the DAC (PNG frames,
// indexed, in Matroska) and the sound track's bytes (8-bit PCM), at the machine's 70.086
// frames a second. The share copy is H.264 in 4:2:0 at 1280x800 (graphics pixels 4x4, text
// pixels 2x2: whole even factors, so no colour of a pixel bleeds into its neighbour's), its
// pixels marked 5:6 so that players show it at 4:3, with Opus sound at 48 kHz (its
// decoders drop its encoder's delay, as they do not AAC's in a streamed file); at 60 frames a
// second as the presenter mixes the retraces, or the retraces as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/launch_options.h"

namespace host {

inline constexpr int kCanvasWidth = 640, kCanvasHeight = 400;
inline constexpr int kShareWidth = 1280, kShareHeight = 800;
// The share copy's refresh rate when the retraces are mixed.
inline constexpr int kShareFramesPerSecond = 60;

enum class PictureForm {
  kIndexed,  // 640x400 palette indices, then the palette as 256 0xAARRGGBB words
  kYuv444,   // 640x400 planes of Y, Cb, Cr (BT.709, studio range)
};

struct VideoPlan {
  PictureForm picture;
  bool mixed;  // 60 frames a second through the presenter, else one a retrace
  // ffmpeg's arguments after its own name: the picture on its standard input, the sound (8-bit
  // unsigned mono at the track's rate) on descriptor 3, the file written at output.
  std::vector<std::string> args;
};

// The plan for a video named file (its extension chooses MP4 or Matroska for the share copy;
// the archive is always Matroska). Nothing, with the reason in error, for an archive named as
// an MP4 file.
std::optional<VideoPlan> PlanVideo(host::VideoPreset preset, bool raw_frames,
                                   uint32_t sound_rate_hz, const std::string& file,
                                   const std::string& output, std::string& error);

// The extension a video of preset gets where the program picks the name (the window's
// captures).
const char* VideoExtension(host::VideoPreset preset);

}  // namespace host
