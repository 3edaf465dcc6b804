// The window and what it shows: each frame through the DAC, scaled as a CRT showed it.
//
// The frame goes into a texture of its own size, is drawn with nearest-neighbour filtering
// into an intermediate texture at a whole multiple of that size, and the intermediate is drawn
// with linear filtering into the picture's place in the window, black bars around it.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "host/window/geometry.h"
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
  // Draws frame and presents it.
  void Show(const pc::Frame& frame);
  // Borderless desktop full screen, and back to the window at the size it had.
  void ToggleFullScreen();
  uint32_t window_id() const { return SDL_GetWindowID(window_); }

 private:
  // Makes texture hold a w x h texture of the given access and scale mode.
  bool Reserve(SDL_Texture*& texture, Size& size, Size wanted, int access, SDL_ScaleMode mode);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;
  SDL_Texture* intermediate_ = nullptr;
  Size picture_size_, intermediate_size_;
  ScalingMode scaling_;
  Size windowed_size_;  // the window's size before it went full screen
  std::vector<uint32_t> argb_;
};

}  // namespace window
