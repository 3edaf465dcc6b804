// Reads an indexed PNG back with libpng, for checking what the launcher wrote.
#pragma once

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

struct IndexedPng {
  // Set only after the last row and the end of the file have been read; the other fields count
  // only when it is true.
  bool ok = false;
  int width = 0, height = 0, color_type = -1, bit_depth = 0;
  std::vector<png_color> palette;
  std::vector<uint8_t> pixels;
};

inline IndexedPng ReadIndexedPng(const std::string& file) {
  IndexedPng result;
  std::FILE* in = std::fopen(file.c_str(), "rb");
  // A file that cannot be opened gives the default result, with ok false.
  if (!in) return result;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, so a failure in the calls below ends in this
  // cleanup.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    result.ok = false;
    return result;
  }
  png_init_io(png, in);
  png_read_info(png, info);
  result.width = static_cast<int>(png_get_image_width(png, info));
  result.height = static_cast<int>(png_get_image_height(png, info));
  result.color_type = png_get_color_type(png, info);
  result.bit_depth = png_get_bit_depth(png, info);
  png_colorp palette = nullptr;
  int entries = 0;
  // The palette belongs to libpng and goes away with the read struct, so it is copied.
  if (png_get_PLTE(png, info, &palette, &entries))
    result.palette.assign(palette, palette + entries);
  // One byte per pixel with no conversion requested, so the image must be 8-bit indexed.
  result.pixels.resize(static_cast<size_t>(result.width) * result.height);
  for (int y = 0; y < result.height; ++y) {
    png_read_row(png, result.pixels.data() + static_cast<size_t>(y) * result.width, nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(in);
  result.ok = true;
  return result;
}
