// The smallest song the player plays through: every pattern plays one note of instrument 1 on
// its first row and channel, and the orders list the patterns once each, in turn.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tools/s3m/s3m_writer.h"

inline s3m::Module OneNoteSong(std::vector<s3m::Instrument> instruments, int patterns = 1,
                               int channels = 2) {
  s3m::Module m;
  m.channels = channels;
  m.instruments = std::move(instruments);
  m.patterns.resize(static_cast<size_t>(patterns));
  for (int p = 0; p < patterns; ++p) {
    m.patterns[static_cast<size_t>(p)].rows[0][0] = {s3m::Note(4, 0), 1, 40, 0, 0};
    m.orders.push_back(static_cast<uint8_t>(p));
  }
  m.orders.push_back(255);
  return m;
}
