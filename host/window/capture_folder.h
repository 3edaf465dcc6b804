// The capture folder: numbered files that are never overwritten, so a capture never replaces
// an earlier one. The folder is made at the first capture and held from then on: every file is
// made through its descriptor (host/output_place.h), so its path swapped for a link to another
// folder mid-run changes nothing.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/output_place.h"
#include "platform/dir_tree.h"
#include "platform/vga.h"

namespace window {

class CaptureFolder {
 public:
  explicit CaptureFolder(std::filesystem::path dir) : dir_(std::move(dir)) {}

  // The places of the first <stem>NNNN<suffixes[0]> (NNNN from 0001) for which no file of any
  // of the suffixes exists, in the order of suffixes. Empty with a reason in error when the
  // folder cannot be made or opened, or has no number left.
  std::vector<host::OutputPlace> Next(const std::string& stem,
                                      const std::vector<std::string>& suffixes, std::string& error);

  // The screenshot of a frame: the picture at 1600x1200 as the window shows it (4:3, sharp),
  // and the indexed picture itself with the pixel aspect in its pHYs chunk. Returns the files
  // written, or nothing with a reason in error.
  std::vector<std::filesystem::path> WriteScreenshot(const pc::Frame& frame, std::string& error);

 private:
  std::filesystem::path dir_;
  std::shared_ptr<const pc::UniqueFd> folder_;  // from the first capture on
};

}  // namespace window
