#include "host/video_format.h"

#include <algorithm>
#include <cctype>

namespace host {

namespace {

// One retrace of 449 lines of 31.778 us, 14,268,322 ns: 70.0853 frames a second, exactly.
constexpr const char* kRetraceRate = "500000000/7134161";

bool EndsWith(std::string name, std::string_view tail) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name.size() >= tail.size() &&
         name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

bool NamesMp4(const std::string& file) {
  return EndsWith(file, ".mp4") || EndsWith(file, ".m4v") || EndsWith(file, ".mov");
}

}  // namespace

const char* VideoExtension(host::VideoPreset preset) {
  return preset == host::VideoPreset::kArchive ? ".mkv" : ".mp4";
}

std::optional<VideoPlan> PlanVideo(host::VideoPreset preset, bool raw_frames,
                                   uint32_t sound_rate_hz, const std::string& file,
                                   const std::string& output, std::string& error) {
  const bool archive = preset == host::VideoPreset::kArchive;
  if (archive && NamesMp4(file)) {
    error = "the archive preset writes Matroska: name the video .mkv";
    return std::nullopt;
  }
  VideoPlan plan;
  plan.picture = archive ? PictureForm::kIndexed : PictureForm::kYuv444;
  plan.mixed = !archive && !raw_frames;
  const std::string size = std::to_string(kCanvasWidth) + "x" + std::to_string(kCanvasHeight);
  plan.args = {
      "-loglevel", "error", "-y",
      // The picture, one frame after the other on standard input.
      "-f", "rawvideo", "-pixel_format", archive ? "pal8" : "yuv444p", "-video_size", size,
      "-framerate", plan.mixed ? std::to_string(kShareFramesPerSecond) : kRetraceRate,
      "-thread_queue_size", "64", "-probesize", "32", "-analyzeduration", "0", "-i", "pipe:0",
      // The sound track, as it is made, on descriptor 3.
      "-f", "u8", "-ar", std::to_string(sound_rate_hz), "-ac", "1", "-thread_queue_size", "256",
      "-probesize", "32", "-analyzeduration", "0", "-i", "pipe:3", "-map", "0:v", "-map", "1:a"};
  const auto add = [&plan](std::initializer_list<const char*> args) {
    plan.args.insert(plan.args.end(), args.begin(), args.end());
  };
  if (archive) {
    // Each frame a PNG of its indices and palette; the least compression that still packs the
    // screen's runs, as the archive is made faster than it plays.
    add({"-c:v", "png", "-compression_level", "1", "-c:a", "pcm_u8", "-f", "matroska"});
  } else {
    // Nearest neighbour to the whole even factors, then 4:2:0 straight from the 4:4:4 input:
    // each chroma sample of the result is one pixel's own.
    plan.args.push_back("-vf");
    plan.args.push_back("scale=" + std::to_string(kShareWidth) + ":" +
                        std::to_string(kShareHeight) + ":flags=neighbor,format=yuv420p,setsar=5/6");
    add({"-c:v",
         "libx264",
         "-preset",
         "superfast",
         "-crf",
         "18",
         "-g",
         "120",
         "-threads",
         "8",
         "-colorspace",
         "bt709",
         "-color_primaries",
         "bt709",
         "-color_trc",
         "bt709",
         "-color_range",
         "tv",
         "-c:a",
         "libopus",
         "-b:a",
         "160k",
         "-frame_duration",
         "10",
         "-ar",
         "48000"});
    if (NamesMp4(file)) {
      // Fragments, each complete when written: the file so far plays, however it ends.
      add({"-f", "mp4", "-movflags", "+frag_keyframe+empty_moov+default_base_moof"});
    } else {
      add({"-f", "matroska"});
    }
  }
  plan.args.push_back(output);
  return plan;
}

}  // namespace host
