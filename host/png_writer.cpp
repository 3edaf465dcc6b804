#include "host/png_writer.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace host {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// What one PNG holds: its size and colour type, the rows of samples, and for palette pictures
// the palette.
struct PngLayout {
  int width = 0;
  int height = 0;
  int colour_type = PNG_COLOR_TYPE_RGB;
  png_color* palette = nullptr;  // 256 entries, for PNG_COLOR_TYPE_PALETTE
  bool vga_aspect = false;       // records the VGA's pixel aspect
  png_bytep* rows = nullptr;
};

// libpng reports errors by longjmp; only plain data lives in this frame. Returns the reason of
// a failure, or null.
const char* WritePngStream(std::FILE* out, const PngLayout& layout) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return "out of memory";
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "libpng could not write it";
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width),
               static_cast<png_uint_32>(layout.height), 8, layout.colour_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (layout.palette) png_set_PLTE(png, info, layout.palette, 256);
  // A VGA pixel on a 4:3 tube is 1.2 times taller than wide: 6 pixels across per 5 down.
  if (layout.vga_aspect) png_set_pHYs(png, info, 6, 5, PNG_RESOLUTION_UNKNOWN);
  png_write_info(png, info);
  png_write_image(png, layout.rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return nullptr;
}

// Writes the PNG at place. False with a reason in error.
bool WritePngFile(const OutputPlace& place, const PngLayout& layout, std::string& error) {
  PlacedFile file;
  if (!file.Create(place, error)) return false;
  const int fd = fcntl(file.fd(), F_DUPFD_CLOEXEC, 0);
  std::unique_ptr<std::FILE, FileCloser> out(fd >= 0 ? fdopen(fd, "wb") : nullptr);
  if (!out) {
    error = std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  if (const char* failure = WritePngStream(out.get(), layout)) {
    error = failure;
    return false;
  }
  if (std::fclose(out.release()) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return file.Commit(error);
}

// Pointers to the height rows of stride bytes each that start at bytes.
std::vector<png_bytep> Rows(const uint8_t* bytes, int height, size_t stride) {
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  auto* first = const_cast<uint8_t*>(bytes);
  for (int y = 0; y < height; ++y) rows[y] = first + static_cast<size_t>(y) * stride;
  return rows;
}

}  // namespace

bool WritePng(const OutputPlace& file, const pc::Frame& frame, std::string& error) {
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.pixels.size() != static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height)) {
    error = "the frame has no picture";
    return false;
  }
  png_color palette[256];
  for (int i = 0; i < 256; ++i) {
    palette[i] = png_color{DacTo8Bit(frame.dac[i * 3]), DacTo8Bit(frame.dac[i * 3 + 1]),
                           DacTo8Bit(frame.dac[i * 3 + 2])};
  }
  std::vector<png_bytep> rows =
      Rows(frame.pixels.data(), frame.height, static_cast<size_t>(frame.width));
  return WritePngFile(
      file,
      PngLayout{frame.width, frame.height, PNG_COLOR_TYPE_PALETTE, palette, true, rows.data()},
      error);
}

bool WriteRgbPng(const OutputPlace& file, int width, int height, const uint8_t* rgb,
                 std::string& error) {
  std::vector<png_bytep> rows = Rows(rgb, height, static_cast<size_t>(width) * 3);
  return WritePngFile(
      file, PngLayout{width, height, PNG_COLOR_TYPE_RGB, nullptr, false, rows.data()}, error);
}

}  // namespace host
