#include "host/window/video_recorder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "host/wav_writer.h"
#include "host/window/frame_image.h"

extern char** environ;

namespace window {

namespace {

constexpr int kWidth = 640, kHeight = 400;
// 1 / (449 lines of 31.778 us).
constexpr const char* kFrameRate = "70.086";

// Runs ffmpeg with args; with stdin_pipe, its standard input is the returned pipe's other end.
pid_t Spawn(const std::vector<std::string>& args, int* stdin_pipe, std::string& error) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int fds[2] = {-1, -1};
  if (stdin_pipe) {
    if (pipe2(fds, O_CLOEXEC) != 0) {
      error = std::strerror(errno);
      posix_spawn_file_actions_destroy(&actions);
      return 0;
    }
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  pid_t pid = 0;
  const int result = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (stdin_pipe) close(fds[0]);
  if (result != 0) {
    error = std::string("cannot start ffmpeg: ") + std::strerror(result);
    if (stdin_pipe) close(fds[1]);
    return 0;
  }
  if (stdin_pipe) *stdin_pipe = fds[1];
  return pid;
}

bool Finished(pid_t pid, const char* what, std::string& error) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      error = std::strerror(errno);
      return false;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  error = std::string("ffmpeg failed while ") + what;
  return false;
}

}  // namespace

std::filesystem::path FindFfmpeg() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::filesystem::path candidate =
        std::filesystem::path(dir.empty() ? "." : dir) / "ffmpeg";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

VideoRecorder::~VideoRecorder() {
  std::string ignored;
  if (recording()) Stop(ignored);
}

bool VideoRecorder::Start(const std::filesystem::path& file, std::string& error) {
  const std::filesystem::path ffmpeg = FindFfmpeg();
  if (ffmpeg.empty()) {
    error = "videos need ffmpeg, which is not installed (Debian package ffmpeg)";
    return false;
  }
  // A pipe whose reader died must give an error here, not end the program.
  signal(SIGPIPE, SIG_IGN);
  file_ = file;
  picture_file_ = file;
  picture_file_ += ".picture.mkv";
  sound_file_ = file;
  sound_file_ += ".sound.wav";
  encoder_ = Spawn({ffmpeg.string(),
                    "-loglevel",
                    "error",
                    "-y",
                    "-f",
                    "rawvideo",
                    "-pixel_format",
                    "rgb24",
                    "-video_size",
                    "640x400",
                    "-framerate",
                    kFrameRate,
                    "-i",
                    "-",
                    "-c:v",
                    "libx264",
                    "-preset",
                    "veryfast",
                    "-crf",
                    "16",
                    "-pix_fmt",
                    "yuv420p",
                    picture_file_.string()},
                   &pipe_, error);
  broken_ = false;
  if (encoder_ > 0 && !sound_.Open(sound_file_, host::kWavRateHz, error)) {
    close(pipe_);
    pipe_ = -1;
    std::string ignored;
    Finished(encoder_, "starting", ignored);
    encoder_ = 0;
    std::error_code ec;
    std::filesystem::remove(picture_file_, ec);
    return false;
  }
  return encoder_ > 0;
}

void VideoRecorder::AddFrame(const pc::Frame& frame) {
  if (!recording() || broken_) return;
  canvas_.resize(size_t{kWidth} * kHeight * 3);
  const int across = kWidth / std::max(1, frame.width), down = kHeight / std::max(1, frame.height);
  const RgbPalette palette = Palette(frame);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int sx = x / across, sy = y / down;
      const uint8_t index = frame.pixels[static_cast<size_t>(sy) * frame.width + sx];
      uint8_t* out = &canvas_[(static_cast<size_t>(y) * kWidth + x) * 3];
      std::memcpy(out, palette[index].data(), 3);
    }
  }
  size_t written = 0;
  while (written < canvas_.size()) {
    const ssize_t n = write(pipe_, canvas_.data() + written, canvas_.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      broken_ = true;
      return;
    }
    written += static_cast<size_t>(n);
  }
}

void VideoRecorder::AddSound(std::span<const uint8_t> bytes) {
  if (recording()) sound_.Append(bytes);
}

bool VideoRecorder::Stop(std::string& error) {
  if (!recording()) return true;
  close(pipe_);
  pipe_ = -1;
  const pid_t encoder = encoder_;
  encoder_ = 0;
  bool ok = sound_.Close(error);
  ok = Finished(encoder, "encoding the picture", error) && ok;
  if (ok) {
    const pid_t muxer = Spawn({FindFfmpeg().string(),
                               "-loglevel",
                               "error",
                               "-y",
                               "-i",
                               picture_file_.string(),
                               "-i",
                               sound_file_.string(),
                               "-map",
                               "0:v",
                               "-map",
                               "1:a",
                               "-c:v",
                               "copy",
                               "-c:a",
                               "aac",
                               "-b:a",
                               "192k",
                               "-aspect",
                               "4:3",
                               file_.string()},
                              nullptr, error);
    ok = muxer > 0 && Finished(muxer, "putting picture and sound together", error);
  }
  std::error_code ignored;
  std::filesystem::remove(picture_file_, ignored);
  std::filesystem::remove(sound_file_, ignored);
  return ok;
}

void VideoHost::OnRetrace(uint64_t frame) {
  recorder_.AddFrame(machine_.vga().Capture());
  if (next_) next_->OnRetrace(frame);
}

void VideoHost::OnSound(std::span<const uint8_t> bytes) {
  recorder_.AddSound(bytes);
  if (next_) next_->OnSound(bytes);
}

void VideoHost::OnConsole(uint8_t byte) {
  if (next_) next_->OnConsole(byte);
}

}  // namespace window
