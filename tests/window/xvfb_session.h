// A virtual X display for tests of the real window: Xvfb, the launcher started on it with
// SDL's disk audio driver, key presses through xdotool and the window manager's close request.
//
// Nothing here may hang a test or leave a process behind: every program runs in a process
// group of its own that is ended when the session ends (and by the kernel when the test process
// dies), a program run to its end is given kProgramTimeout, an X error about a window that has
// gone is reported and ignored, and a session's watchdog fails a test that runs too long and
// ends its programs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace window_test {

// Why the window tests cannot run here (no Xvfb or xdotool), or nothing.
std::optional<std::string> MissingTools();

inline constexpr std::chrono::seconds kProgramTimeout{120};
inline constexpr std::chrono::seconds kTestTimeout{150};  // below ctest's 180 s

// Runs a program to its end; returns its exit status, or -1 when it could not be run or did
// not end within kProgramTimeout (a failure of the test; its process group is killed).
int RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env = {});

// Fails the test and kills every program started when it has not been destroyed within its
// timeout; exits the test process if the test still does not finish.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds timeout);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::thread thread_;
};

class XvfbSession {
 public:
  XvfbSession();  // starts Xvfb; display() is empty when it did not start
  ~XvfbSession();
  XvfbSession(const XvfbSession&) = delete;
  XvfbSession& operator=(const XvfbSession&) = delete;

  const std::string& display() const { return display_; }

  // Starts the launcher on the display with args; the disk audio driver writes audio_file.
  bool Launch(const std::vector<std::string>& args, const std::filesystem::path& audio_file);
  // The window of the launcher, once it has been mapped (0 after the timeout).
  unsigned long WaitForWindow(std::chrono::milliseconds timeout);
  // xdotool keydown, a pause as a person's press lasts, keyup.
  void Press(const std::string& key);
  // Taps key count times with no pause at all, as a tool or a remote desktop sends them.
  void QuickTaps(const std::string& key, int count);
  // Holds the keys of a combination and releases them, as xdotool key does.
  void Chord(const std::string& keys);
  // Sends WM_DELETE_WINDOW to the window, as a window manager's close button does.
  void RequestClose(unsigned long window);
  // Resizes the window through the X server.
  void Resize(unsigned long window, int w, int h);
  // The window's title; empty when it has none or cannot be read.
  std::string WindowName(unsigned long window);
  // The window's pixels as 0xRRGGBB, rows top down, with its size; nothing when they cannot
  // be read.
  struct Pixels {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
  };
  std::optional<Pixels> WindowPixels(unsigned long window);
  // Sends signal to the launcher, as Ctrl+C at a terminal or kill does.
  void Signal(int signal);
  // Waits for the launcher to end: its exit status, or nothing after the timeout.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
  bool running();

 private:
  std::vector<std::string> Env() const;

  Watchdog watchdog_{kTestTimeout};
  pid_t xvfb_ = 0;
  pid_t launcher_ = 0;
  std::string display_;
  std::filesystem::path audio_file_;
};

}  // namespace window_test
