#include "host/video_recorder.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "host/dac_colour.h"

extern char** environ;

namespace host {

namespace {

// ffmpeg's descriptors: the sound track's pipe and the file it writes.
constexpr int kSoundFd = 3, kFileFd = 4;
constexpr int64_t kSecondNs = 1'000'000'000;
// The picture kept for ffmpeg while it waits for the sound to come (it opens its inputs one
// after the other, and takes the sound in blocks): a few frames of either preset.
constexpr size_t kMaxPendingPicture = size_t{8} << 20;
// The sound pipe's size: many seconds of the track, so that writing it never waits while
// ffmpeg waits for the picture.
constexpr int kSoundPipeBytes = 1 << 20;

// Runs ffmpeg with args, its standard input picture's reading end, descriptor 3 sound's and 4
// file; 0 with the reason in error when it cannot start.
pid_t Spawn(const std::vector<std::string>& args, int picture, int sound, int file,
            std::string& error) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, picture, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, sound, kSoundFd);
  posix_spawn_file_actions_adddup2(&actions, file, kFileFd);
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
  const int result = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) {
    error = std::string("cannot start ffmpeg: ") + std::strerror(result);
    return 0;
  }
  return pid;
}

bool Finished(pid_t pid, std::string& error) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      error = std::strerror(errno);
      return false;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  error = "ffmpeg failed while encoding";
  return false;
}

