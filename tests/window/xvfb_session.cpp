#include "tests/window/xvfb_session.h"

// gtest before Xlib, whose macros (None, Bool) would break gtest's templates.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

extern char** environ;

namespace window_test {

namespace {

using namespace std::chrono_literals;

// The program's file: name itself when it holds a slash, else the first one on PATH.
std::optional<std::string> FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) {
    return access(name.c_str(), X_OK) == 0 ? std::optional(name) : std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t at = 0;
  while (at <= dirs.size()) {
    const size_t end = dirs.find(':', at);
    const std::string dir =
        dirs.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const std::filesystem::path file = std::filesystem::path(dir) / name;
    if (access(file.c_str(), X_OK) == 0) return file.string();
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return std::nullopt;
}

// The process groups of the programs started and not yet waited for: each program leads a
// group of its own, so ending the group ends whatever it started too.
std::mutex groups_mutex;
std::set<pid_t> groups;

void KillGroups(int signal) {
  std::lock_guard lock(groups_mutex);
  for (pid_t group : groups) kill(-group, signal);
}

// A request about a window that has gone meanwhile (the launcher's windows come and go) is no
// reason to end the test process, which Xlib's default handler would do.
int IgnoreXError(Display*, XErrorEvent* error) {
  std::fprintf(stderr, "window test: X error %d on request %d ignored\n", error->error_code,
               error->request_code);
  return 0;
}

// The X server is gone: Xlib cannot go on, so the test process ends, and the programs with it.
int EndOnXServerLoss(Display*) {
  std::fprintf(stderr, "window test: the connection to the X server was lost\n");
  KillGroups(SIGKILL);
  _exit(1);
}

// Starts a program in a process group of its own, which the kernel kills when the test
// process dies, however it dies. Its standard output goes to /dev/null unless keep_fd is given
// (a descriptor it inherits). 0 when it could not be started.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            int keep_fd = -1) {
  const std::optional<std::string> program = FindProgram(args.at(0));
  if (!program) return 0;
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) environment.emplace_back(*e);
  environment.insert(environment.end(), env.begin(), env.end());
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  const pid_t parent = getpid();
  std::lock_guard lock(groups_mutex);
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    if (keep_fd < 0) {
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, STDOUT_FILENO);
    }
    execve(program->c_str(), argv.data(), envp.data());
    _exit(127);
  }
  if (pid < 0) return 0;
  setpgid(pid, pid);  // from this side too, so the group exists before anyone signals it
  groups.insert(pid);
  return pid;
}

// The exit status (128 + the signal for a killed program) once pid has ended, or nothing
// when it has not ended by the deadline.
std::optional<int> WaitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || r < 0) {
      std::lock_guard lock(groups_mutex);
      groups.erase(pid);
      if (r < 0) return -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(10ms);
  }
}

// Ends pid's group: first with signal, then, after grace, for good.
void EndGroup(pid_t pid, int signal, std::chrono::milliseconds grace) {
  kill(-pid, signal);
  if (WaitUntil(pid, std::chrono::steady_clock::now() + grace)) {
    kill(-pid, SIGKILL);  // what the program started may outlive it
    return;
  }
  kill(-pid, SIGKILL);
  WaitUntil(pid, std::chrono::steady_clock::time_point::max());
}

}  // namespace

std::optional<std::string> MissingTools() {
  if (!FindProgram("Xvfb")) return "Xvfb is not installed (Debian package xvfb)";
  if (!FindProgram("xdotool")) return "xdotool is not installed (Debian package xdotool)";
  return std::nullopt;
}

int RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  const pid_t pid = Spawn(args, env);
  if (pid <= 0) return -1;
  if (const auto status = WaitUntil(pid, std::chrono::steady_clock::now() + kProgramTimeout)) {
    return *status;
  }
  ADD_FAILURE() << args[0] << " did not end within " << kProgramTimeout.count() << " s";
  EndGroup(pid, SIGKILL, 0ms);
  return -1;
}

Watchdog::Watchdog(std::chrono::seconds timeout)
    : thread_([this, timeout] {
        std::unique_lock lock(mutex_);
        if (done_changed_.wait_for(lock, timeout, [this] { return done_; })) return;
        ADD_FAILURE() << "the test did not finish within " << timeout.count()
                      << " s: its programs are ended";
        KillGroups(SIGKILL);
        // Ending the programs unblocks every wait of the test; if it still does not finish,
        // the process ends rather than hang.
        if (done_changed_.wait_for(lock, 10s, [this] { return done_; })) return;
        std::fprintf(stderr, "window test: still not finished, exiting\n");
        _exit(1);
      }) {}

Watchdog::~Watchdog() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  done_changed_.notify_all();
  thread_.join();
}

XvfbSession::XvfbSession() {
  XSetErrorHandler(IgnoreXError);
  XSetIOErrorHandler(EndOnXServerLoss);
  int fds[2];
  if (pipe(fds) != 0) return;
  xvfb_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                 "-nolisten", "tcp"},
                {}, fds[1]);
  close(fds[1]);
  char buffer[32] = {};
  ssize_t n = xvfb_ > 0 ? read(fds[0], buffer, sizeof buffer - 1) : 0;
  close(fds[0]);
  if (n > 0) display_ = ":" + std::string(buffer, strcspn(buffer, "\n"));
}

