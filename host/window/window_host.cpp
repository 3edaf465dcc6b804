#include "host/window/window_host.h"

#include <SDL.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>

#include "host/exit_statuses.h"
#include "host/explanations.h"
#include "host/key_input.h"
#include "host/launcher.h"
#include "host/launcher_words.h"
#include "host/output_file.h"
#include "host/presenter.h"
#include "host/real_time_policy.h"
#include "host/stop_signals.h"
#include "host/video_recorder.h"
#include "host/wav_writer.h"
#include "host/window/audio_output.h"
#include "host/window/capture_folder.h"
#include "host/window/key_router.h"
#include "host/window/wall_clock.h"
#include "platform/keyboard_controller.h"
#include "platform/vga.h"

namespace window {

namespace {

constexpr int kStopSignalCheckMs = 50;
// While the shown picture mixes retraces, the next refresh shows another mix, or the frame.
constexpr int kMixedRefreshMs = 8;
// Frames kept for the window thread between two looks: more than its presenter takes in.
constexpr size_t kArrivedFrames = 4;

using Clock = std::chrono::steady_clock;

bool SameScreen(const pc::Frame& a, const pc::Frame& b) {
  return a.width == b.width && a.height == b.height && a.dac == b.dac && a.pixels == b.pixels;
}

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

bool Unset(const char* name) {
  const char* value = std::getenv(name);
  return !value || !*value;
}

// Why no window can be seen, or nothing when one can: checked before SDL starts (no display
// named, and no video driver asked for) and after (SDL fell back to its offscreen driver, as it
// does when the display does not answer, where the program would run unseen; that driver counts
// only when SDL_VIDEODRIVER asks for it).
std::optional<std::string> NoDisplay(bool started) {
  const std::string hint = " (--headless runs without a window)";
  if (!started) {
    if (Unset("DISPLAY") && Unset("WAYLAND_DISPLAY") && Unset("SDL_VIDEODRIVER")) {
      return "no display: DISPLAY is not set" + hint;
    }
    return std::nullopt;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string chosen = driver ? driver : "";
  if (chosen != "offscreen" && chosen != "dummy") return std::nullopt;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked && chosen == asked) return std::nullopt;
  const char* display = Unset("DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : std::getenv("DISPLAY");
  return std::string("no display: the display ") + (display ? display : "") + " does not answer" +
         hint;
}

// A key press waiting for the first frame shown after it.
struct KeyProbe {
  Clock::time_point pressed;
  uint64_t frame = 0;  // the latest retrace when the key was pressed
};

class Session : public pc::MachineHost {
 public:
  Session(pc::Machine& machine, const WindowOptions& options, pc::MachineHost& next,
          std::ostream& err)
      : machine_(machine), options_(options), next_(next), err_(err) {}

  int Run(const std::function<void()>& entry);

  // The machine thread's side.
  void OnRetrace(uint64_t frame) override {
    next_.OnRetrace(frame);
    input_.OnRetrace(frame);
  }
  void OnRetraceEnd(uint64_t frame) override;
  void OnSound(std::span<const uint8_t> bytes, uint32_t rate_hz) override;
  void OnConsole(uint8_t byte) override { next_.OnConsole(byte); }
  // What the machine explains goes to the window thread, which shows it above the picture
  // and in the title at once (the launcher prints it on stderr when the run is over).
  void OnObservation(const pc::Observation& observation) override;

 private:
  // Hands a frame to the window thread, waking it when the screen changed.
  void Publish(pc::Frame frame, bool force);
  void HandleKey(const SDL_KeyboardEvent& key);
  void DoHotkey(Hotkey hotkey);
  // Shows the latest frame: all of the window when whole, else what changed on it.
  void ShowLatest(bool whole);
  // Whether the machine's time has moved on since the picture shown (not when paused).
  bool MachineMovedOn() {
    std::lock_guard lock(mutex_);
    return static_cast<int64_t>(latest_.number + 1) * pc::Vga::kFrameNs != presented_ns_;
  }
  void UpdateTitle();
  bool TakeExplanations();
  void Report(const std::string& line) { err_ << "veldrin: " << line << "\n" << std::flush; }
  // False, with a line on err, when the file asked for cannot be written.
  bool WriteStats();
  bool WriteKeyRecording();
  bool machine_ended() {
    std::lock_guard lock(mutex_);
    return ended_;
  }

  pc::Machine& machine_;
  const WindowOptions& options_;
  pc::MachineHost& next_;
  std::ostream& err_;
  WallClock clock_;
  host::RealTimePolicy pacer_{machine_, clock_};
  AudioOutput audio_;
  bool audio_open_ = false;
  Screen screen_;
  KeyRouter keys_;
  // From the router to the keyboard; recorded with --record-keys.
  host::KeyInput input_{machine_, pacer_};
  Uint32 frame_event_ = 0;

  // Shared between the threads.
  std::mutex mutex_;
  pc::Frame latest_;                // the screen at the last retrace
  std::vector<pc::Frame> arrived_;  // screens since the window thread's last look, oldest first
  bool fresh_ = false;              // latest_ differs from what the window shows
  std::vector<std::string> explanations_;
  bool explanations_fresh_ = false;  // explanations_ differ from what the window shows
  bool ended_ = false;               // the machine has stopped
  int status_ = 0;
  host::WavFile sound_recording_;
  bool recording_sound_ = false;
  std::filesystem::path sound_file_;
  CaptureFolder capture_{options_.capture_dir};
  host::VideoRecorder video_;

  // The window thread's own.
  std::atomic<bool> stopping_ = false;
  bool end_shown_ = false;          // the title says the program has ended
  std::string newest_explanation_;  // in the title
  std::optional<KeyProbe> probe_;
  std::vector<std::pair<double, uint64_t>> latencies_;  // milliseconds, retraces
  uint64_t presented_ = 0;
  host::Presenter presenter_;
  int64_t presented_ns_ = -1;  // the machine time the picture shown was presented for
};

void Session::Publish(pc::Frame frame, bool force) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    if (force || !SameScreen(frame, latest_)) {
      wake = !fresh_;
      fresh_ = true;
      if (arrived_.size() == kArrivedFrames) arrived_.erase(arrived_.begin());
      arrived_.push_back(frame);
    }
    latest_ = std::move(frame);
  }
  if (wake) {
    SDL_Event event{};
    event.type = frame_event_;
    SDL_PushEvent(&event);
  }
}

void Session::OnRetraceEnd(uint64_t frame) {
  {
    // Most retraces show what the last one did (a menu waiting for a key): then only the
    // frame's number moves on, and the screen is neither copied nor handed over. Only this
    // thread writes latest_, so it may compare it outside the lock.
    std::lock_guard lock(mutex_);
    if (!video_.recording() && machine_.vga().Shows(latest_)) {
      latest_.number = frame;
      return;
    }
  }
  // Taken as the scan-out starts rather than at the retrace's start: the program draws its
  // sprites in the blank, which would otherwise wait a whole frame for the next retrace.
  pc::Frame screen = machine_.vga().Capture();
  {
    std::lock_guard lock(mutex_);
    if (video_.recording()) video_.AddFrame(screen, machine_.now_ns());
  }
  Publish(std::move(screen), false);
}

void Session::OnSound(std::span<const uint8_t> bytes, uint32_t rate_hz) {
  next_.OnSound(bytes, rate_hz);
  if (audio_open_) audio_.Push(bytes, rate_hz);
  std::lock_guard lock(mutex_);
  if (recording_sound_) sound_recording_.Append(bytes, rate_hz);
  if (const pc::SoundBlaster* card = machine_.sound_blaster()) video_.AddSound(bytes, *card);
}

void Session::OnObservation(const pc::Observation& observation) {
  next_.OnObservation(observation);
  if (options_.quiet) return;
  std::vector<std::string> lines;
  for (const host::Explanation& explanation :
       host::Explain(machine_.observations().all(), machine_.config(), options_.setup_card))
    lines.push_back(host::LauncherWords(explanation));
  {
    std::lock_guard lock(mutex_);
    explanations_ = std::move(lines);
    explanations_fresh_ = true;
  }
  SDL_Event event{};
  event.type = frame_event_;
  SDL_PushEvent(&event);
}

// Takes explanations that came since the last look into the bar and the title; true if any.
bool Session::TakeExplanations() {
  std::vector<std::string> lines;
  {
    std::lock_guard lock(mutex_);
    if (!explanations_fresh_) return false;
    explanations_fresh_ = false;
    lines = explanations_;
  }
  newest_explanation_ = lines.empty() ? std::string() : lines.back();
  screen_.SetMessages(std::move(lines));
  UpdateTitle();
  return true;
}

void Session::UpdateTitle() {
  std::string title = options_.title;
  std::lock_guard lock(mutex_);
  if (ended_ && machine_.terminated()) title += " - press a key to close";
  if (pacer_.paused()) title += " - paused";
  if (audio_open_ && audio_.muted()) title += " - muted";
  if (recording_sound_) title += " - recording sound";
  if (video_.recording()) title += " - recording video";
  if (!newest_explanation_.empty()) title += " - " + newest_explanation_;
  screen_.SetTitle(title);
}

void Session::DoHotkey(Hotkey hotkey) {
  std::string error;
  switch (hotkey) {
    case Hotkey::kScreenshot: {
      pc::Frame frame;
      {
        std::lock_guard lock(mutex_);
        frame = latest_;
      }
      const auto files = capture_.WriteScreenshot(frame, error);
      if (files.empty()) {
        Report("screenshot not written: " + error);
      } else {
        Report("screenshot " + files[0].string() + " and " + files[1].string());
      }
      break;
    }
    case Hotkey::kSoundRecording: {
      std::lock_guard lock(mutex_);
      if (!recording_sound_) {
        const auto files = capture_.Next("audio", {".wav"}, error);
        if (files.empty()) {
          Report("sound recording not started: " + error);
          break;
        }
        sound_file_ = files[0].file();
        if (!sound_recording_.Open(files[0], options_.sound_rate_hz, error)) {
          Report("sound recording not started: " + error);
          break;
        }
        recording_sound_ = true;
        Report("recording sound into " + sound_file_.string());
      } else {
        recording_sound_ = false;
        if (sound_recording_.Close(error)) {
          Report("sound recording " + sound_file_.string() + " written");
        } else {
          Report("sound recording not written: " + error);
        }
      }
      break;
    }
    case Hotkey::kVideo: {
      std::lock_guard lock(mutex_);
      if (!video_.recording()) {
        const auto files = capture_.Next("video", {host::VideoExtension(options_.video_preset)}, error);
        const host::VideoSettings settings{options_.video_preset, presenter_.raw(),
                                           options_.sound_rate_hz};
        if (files.empty() || !video_.Start(files[0], settings, error)) {
          Report("video not started: " + error);
        } else {
          Report("recording video into " + files[0].file().string());
        }
      } else if (video_.Stop(error)) {
        Report("video written");
      } else {
        Report("video not written: " + error);
      }
      break;
    }
    case Hotkey::kMute:
      if (audio_open_) audio_.SetMuted(!audio_.muted());
      break;
    case Hotkey::kQuit:
      stopping_ = true;
      break;
    case Hotkey::kPause: {
      const bool paused = !pacer_.paused();
      pacer_.SetPaused(paused);
      if (audio_open_) audio_.SetPaused(paused);
      break;
    }
    case Hotkey::kFullScreen:
      screen_.ToggleFullScreen();
      break;
    case Hotkey::kRawFrames:
      presenter_.SetRaw(!presenter_.raw());
      ShowLatest(false);
      break;
    case Hotkey::kNone:
      break;
  }
  UpdateTitle();
}

void Session::HandleKey(const SDL_KeyboardEvent& key) {
  const Routed routed =
      keys_.Route(KeyInput{key.keysym.scancode, key.type == SDL_KEYDOWN, key.repeat != 0,
                           static_cast<uint16_t>(key.keysym.mod)});
  if (routed.hotkey != Hotkey::kNone) {
    DoHotkey(routed.hotkey);
    return;
  }
  uint64_t frame = 0;
  {
    std::lock_guard lock(mutex_);
    frame = latest_.number;
  }
  if (machine_ended()) {
    // The program is over: a key pressed closes the window (a lone Ctrl or Alt counts when
    // released, as only then it is known to start no hotkey; a key held from before does not).
    const bool modifier = (SDL_GetModState() & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0 ||
                          key.keysym.sym == SDLK_LCTRL || key.keysym.sym == SDLK_RCTRL ||
                          key.keysym.sym == SDLK_LALT || key.keysym.sym == SDLK_RALT ||
                          key.keysym.sym == SDLK_LGUI || key.keysym.sym == SDLK_RGUI;
    if (!routed.bytes.empty() && (key.type == SDL_KEYDOWN || modifier)) stopping_ = true;
    return;
  }
  if (routed.bytes.empty()) return;
  input_.Send(routed.bytes);
  if (key.type == SDL_KEYDOWN && !key.repeat && !probe_) probe_ = KeyProbe{Clock::now(), frame};
}

void Session::ShowLatest(bool whole) {
  int64_t now_ns = 0;
  {
    std::lock_guard lock(mutex_);
    for (const pc::Frame& frame : arrived_) presenter_.Add(frame);
    arrived_.clear();
    fresh_ = false;
    // The end of the retrace the machine is in: the latest screen has stood that long.
    now_ns = static_cast<int64_t>(latest_.number + 1) * pc::Vga::kFrameNs;
  }
  const host::ShownPicture& picture = presenter_.Present(now_ns);
  presented_ns_ = now_ns;
  screen_.Show(picture, whole);
  ++presented_;
  if (probe_ && picture.number > probe_->frame) {
    latencies_.emplace_back(Ms(Clock::now() - probe_->pressed), picture.number - probe_->frame);
    probe_.reset();
  }
}

bool Session::WriteStats() {
  if (!options_.stats_file) return true;
  const AudioStats audio = audio_.stats();
  std::ostringstream text;
  text << "retraces " << latest_.number << "\n"
       << "presented " << presented_ << "\n"
       << "audio_played_bytes " << audio.played_bytes << "\n"
       << "audio_underruns " << audio.underruns << "\n"
       << "audio_dropped_bytes " << audio.dropped_bytes << "\n";
  for (const auto& [ms, frames] : latencies_) {
    text << "key_to_present_ms " << ms << " retraces " << frames << "\n";
  }
  // Made at its held place and renamed there once whole, like every other output.
  std::string error;
  if (host::WriteWholeOutput(*options_.stats_file, text.str(), error)) return true;
  Report("cannot write " + options_.stats_file->file().string() + ": " + error);
  return false;
}

bool Session::WriteKeyRecording() {
  const host::KeyRecording* recording = input_.recording();
  if (!recording) return true;
  const std::string name = options_.record_keys->file().string();
  if (const std::optional<uint64_t> cut = recording->cut_at()) {
    Report("--record-keys " + name + ": the keys from retrace " + std::to_string(*cut) +
           " on are left out, as a key script holds at most " +
           std::to_string(host::kMaxKeyScriptBytes >> 20) + " MiB");
  }
  const std::string script = recording->Script(options_.record_keys_header);
  std::string error;
  if (host::WriteWholeOutput(*options_.record_keys, script, error)) return true;
  Report("--record-keys " + name + " not written: " + error);
  return false;
}

int Session::Run(const std::function<void()>& entry) {
  std::string error;
  // The launcher takes Ctrl+C and SIGTERM itself (host/stop_signals.h).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (const std::optional<std::string> why = NoDisplay(false)) {
    Report(*why);
    return host::kCannotRunStatus;
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Report(std::string("no window can be opened: ") + SDL_GetError());
    return host::kCannotRunStatus;
  }
  if (const std::optional<std::string> why = NoDisplay(true)) {
    Report(*why);
    SDL_Quit();
    return host::kCannotRunStatus;
  }
  frame_event_ = SDL_RegisterEvents(1);
  if (!screen_.Open(options_.title.c_str(), options_.screen, error)) {
    Report("no window can be opened: " + error);
    SDL_Quit();
    return host::kCannotRunStatus;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 &&
      audio_.Open(options_.sound_rate_hz, options_.audio_buffer_ms,
                  static_cast<int>(host::RealTimePolicy::kMaxLeadNs / 1'000'000), error)) {
    audio_open_ = true;
    audio_.SetMuted(options_.mute);
  } else {
    Report("no sound: " + (error.empty() ? std::string(SDL_GetError()) : error));
  }
  UpdateTitle();
  presenter_.SetRaw(options_.raw_frames);
  screen_.Show(presenter_.Present(0), true);
  if (!options_.quiet && isatty(STDERR_FILENO)) {  // a person at a terminal, who may not know
    Report(
        "the intro is in its window; Esc on the menu ends it, Ctrl+F9 quits at once, --help "
        "lists every key");
  }

  if (options_.record_keys) input_.Record();
  machine_.SetPacer(&pacer_);
  machine_.SetHost(this);
  std::thread machine_thread([this, &entry] {
    const int status = machine_.Run(entry);
    // The program may have printed its last words after the last retrace.
    Publish(machine_.vga().Capture(), true);
    std::lock_guard lock(mutex_);
    status_ = status;
    ended_ = true;
    if (!machine_.terminated()) stopping_ = true;
    SDL_Event event{};
    event.type = frame_event_;
    SDL_PushEvent(&event);
  });

  while (!stopping_) {
    SDL_Event event;
    // A stop signal comes on no SDL queue: the loop looks for one at least every 50 ms.
    const bool mixed = presenter_.blended();
    const bool woken =
        SDL_WaitEventTimeout(&event, mixed ? kMixedRefreshMs : kStopSignalCheckMs) != 0;
    if (host::StopSignalStatus() != 0) break;
    if (!woken) {
      if (mixed && !stopping_ && MachineMovedOn()) ShowLatest(false);
      continue;
    }
    bool show = false, whole = false;
    do {
      if (event.type == frame_event_) {
        show = true;
      } else if (event.type == SDL_QUIT) {
        stopping_ = true;
      } else if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
        HandleKey(event.key);
      } else if (event.type == SDL_WINDOWEVENT &&
                 (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                  event.window.event == SDL_WINDOWEVENT_EXPOSED)) {
        show = whole = true;
      } else if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) {
        show = whole = true;
      }
    } while (!stopping_ && SDL_PollEvent(&event));
    if (TakeExplanations()) show = whole = true;
    if (show && !stopping_) ShowLatest(whole);
    if (!end_shown_ && machine_ended()) {
      end_shown_ = true;
      UpdateTitle();
    }
  }

  // Switches the machine off and wakes it from a sleep, within a long DOS service too.
  pacer_.Stop(host::kSwitchedOffStatus);
  machine_thread.join();
  machine_.SetPacer(nullptr);
  machine_.SetHost(&next_);
  // Recordings still running are finished as if their hotkey had been pressed again.
  if (recording_sound_) DoHotkey(Hotkey::kSoundRecording);
  if (video_.recording()) DoHotkey(Hotkey::kVideo);
  if (!WriteStats()) status_ = host::kCannotRunStatus;
  if (!WriteKeyRecording()) status_ = host::kCannotRunStatus;
  audio_.Close();
  SDL_Quit();
  return status_;
}

}  // namespace

int RunWindow(pc::Machine& machine, const std::function<void()>& entry,
              const WindowOptions& options, pc::MachineHost& next, std::ostream& err) {
  Session session(machine, options, next, err);
  return session.Run(entry);
}

}  // namespace window