// Whether name is a temporary name (host::TemporaryName's) of a file named video.
bool TemporaryOf(const std::string& name, const std::string& video) {
  const std::string head = "." + video + ".part-";
  return name.size() == head.size() + 16 && name.starts_with(head) &&
         std::all_of(name.begin() + static_cast<ptrdiff_t>(head.size()), name.end(),
                     [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// What recordings to place's name left beside it when they ended without a stop (the process
// killed): a file under a temporary name of the video's that no recording holds locked (a
// recording's encoder holds the lock until it has finished), and the folders earlier versions
// kept their picture and sound in.
void RemoveLeftovers(const host::OutputPlace& place) {
  const int folder = place.folder();
  DIR* dir = fdopendir(fcntl(folder, F_DUPFD_CLOEXEC, 0));
  if (!dir) return;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    if (TemporaryOf(entry->d_name, place.name())) names.emplace_back(entry->d_name);
  }
  closedir(dir);
  for (const std::string& name : names) {
    struct stat st {};
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      const pc::UniqueFd work(
          openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!work) continue;
      for (const std::string& file :
           {std::string("picture.mkv"), std::string("sound.wav"), place.name()}) {
        unlinkat(work.get(), file.c_str(), 0);
      }
      unlinkat(folder, name.c_str(), AT_REMOVEDIR);  // only when nothing else is in it
    } else if (S_ISREG(st.st_mode)) {
      const pc::UniqueFd file(
          openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
      if (file && flock(file.get(), LOCK_EX | LOCK_NB) == 0) unlinkat(folder, name.c_str(), 0);
    }
  }
}

// BT.709 in studio range, in 16-bit fixed point.
void ToYuv(uint32_t argb, uint8_t& y, uint8_t& cb, uint8_t& cr) {
  const int r = static_cast<int>(argb >> 16 & 0xFF), g = static_cast<int>(argb >> 8 & 0xFF),
            b = static_cast<int>(argb & 0xFF);
  constexpr int kHalf = 1 << 15;
  y = static_cast<uint8_t>(16 + ((11966 * r + 40254 * g + 4064 * b + kHalf) >> 16));
  cb = static_cast<uint8_t>(128 + ((-6598 * r - 22187 * g + 28785 * b + kHalf) >> 16));
  cr = static_cast<uint8_t>(128 + ((28785 * r - 26149 * g - 2636 * b + kHalf) >> 16));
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

bool VideoRecorder::Start(const host::OutputPlace& place, const VideoSettings& settings,
                          std::string& error) {
  const std::filesystem::path ffmpeg = FindFfmpeg();
  if (ffmpeg.empty()) {
    error = "videos need ffmpeg, which is not installed (Debian package ffmpeg)";
    return false;
  }
  plan_ = PlanVideo(settings.preset, settings.raw_frames, settings.sound_rate_hz, place.name(),
                    "file:/proc/self/fd/" + std::to_string(kFileFd), error);
  if (!plan_) return false;
  // A pipe whose reader died must give an error here, not end the program.
  signal(SIGPIPE, SIG_IGN);
  RemoveLeftovers(place);
  if (!file_.Create(place, error)) return false;
  // Held by the encoder too, which inherits it: a file under the video's temporary name that
  // no one holds is a leftover.
  flock(file_.fd(), LOCK_EX);
  int picture[2] = {-1, -1}, sound[2] = {-1, -1};
  if (pipe2(picture, O_CLOEXEC) != 0 || pipe2(sound, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    for (int fd : {picture[0], picture[1], sound[0], sound[1]}) {
      if (fd >= 0) close(fd);
    }
    file_.Discard();
    return false;
  }
  std::vector<std::string> args = plan_->args;
  args.insert(args.begin(), ffmpeg.string());
  encoder_ = Spawn(args, picture[0], sound[0], file_.fd(), error);
  close(picture[0]);
  close(sound[0]);
  picture_pipe_ = picture[1];
  sound_pipe_ = sound[1];
  fcntl(picture_pipe_, F_SETFL, O_NONBLOCK);
  fcntl(sound_pipe_, F_SETPIPE_SZ, kSoundPipeBytes);  // where the system allows as much
  pending_.clear();
  sent_ = 0;
  if (encoder_ <= 0) {
    close(picture_pipe_);
    close(sound_pipe_);
    encoder_ = 0;
    file_.Discard();
    return false;
  }
  broken_ = false;
  frames_ = shown_ = 0;
  presenter_ = host::Presenter();
  timeline_.emplace(settings.sound_rate_hz);
  forced_exit_.emplace([this] { Land(); });
  return true;
}

void VideoRecorder::Land() {
  std::lock_guard lock(landing_);
  std::string ignored;
  // The encoder, which outlives this process, completes the file in its place.
  file_.Commit(ignored);
}

void VideoRecorder::Write(int fd, const uint8_t* data, size_t size) {
  while (size > 0 && !broken_) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      broken_ = true;
      return;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void VideoRecorder::SendPicture(size_t keep_at_most) {
  while (!broken_ && sent_ < pending_.size()) {
    const ssize_t n = write(picture_pipe_, pending_.data() + sent_, pending_.size() - sent_);
    if (n > 0) {
      sent_ += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      if (pending_.size() - sent_ <= keep_at_most) break;
      pollfd ready{picture_pipe_, POLLOUT, 0};
      poll(&ready, 1, -1);
    } else if (n == 0 || errno != EINTR) {
      broken_ = true;
    }
  }
  if (sent_ == pending_.size() || broken_) {
    pending_.clear();
    sent_ = 0;
  } else if (sent_ >= pending_.size() / 2) {
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(sent_));
    sent_ = 0;
  }
}

void VideoRecorder::WriteIndexed(const pc::Frame& frame) {
  constexpr size_t kPixels = size_t{kCanvasWidth} * kCanvasHeight;
  canvas_.resize(kPixels + 256 * 4);
  const int across = kCanvasWidth / std::max(1, frame.width);
  const int down = kCanvasHeight / std::max(1, frame.height);
  const int columns = std::min(frame.width, kCanvasWidth / std::max(1, across));
  for (int y = 0; y < kCanvasHeight; ++y) {
    uint8_t* out = &canvas_[static_cast<size_t>(y) * kCanvasWidth];
    if (y % down != 0) {  // the row above, again
      std::memcpy(out, out - kCanvasWidth, kCanvasWidth);
      continue;
    }
    const uint8_t* row =
        &frame.pixels[static_cast<size_t>(std::min(y / down, frame.height - 1)) * frame.width];
    for (int x = 0; x < columns; ++x) std::memset(out + x * across, row[x], across);
  }
  // The palette as ffmpeg's 0xAARRGGBB words, in this machine's byte order.
  for (int i = 0; i < 256; ++i) {
    const uint32_t word = host::DacToArgb(&frame.dac[i * 3]);
    std::memcpy(&canvas_[kPixels + static_cast<size_t>(i) * 4], &word, sizeof word);
  }
  pending_.insert(pending_.end(), canvas_.begin(), canvas_.end());
  SendPicture(kMaxPendingPicture);
}

void VideoRecorder::WritePicture(const std::vector<uint32_t>& argb, int width, int height) {
  constexpr size_t kPlane = size_t{kCanvasWidth} * kCanvasHeight;
  canvas_.resize(kPlane * 3);
  uint8_t *luma = canvas_.data(), *blue = luma + kPlane, *red = blue + kPlane;
  const int across = kCanvasWidth / std::max(1, width), down = kCanvasHeight / std::max(1, height);
  for (int y = 0; y < kCanvasHeight; ++y) {
    const uint32_t* row = &argb[static_cast<size_t>(std::min(y / down, height - 1)) * width];
    const size_t at = static_cast<size_t>(y) * kCanvasWidth;
    if (y % down != 0) {  // the row above, again
      for (uint8_t* plane : {luma, blue, red})
        std::memcpy(plane + at, plane + at - kCanvasWidth, kCanvasWidth);
      continue;
    }
    for (int x = 0; x < kCanvasWidth; x += across) {
      uint8_t l, b, r;
      ToYuv(row[std::min(x / across, width - 1)], l, b, r);
      for (int k = 0; k < across; ++k) {
        luma[at + x + k] = l;
        blue[at + x + k] = b;
        red[at + x + k] = r;
      }
    }
  }
  pending_.insert(pending_.end(), canvas_.begin(), canvas_.end());
  SendPicture(kMaxPendingPicture);
}

void VideoRecorder::PresentUntil(int64_t until_ns) {
  for (;;) {
    const int64_t at_ns =
        shown_origin_ns_ + static_cast<int64_t>(shown_ * kSecondNs / kShareFramesPerSecond);
    if (at_ns >= until_ns) return;
    const host::ShownPicture& shown = presenter_.Present(at_ns);
    WritePicture(shown.argb, shown.width, shown.height);
    ++shown_;
  }
}

void VideoRecorder::AddFrame(const pc::Frame& frame, int64_t at_ns) {
  if (!recording() || broken_) return;
  if (!timeline_->begun()) {
    timeline_->Begin(at_ns);
    shown_origin_ns_ = static_cast<int64_t>(frame.number) * pc::Vga::kFrameNs;
  }
  ++frames_;
  end_ns_ = at_ns + pc::Vga::kFrameNs;
  // The sound track up to a retrace ago, the card's silence where it played nothing: ffmpeg
  // takes picture and sound in step (the card reports its bytes at every retrace, so none
  // still to come falls before that).
  track_.clear();
  timeline_->Until(at_ns - pc::Vga::kFrameNs, track_);
  Write(sound_pipe_, track_.data(), track_.size());
  if (plan_->picture == PictureForm::kIndexed) {
    WriteIndexed(frame);
  } else if (plan_->mixed) {
    // The refreshes before this frame stands are all the earlier frames'.
    PresentUntil(static_cast<int64_t>(frame.number) * pc::Vga::kFrameNs);
    presenter_.Add(frame);
  } else {
    host::FrameToArgb(frame, argb_);
    WritePicture(argb_, frame.width, frame.height);
  }
}

void VideoRecorder::AddSound(std::span<const uint8_t> bytes, int64_t period_ns, int64_t last_ns) {
  if (!recording() || broken_ || !timeline_->begun()) return;
  track_.clear();
  timeline_->Add(bytes, period_ns, last_ns, track_);
  Write(sound_pipe_, track_.data(), track_.size());
}

bool VideoRecorder::Stop(std::string& error) {
  if (!recording()) return true;
  if (plan_->mixed && frames_ > 0) {
    PresentUntil(shown_origin_ns_ + static_cast<int64_t>(frames_) * pc::Vga::kFrameNs);
  }
  // The sound as long as the picture: the card's silence to the last frame's end.
  track_.clear();
  timeline_->Until(end_ns_, track_);
  Write(sound_pipe_, track_.data(), track_.size());
  SendPicture(0);
  close(picture_pipe_);
  close(sound_pipe_);
  picture_pipe_ = sound_pipe_ = -1;
  const pid_t encoder = encoder_;
  encoder_ = 0;
  bool ok = Finished(encoder, error);
  if (ok && frames_ == 0) {
    error = "no frame was recorded";
    ok = false;
  }
  {
    std::lock_guard lock(landing_);
    if (ok) {
      ok = file_.Commit(error);
    } else {
      file_.Discard();
    }
  }
  forced_exit_.reset();
  return ok;
}

bool VideoHost::Stop(std::string& error) {
  if (progress_shown_) {
    ShowProgress();
    *progress_ << "\n" << std::flush;
  }
  return recorder_.Stop(error);
}

void VideoHost::ShowProgress() {
  const int64_t wall_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count() -
                          started_wall_ns_;
  const double run_s = static_cast<double>(machine_.now_ns()) / kSecondNs;
  const double wall_s = static_cast<double>(wall_ns) / kSecondNs;
  const int minutes = static_cast<int>(run_s / 60);
  char line[128];
  std::snprintf(line, sizeof line,
                "\rveldrin: video: %llu frames, %d:%04.1f of the run, %.1f times real time\033[K",
                static_cast<unsigned long long>(recorder_.frames()), minutes, run_s - minutes * 60,
                wall_s > 0 ? run_s / wall_s : 0.0);
  *progress_ << line << std::flush;
  progress_shown_ = true;
}

void VideoHost::OnRetrace(uint64_t frame) {
  recorder_.AddFrame(machine_.vga().Capture(), machine_.now_ns());
  if (progress_) {
    // A line once the run has taken a few seconds, brought up to date twice a second.
    constexpr int64_t kFirstNs = 3 * kSecondNs, kEveryNs = kSecondNs / 2;
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    if (started_wall_ns_ < 0) {
      started_wall_ns_ = now;
      next_progress_ns_ = now + kFirstNs;
    } else if (now >= next_progress_ns_) {
      next_progress_ns_ = now + kEveryNs;
      ShowProgress();
    }
  }
  if (next_) next_->OnRetrace(frame);
}

void VideoHost::OnSound(std::span<const uint8_t> bytes, uint32_t rate_hz) {
  if (const pc::SoundBlaster* card = machine_.sound_blaster()) recorder_.AddSound(bytes, *card);
  if (next_) next_->OnSound(bytes, rate_hz);
}

void VideoHost::OnConsole(uint8_t byte) {
  if (next_) next_->OnConsole(byte);
}

}  // namespace host
