// Frames as indexed PNG pictures: colour type 3, the 256 DAC entries as the palette.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "host/dac_colour.h"
#include "host/output_place.h"
#include "platform/vga.h"

namespace host {

// Writes at file (output_place.h) frame's pixels (palette indices) with its DAC as the palette,
// each 6-bit level scaled to 8 bits. False with a reason in error when the file cannot be written.
bool WritePng(const OutputPlace& file, const pc::Frame& frame, std::string& error);

// Writes width x height 8-bit red, green, blue triples, row by row, as a truecolour PNG. False
// with a reason in error.
bool WriteRgbPng(const OutputPlace& file, int width, int height, const uint8_t* rgb,
                 std::string& error);

}  // namespace host
