/*
 * Reads the file twice through libpng: first for the pixels, converted to 8-bit RGB, then for the
 * pHYs chunk. A file that cannot be opened or decoded gives nullopt.
 */
#include "tests/window/png_reader.h"

#include <png.h>

namespace window_test {

std::optional<Picture> ReadPng(const std::filesystem::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return std::nullopt;
  // Must be set before PNG_IMAGE_SIZE, which works out the byte count from it, 3 per pixel here.
  image.format = PNG_FORMAT_RGB;
  Picture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return std::nullopt;

  // The simplified API does not give pHYs; read the chunk with the full one.
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // A libpng error inside the block jumps back here with a nonzero value, so control goes on to
  // the cleanup with phys_x and phys_y still 0.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_info(png, info);
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &x, &y, &unit)) {
      picture.phys_x = x;
      picture.phys_y = y;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return picture;
}

}  // namespace window_test
