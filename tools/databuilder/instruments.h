// The song's instruments from their text source: one line per instrument, its number, a name
// and the synthesis parameters as key=value words.
#pragma once

#include <filesystem>
#include <vector>

#include "tools/s3m/s3m_writer.h"

namespace databuilder {

std::vector<s3m::Instrument> BuildInstruments(const std::filesystem::path& source);

}  // namespace databuilder
