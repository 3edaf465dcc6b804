// Writing the launcher's output files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>

namespace host {

// Writes the parts one after the other as the file's whole contents. False with a reason in
// error when the file cannot be written.
bool WriteFileBytes(const std::filesystem::path& file,
                    std::initializer_list<std::span<const uint8_t>> parts, std::string& error);

}  // namespace host