XvfbSession::~XvfbSession() {
  if (launcher_ > 0) EndGroup(launcher_, SIGKILL, 0ms);
  if (xvfb_ > 0) EndGroup(xvfb_, SIGTERM, 2000ms);
}

std::vector<std::string> XvfbSession::Env() const {
  return {"DISPLAY=" + display_, "SDL_AUDIODRIVER=disk",
          "SDL_DISKAUDIOFILE=" + audio_file_.string()};
}

bool XvfbSession::Launch(const std::vector<std::string>& args,
                         const std::filesystem::path& audio_file) {
  audio_file_ = audio_file;
  std::vector<std::string> argv{VELDRIN_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  launcher_ = Spawn(argv, Env());
  return launcher_ > 0;
}

std::string XvfbSession::WindowName(unsigned long window) {
  Display* x = XOpenDisplay(display_.c_str());
  if (!x) return {};
  std::string title;
  char* name = nullptr;
  if (XFetchName(x, window, &name) && name) {
    title = name;
    XFree(name);
  }
  XCloseDisplay(x);
  return title;
}

std::optional<XvfbSession::Pixels> XvfbSession::WindowPixels(unsigned long window) {
  Display* x = XOpenDisplay(display_.c_str());
  if (!x) return std::nullopt;
  std::optional<Pixels> pixels;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(x, window, &attributes)) {
    if (XImage* image =
            XGetImage(x, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap)) {
      pixels.emplace();
      pixels->width = attributes.width;
      pixels->height = attributes.height;
      for (int py = 0; py < attributes.height; ++py) {
        for (int px = 0; px < attributes.width; ++px) {
          pixels->rgb.push_back(static_cast<uint32_t>(XGetPixel(image, px, py)) & 0xFFFFFF);
        }
      }
      XDestroyImage(image);
    }
  }
  XCloseDisplay(x);
  return pixels;
}

void XvfbSession::Signal(int signal) {
  if (launcher_ > 0) kill(launcher_, signal);
}

unsigned long XvfbSession::WaitForWindow(std::chrono::milliseconds timeout) {
  Display* x = XOpenDisplay(display_.c_str());
  if (!x) return 0;
  unsigned long found = 0;
  for (auto end = std::chrono::steady_clock::now() + timeout;
       !found && std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(50ms)) {
    Window root_return, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, DefaultRootWindow(x), &root_return, &parent, &children, &count)) continue;
    for (unsigned int i = 0; i < count && !found; ++i) {
      char* name = nullptr;
      XWindowAttributes attributes;
      if (XFetchName(x, children[i], &name) && name) {
        if (std::strncmp(name, "VeldriN", 7) == 0 &&
            XGetWindowAttributes(x, children[i], &attributes) &&
            attributes.map_state == IsViewable) {
          found = children[i];
        }
        XFree(name);
      }
    }
    if (children) XFree(children);
  }
  XCloseDisplay(x);
  return found;
}

void XvfbSession::Press(const std::string& key) {
  RunProgram({"xdotool", "keydown", key}, Env());
  std::this_thread::sleep_for(120ms);
  RunProgram({"xdotool", "keyup", key}, Env());
  std::this_thread::sleep_for(120ms);
}

void XvfbSession::QuickTaps(const std::string& key, int count) {
  std::vector<std::string> args{"xdotool", "key", "--delay", "0"};
  for (int i = 0; i < count; ++i) args.push_back(key);
  RunProgram(args, Env());
}

void XvfbSession::Chord(const std::string& keys) {
  RunProgram({"xdotool", "key", "--delay", "100", keys}, Env());
  std::this_thread::sleep_for(100ms);
}

void XvfbSession::RequestClose(unsigned long window) {
  Display* x = XOpenDisplay(display_.c_str());
  if (!x) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, window, False, NoEventMask, &event);
  XFlush(x);
  XCloseDisplay(x);
}

void XvfbSession::Resize(unsigned long window, int w, int h) {
  Display* x = XOpenDisplay(display_.c_str());
  if (!x) return;
  XResizeWindow(x, window, static_cast<unsigned>(w), static_cast<unsigned>(h));
  XFlush(x);
  XCloseDisplay(x);
}

bool XvfbSession::running() {
  if (launcher_ <= 0) return false;
  if (!WaitUntil(launcher_, std::chrono::steady_clock::now())) return true;
  launcher_ = 0;
  return false;
}

std::optional<int> XvfbSession::WaitForExit(std::chrono::milliseconds timeout) {
  if (launcher_ <= 0) return std::nullopt;
  const std::optional<int> status =
      WaitUntil(launcher_, std::chrono::steady_clock::now() + timeout);
  if (status) launcher_ = 0;
  return status;
}

}  // namespace window_test
