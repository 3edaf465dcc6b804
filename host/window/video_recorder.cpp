#include "host/window/video_recorder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include "host/window/frame_image.h"

extern char** environ;

namespace window {

namespace {

constexpr int kWidth = 640, kHeight = 400;
// 1 / (449 lines of 31.778 us).
constexpr const char* kFrameRate = "70.086";
// The picture and the sound in the recorder's folder, until Stop puts them together.
constexpr const char* kPictureName = "picture.mkv";
constexpr const char* kSoundName = "sound.wav";

// Runs ffmpeg with args; with stdin_pipe, its standard input is the returned pipe's other end.
pid_t Spawn(const std::vector<std::string>& args, int* stdin_pipe, std::string& error) {
  // The pointers refer to the strings in args, which therefore must outlive the spawn call; the
  // null pointer ends the list.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int fds[2] = {-1, -1};
  if (stdin_pipe) {
    // Close-on-exec keeps the pipe's write end out of ffmpeg. If the child held a copy, closing
    // pipe_ in Stop would not give it end of file and the wait would hang. The dup2 copy on
    // standard input does not inherit the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) {
      error = std::strerror(errno);
      posix_spawn_file_actions_destroy(&actions);
      return 0;
    }
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  // ffmpeg runs in a process group of its own, so that a Ctrl+C at the terminal reaches only
  // veldrin, which then ends the video by ending ffmpeg's input; and with the signals as a
  // fresh process has them, whatever veldrin blocks or ignores.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int signal : {SIGPIPE, SIGINT, SIGTERM}) sigaddset(&defaults, signal);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  // posix_spawn returns the error number itself rather than setting errno, and does not search the
  // PATH, so argv[0] has to be a usable path.
  const int result = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's read end closed, ffmpeg holds the only one, so a write after its death fails
  // instead of filling the pipe and blocking.
  if (stdin_pipe) close(fds[0]);
  if (result != 0) {
    error = std::string("cannot start ffmpeg: ") + std::strerror(result);
    if (stdin_pipe) close(fds[1]);
    return 0;
  }
  if (stdin_pipe) *stdin_pipe = fds[1];
  return pid;
}

// Blocks until pid ends and reaps it, retrying when a signal interrupts the wait. Only a normal
// exit with status 0 counts as success; error is left alone then.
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

// The path, for ffmpeg (a process of its own), of what this process holds open as fd.
std::string HeldPath(int fd) {
  return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
}

// Whether the file name in dir is on the disk.
bool Synced(int dir, const std::string& name) {
  const pc::UniqueFd file(openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  return file && fsync(file.get()) == 0;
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

void VideoRecorder::RemoveTemporaryFiles() {
  if (!work_) return;
  for (const char* name : {kPictureName, kSoundName, place_->name().c_str()}) {
    unlinkat(work_.get(), name, 0);
  }
  work_ = pc::UniqueFd();
  unlinkat(place_->folder(), work_name_.c_str(), AT_REMOVEDIR);
}

VideoRecorder::~VideoRecorder() {
  std::string ignored;
  if (recording()) Stop(ignored);
}

bool VideoRecorder::Start(const host::OutputPlace& place, uint32_t sound_rate_hz,
                          std::string& error) {
  const std::filesystem::path ffmpeg = FindFfmpeg();
  if (ffmpeg.empty()) {
    error = "videos need ffmpeg, which is not installed (Debian package ffmpeg)";
    return false;
  }
  // A pipe whose reader died must give an error here, not end the program.
  signal(SIGPIPE, SIG_IGN);
  // ffmpeg opens its files by name: they are in a folder of the recorder's own beside the
  // video, which no one else may enter, until the video is renamed into place.
  place_ = place;
  work_name_ = host::TemporaryName(place.name());
  if (mkdirat(place.folder(), work_name_.c_str(), 0700) != 0) {
    error = "cannot make a folder beside " + place.file().string() + ": " + std::strerror(errno);
    return false;
  }
  work_ = pc::UniqueFd(
      openat(place.folder(), work_name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!work_) {
    error = std::strerror(errno);
    unlinkat(place.folder(), work_name_.c_str(), AT_REMOVEDIR);
    return false;
  }
  const auto work = std::make_shared<pc::UniqueFd>(fcntl(work_.get(), F_DUPFD_CLOEXEC, 0));
  if (!sound_.Open(host::OutputPlace(work, kSoundName, kSoundName), sound_rate_hz, error)) {
    RemoveTemporaryFiles();
    return false;
  }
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
                    HeldPath(work_.get()) + "/" + kPictureName},
                   &pipe_, error);
  broken_ = false;
  if (encoder_ > 0) return true;
  std::string ignored;
  sound_.Close(ignored);
  RemoveTemporaryFiles();
  return false;
}

// Time in the video is counted in frames, so the caller must add one per retrace even when the
// picture repeats. The write blocks while the pipe is full, so a slow encoder holds up the caller.
void VideoRecorder::AddFrame(const pc::Frame& frame) {
  if (!recording() || broken_) return;
  canvas_.resize(size_t{kWidth} * kHeight * 3);
  // Whole-number scale factors: a 320x200 frame gives 2 and 2, so canvas pixel (639, 399) reads
  // source pixel (319, 199), index 199 * 320 + 319 = 63999. A 640x400 frame gives 1 and 1.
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
  // A write to a pipe may take only part of the frame; the loop resumes where it stopped, as a
  // lost byte would shift all later pixels.
  while (written < canvas_.size()) {
    const ssize_t n = write(pipe_, canvas_.data() + written, canvas_.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Later frames are dropped, but encoder_ stays set so that Stop still closes the pipe and
      // reaps the process.
      broken_ = true;
      return;
    }
    written += static_cast<size_t>(n);
  }
}

void VideoRecorder::AddSound(std::span<const uint8_t> bytes, uint32_t rate_hz) {
  if (recording()) sound_.Append(bytes, rate_hz);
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
                               HeldPath(work_.get()) + "/" + kPictureName,
                               "-i",
                               HeldPath(work_.get()) + "/" + kSoundName,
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
                               HeldPath(work_.get()) + "/" + place_->name()},
                              nullptr, error);
    ok = muxer > 0 && Finished(muxer, "putting picture and sound together", error);
  }
  // Into place, unless its name has come to lead into the data folder meanwhile.
  if (ok && place_->LandsInGuarded()) {
    error = "it came to lead into the data folder during the run; left as it is";
    ok = false;
  }
  if (ok && (!Synced(work_.get(), place_->name()) ||
             renameat(work_.get(), place_->name().c_str(), place_->folder(),
                      place_->name().c_str()) != 0)) {
    error = std::strerror(errno);
    ok = false;
  }
  RemoveTemporaryFiles();
  return ok;
}

// Capturing happens before the next host runs, and next_ may be null. Before Start the recorder
// ignores the frame, but it still goes on to the next host.
void VideoHost::OnRetrace(uint64_t frame) {
  recorder_.AddFrame(machine_.vga().Capture());
  if (next_) next_->OnRetrace(frame);
}

void VideoHost::OnSound(std::span<const uint8_t> bytes, uint32_t rate_hz) {
  recorder_.AddSound(bytes, rate_hz);
  if (next_) next_->OnSound(bytes, rate_hz);
}

void VideoHost::OnConsole(uint8_t byte) {
  if (next_) next_->OnConsole(byte);
}

}  // namespace window
