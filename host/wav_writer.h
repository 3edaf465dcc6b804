// The card's output as a WAV file: 8-bit unsigned mono PCM.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace host {

// The rate at which the intro's time constant makes the card play: 1,000,000 / 22 Hz.
inline constexpr uint32_t kWavRateHz = 45455;

// False with a reason in error when the file cannot be written.
bool WriteWav(const std::filesystem::path& file, std::span<const uint8_t> samples, uint32_t rate_hz,
              std::string& error);

}  // namespace host
