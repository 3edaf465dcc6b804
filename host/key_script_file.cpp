#include "host/key_script_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/key_script.h"
#include "host/option_values.h"

namespace host {

namespace {

std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

bool IsText(unsigned char c) {
  return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::string ReadKeyScriptFile(const std::filesystem::path& file) {
  const std::string name = file.string();
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(name.c_str(), "rb"),
                                                           std::fclose);
  if (!in) throw OptionValueError("cannot read " + name + ": " + std::strerror(errno));
  // One byte more than a script may hold tells a file that is too large, whatever it is (a
  // pipe, a device, a file that grows).
  std::string text(kMaxKeyScriptBytes + 1, '\0');
  const size_t read = std::fread(text.data(), 1, text.size(), in.get());
  if (std::ferror(in.get()))
    throw OptionValueError("cannot read " + name + ": " + std::strerror(errno));
  if (read > kMaxKeyScriptBytes) {
    throw OptionValueError(name + " is larger than a key script may be (" +
                           std::to_string(kMaxKeyScriptBytes >> 20) + " MiB)");
  }
  text.resize(read);
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!IsText(c) || c == 0x7F) {
      throw OptionValueError(name + " is not a key script: it holds the byte " + Hex(c) +
                             " at offset " + std::to_string(i) + ", which is not text");
    }
  }
  return text;
}

}  // namespace host
