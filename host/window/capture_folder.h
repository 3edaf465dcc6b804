// The capture folder: numbered files that are never overwritten, so a capture never replaces
// an earlier one.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/vga.h"

namespace window {

// The first dir/<stem>NNNN<suffixes[0]> (NNNN from 0001) for which no file of any of the
// suffixes exists, creating dir when needed; the paths are given in the order of suffixes.
// Empty with a reason in error when dir cannot be made.
std::vector<std::filesystem::path> NextCaptureFiles(const std::filesystem::path& dir,
                                                    const std::string& stem,
                                                    const std::vector<std::string>& suffixes,
                                                    std::string& error);

// The screenshot of a frame: the picture at 1600x1200 as the window shows it (4:3, sharp),
// and the indexed picture itself with the pixel aspect in its pHYs chunk. Returns the files
// written, or nothing with a reason in error.
std::vector<std::filesystem::path> WriteScreenshot(const std::filesystem::path& dir,
                                                   const pc::Frame& frame, std::string& error);

}  // namespace window
