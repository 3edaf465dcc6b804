// What the page runs: the program's initial data segment and the code DOS enters.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace web {

struct PageProgram {
  std::vector<uint8_t> data_image;
  std::function<void()> entry;
};

}  // namespace web
