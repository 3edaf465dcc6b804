#include "host/window/screen.h"

#include "host/window/frame_image.h"

namespace window {

namespace {

constexpr Size kMinimumWindow{640, 480};

}  // namespace

Screen::~Screen() {
  if (intermediate_) SDL_DestroyTexture(intermediate_);
  if (picture_) SDL_DestroyTexture(picture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

bool Screen::Open(const std::string& title, const ScreenOptions& options, std::string& error) {
  scaling_ = options.scaling;
  Size size = options.window_size;
  if (size.w <= 0 || size.h <= 0) {
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0)
      desktop = SDL_DisplayMode{0, 1280, 960, 0, nullptr};
    size = DefaultWindowSize(Size{desktop.w, desktop.h}, scaling_.aspect);
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.full_screen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w,
                             size.h, flags);
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kMinimumWindow.w, kMinimumWindow.h);
  // Presenting in step with the display drops the frames it cannot show; the machine keeps
  // its own rate on its own thread.
  renderer_ =
      SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
  if (!renderer_) {
    error = SDL_GetError();
    return false;
  }
  return true;
}

void Screen::SetTitle(const std::string& title) {
  SDL_SetWindowTitle(window_, title.c_str());
}

bool Screen::Reserve(SDL_Texture*& texture, Size& size, Size wanted, int access,
                     SDL_ScaleMode mode) {
  if (texture && size == wanted) return true;
  if (texture) SDL_DestroyTexture(texture);
  texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, access, wanted.w, wanted.h);
  size = texture ? wanted : Size{};
  if (!texture) return false;
  SDL_SetTextureScaleMode(texture, mode);
  return true;
}

void Screen::Show(const pc::Frame& frame) {
  const Size picture{frame.width, frame.height};
  Size output{};
  SDL_GetRendererOutputSize(renderer_, &output.w, &output.h);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (picture.w > 0 && picture.h > 0 && output.w > 0 && output.h > 0) {
    const Layout layout = LayOut(picture, output, scaling_);
    if (Reserve(picture_, picture_size_, picture, SDL_TEXTUREACCESS_STREAMING,
                SDL_ScaleModeNearest) &&
        Reserve(intermediate_, intermediate_size_, layout.intermediate, SDL_TEXTUREACCESS_TARGET,
                SDL_ScaleModeLinear)) {
      ToArgb(frame, argb_);
      SDL_UpdateTexture(picture_, nullptr, argb_.data(), picture.w * 4);
      SDL_SetRenderTarget(renderer_, intermediate_);
      SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      const SDL_Rect dest{layout.dest.x, layout.dest.y, layout.dest.w, layout.dest.h};
      SDL_RenderCopy(renderer_, intermediate_, nullptr, &dest);
    }
  }
  SDL_RenderPresent(renderer_);
}

void Screen::ToggleFullScreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (!full) {
    SDL_GetWindowSize(window_, &windowed_size_.w, &windowed_size_.h);
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(window_, 0);
    if (windowed_size_.w > 0) SDL_SetWindowSize(window_, windowed_size_.w, windowed_size_.h);
  }
}

}  // namespace window
