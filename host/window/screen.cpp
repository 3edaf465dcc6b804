#include "host/window/screen.h"

#include <algorithm>
#include <string>
#include <utility>

namespace window {

namespace {

constexpr Size kMinimumWindow{640, 480};
constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER, for glGetString

// Whether renderer is OpenGL that a software rasterizer implements (Mesa's llvmpipe and
// softpipe, its older swrast).
bool OpenGlInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  const std::string name = info.name;
  if (name.rfind("opengl", 0) != 0) return false;  // opengl, opengles2: a context is current
  using GetString = const unsigned char* (*)(unsigned);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* gl_renderer = get_string ? get_string(kGlRenderer) : nullptr;
  if (!gl_renderer) return false;
  const std::string text = reinterpret_cast<const char*>(gl_renderer);
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer"}) {
    if (text.find(soft) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

Screen::~Screen() {
  if (bar_texture_) SDL_DestroyTexture(bar_texture_);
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
  // SDL's software renderer draws into the window's own image (shared memory with the X
  // server), not into a texture that OpenGL then draws again; no other renderer uses it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Full screen from the start: the window is made covering the display, borderless, and
  // keeps the centred place of its windowed size for Alt+Enter.
  SDL_Rect display{};
  if (SDL_GetDisplayBounds(0, &display) != 0) display = SDL_Rect{0, 0, size.w, size.h};
  windowed_ = Rect{display.x + (display.w - size.w) / 2, display.y + (display.h - size.h) / 2,
                   size.w, size.h};
  full_screen_ = options.full_screen;
  const Rect first = full_screen_ ? Rect{display.x, display.y, display.w, display.h} : windowed_;
  window_ = SDL_CreateWindow(
      title.c_str(), first.x, first.y, first.w, first.h,
      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (full_screen_ ? SDL_WINDOW_BORDERLESS : 0));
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
  if (renderer_ && OpenGlInSoftware(renderer_)) {
    // OpenGL without a GPU (Mesa's llvmpipe, a virtual display) shades every pixel of every
    // pass and then copies the result into the window's image; painting the picture straight
    // into the window's shared-memory image, and only where it changed, is far cheaper.
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  if (!renderer_) {
    SDL_ClearError();
    if (!SDL_GetWindowSurface(window_)) {
      error = SDL_GetError();
      return false;
    }
  }
  return true;
}

void Screen::SetTitle(const std::string& title) {
  SDL_SetWindowTitle(window_, title.c_str());
}

void Screen::SetMessages(std::vector<std::string> lines) {
  messages_ = std::move(lines);
  bar_stale_ = true;
}

bool Screen::UpdateBar(Size output) {
  if (!bar_stale_ && output == bar_output_) return false;
  bar_ = PaintBar(messages_, output.w, output.h);
  bar_output_ = output;
  bar_stale_ = false;
  return true;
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

void Screen::Show(const host::ShownPicture& picture, bool whole) {
  if (renderer_) {
    ShowWithRenderer(picture);
  } else {
    ShowOnSurface(picture, whole);
  }
}

void Screen::ShowWithRenderer(const host::ShownPicture& shown) {
  const Size picture{shown.width, shown.height};
  Size output{};
  SDL_GetRendererOutputSize(renderer_, &output.w, &output.h);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (output.w > 0 && output.h > 0 && UpdateBar(output) && bar_.size.h > 0) {
    if (Reserve(bar_texture_, bar_texture_size_, bar_.size, SDL_TEXTUREACCESS_STREAMING,
                SDL_ScaleModeNearest)) {
      SDL_UpdateTexture(bar_texture_, nullptr, bar_.argb.data(), bar_.size.w * 4);
    }
  }
  if (bar_.size.h > 0 && bar_texture_ && bar_texture_size_ == bar_.size) {
    const SDL_Rect bar{0, 0, bar_.size.w, bar_.size.h};
    SDL_RenderCopy(renderer_, bar_texture_, nullptr, &bar);
  }
  if (picture.w > 0 && picture.h > 0 && output.w > 0 && output.h > 0) {
    const Layout layout = LayOutBelowBar(picture, output, scaling_, bar_.size.h);
    if (Reserve(picture_, picture_size_, picture, SDL_TEXTUREACCESS_STREAMING,
                SDL_ScaleModeNearest) &&
        Reserve(intermediate_, intermediate_size_, layout.intermediate, SDL_TEXTUREACCESS_TARGET,
                SDL_ScaleModeLinear)) {
      SDL_UpdateTexture(picture_, nullptr, shown.argb.data(), picture.w * 4);
      SDL_SetRenderTarget(renderer_, intermediate_);
      SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      const SDL_Rect dest{layout.dest.x, layout.dest.y, layout.dest.w, layout.dest.h};
      SDL_RenderCopy(renderer_, intermediate_, nullptr, &dest);
    }
  }
  SDL_RenderPresent(renderer_);
}

void Screen::ShowOnSurface(const host::ShownPicture& picture, bool whole) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface || surface->w <= 0 || surface->h <= 0) return;
  const Size output{surface->w, surface->h};
  if (surface != surface_ || output != canvas_size_) {
    // A new image (the window was resized, or went full screen): it holds nothing yet.
    surface_ = surface;
    canvas_size_ = output;
    canvas_.assign(static_cast<size_t>(output.w) * output.h, 0);
    whole = true;
  }
  // The bar takes the top rows of the window's image; the picture is painted into the rest.
  if (UpdateBar(output)) whole = true;
  if (whole) std::copy(bar_.argb.begin(), bar_.argb.end(), canvas_.begin());
  const int top = std::min(bar_.size.h, output.h - 1);
  const Size below{output.w, output.h - top};
  const Layout layout = picture.width > 0 && picture.height > 0
                            ? LayOut({picture.width, picture.height}, below, scaling_)
                            : Layout{};
  Rect changed = painter_.Paint(
      picture, layout,
      Canvas{canvas_.data() + static_cast<size_t>(top) * output.w, output.w, below}, whole);
  changed.y += top;
  if (whole) changed = Rect{0, 0, output.w, output.h};
  if (changed.w <= 0 || changed.h <= 0) return;
  const uint32_t* from = canvas_.data() + static_cast<size_t>(changed.y) * output.w + changed.x;
  auto* to = static_cast<uint8_t*>(surface->pixels) +
             static_cast<size_t>(changed.y) * surface->pitch +
             static_cast<size_t>(changed.x) * surface->format->BytesPerPixel;
  SDL_ConvertPixels(changed.w, changed.h, SDL_PIXELFORMAT_ARGB8888, from, output.w * 4,
                    surface->format->format, to, surface->pitch);
  const SDL_Rect rect{changed.x, changed.y, changed.w, changed.h};
  SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
}

void Screen::ToggleFullScreen() {
  if (!full_screen_) {
    SDL_Rect display{};
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &display) != 0)
      return;
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, display.x, display.y);
    SDL_SetWindowSize(window_, display.w, display.h);
    full_screen_ = true;
  } else {
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    full_screen_ = false;
  }
}

}  // namespace window
