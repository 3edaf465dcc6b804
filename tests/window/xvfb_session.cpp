#include "tests/window/xvfb_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace window_test {

namespace {

using namespace std::chrono_literals;

bool OnPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t at = 0;
  while (at <= dirs.size()) {
    const size_t end = dirs.find(':', at);
    const std::string dir =
        dirs.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (access((std::filesystem::path(dir) / name).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return false;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            int keep_fd = -1) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) environment.emplace_back(*e);
  environment.insert(environment.end(), env.begin(), env.end());
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (keep_fd < 0)
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return result == 0 ? pid : 0;
}

int Wait(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::optional<std::string> MissingTools() {
  if (!OnPath("Xvfb")) return "Xvfb is not installed (Debian package xvfb)";
  if (!OnPath("xdotool")) return "xdotool is not installed (Debian package xdotool)";
  return std::nullopt;
}

int RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  const pid_t pid = Spawn(args, env);
  return pid > 0 ? Wait(pid) : -1;
}

XvfbSession::XvfbSession() {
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
  if (launcher_ > 0) {
    kill(launcher_, SIGKILL);
    Wait(launcher_);
  }
  if (xvfb_ > 0) {
    kill(xvfb_, SIGTERM);
    Wait(xvfb_);
  }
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
  int status = 0;
  const pid_t r = waitpid(launcher_, &status, WNOHANG);
  if (r == 0) return true;
  launcher_ = 0;
  return false;
}

std::optional<int> XvfbSession::WaitForExit(std::chrono::milliseconds timeout) {
  for (auto end = std::chrono::steady_clock::now() + timeout;
       std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(20ms)) {
    int status = 0;
    const pid_t r = waitpid(launcher_, &status, WNOHANG);
    if (r == launcher_) {
      launcher_ = 0;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
  }
  return std::nullopt;
}

}  // namespace window_test
