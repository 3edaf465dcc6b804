// VELDRIN.CFG from its text source: sound on or off, the card's port, IRQ and DMA channel.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

namespace databuilder {

std::array<uint8_t, 4> BuildConfig(const std::filesystem::path& source);

}  // namespace databuilder
