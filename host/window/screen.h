// The window and what it shows: each frame through the DAC, scaled as a CRT showed it.
//
// With a renderer on a GPU the frame goes into a texture of its own size, is drawn with
// nearest-neighbour filtering into an intermediate texture at a whole multiple of that size,
// and the intermediate is drawn with linear filtering into the picture's place in the window,
// black bars around it. Without one the picture is painted the same way on the CPU into the
// window's own image, and only the part of it that changed is painted and handed to the
// display.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "host/presenter.h"
#include "host/window/geometry.h"
#include "host/window/message_bar.h"
#include "host/window/picture_painter.h"
#include "platform/vga.h"

namespace window {

struct ScreenOptions {
  bool full_screen = false;
  Size window_size;  // zero: the default size for the desktop
  ScalingMode scaling;
};

class Screen {
 public:
  Screen() = default;
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Opens the window, titled title. False with SDL's reason in error.
  bool Open(const std::string& title, const ScreenOptions& options, std::string& error);
  void SetTitle(const std::string& title);
  // The lines of the bar above the picture; none: no bar, the picture has the whole window.
  // Shown from the next Show on, which must be a whole one.
  void SetMessages(std::vector<std::string> lines);
  // Draws picture and presents it: all of it when whole, else what changed since the last call.
  void Show(const host::ShownPicture& picture, bool whole);
  // Full screen as a borderless window covering the display, and back to the window at the
  // place and size it had. A window of the display's size rather than SDL's desktop full
  // screen: that one asks the window manager, and without one the window keeps its size while
  // SDL lays the picture out for the display.
  void ToggleFullScreen();
  uint32_t window_id() const { return SDL_GetWindowID(window_); }

 private:
  // Makes texture hold a w x h texture of the given access and scale mode.
  bool Reserve(SDL_Texture*& texture, Size& size, Size wanted, int access, SDL_ScaleMode mode);
  void ShowWithRenderer(const host::ShownPicture& picture);
  void ShowOnSurface(const host::ShownPicture& picture, bool whole);
  // Makes bar_ the bar of messages_ for an output of the given size; true when it changed.
  bool UpdateBar(Size output);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;
  SDL_Texture* intermediate_ = nullptr;
  SDL_Texture* bar_texture_ = nullptr;
  Size bar_texture_size_;
  std::vector<std::string> messages_;
  BarImage bar_;
  Size bar_output_;  // the output bar_ was painted for
  bool bar_stale_ = false;
  Size picture_size_, intermediate_size_;
  ScalingMode scaling_;
  bool full_screen_ = false;
  Rect windowed_;  // the window's place and size before it went full screen
  // Without a renderer: the window's image as painted, and the surface it was last copied to.
  PicturePainter painter_;
  std::vector<uint32_t> canvas_;
  Size canvas_size_;
  SDL_Surface* surface_ = nullptr;
};

}  // namespace window
