#include "host/png_writer.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace host {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng reports errors by longjmp; only plain data lives in this frame. Returns the reason of
// a failure, or null.
const char* WritePngStream(std::FILE* out, const pc::Frame& frame, png_color* palette,
                           png_bytep* rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return "out of memory";
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "libpng could not write it";
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width),
               static_cast<png_uint_32>(frame.height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 256);
  // A VGA pixel on a 4:3 tube is 1.2 times taller than wide: 6 pixels across per 5 down.
  png_set_pHYs(png, info, 6, 5, PNG_RESOLUTION_UNKNOWN);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return nullptr;
}

}  // namespace

bool WritePng(const std::filesystem::path& file, const pc::Frame& frame, std::string& error) {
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
  std::vector<png_bytep> rows(static_cast<size_t>(frame.height));
  auto* pixels = const_cast<uint8_t*>(frame.pixels.data());
  for (int y = 0; y < frame.height; ++y) rows[y] = pixels + static_cast<size_t>(y) * frame.width;

  std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.c_str(), "wb"));
  if (!out) {
    error = std::strerror(errno);
    return false;
  }
  if (const char* failure = WritePngStream(out.get(), frame, palette, rows.data())) {
    error = failure;
    return false;
  }
  if (std::fclose(out.release()) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace host
