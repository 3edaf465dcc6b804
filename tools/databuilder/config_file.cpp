/*
 * Turns key and value lines into four bytes: each line is checked and encoded as it is read,
 * stored under its key, and laid out in a fixed order at the end, so the source's line order does
 * not matter. A line that breaks a rule throws.
 */
#include "tools/databuilder/config_file.h"

#include <map>
#include <string>

#include "tools/databuilder/source_text.h"

namespace databuilder {

// Lines "sound on|off", "port 2x0" (hex), "irq N", "dma N", each exactly once.
std::array<uint8_t, 4> BuildConfig(const std::filesystem::path& source) {
  std::map<std::string, uint8_t> values;
  for (const SourceLine& line : ReadSourceLines(source)) {
    const auto words = SplitWords(line.text);
    if (words.size() != 2) throw SourceError(line, "expected a key and one value");
    const std::string& key = words[0];
    const std::string& value = words[1];
    uint8_t byte = 0;
    if (key == "sound") {
      if (value != "on" && value != "off") throw SourceError(line, "sound is on or off");
      byte = value == "on" ? 1 : 0;
    } else if (key == "port") {
      // The byte is the port's low eight bits, and the match is on text, so "220" gives 0x20 but
      // "0x220" is refused.
      static const std::map<std::string, uint8_t> kPorts = {
          {"200", 0x00}, {"210", 0x10}, {"220", 0x20}, {"230", 0x30}, {"240", 0x40}, {"250", 0x50}};
      const auto it = kPorts.find(value);
      if (it == kPorts.end()) throw SourceError(line, "port is one of 200, 210, ... 250");
      byte = it->second;
    } else if (key == "irq") {
      byte = static_cast<uint8_t>(ParseInt(line, value, 2, 7));
      if (byte != 2 && byte != 3 && byte != 5 && byte != 7)
        throw SourceError(line, "irq is 2, 3, 5 or 7");
    } else if (key == "dma") {
      byte = static_cast<uint8_t>(ParseInt(line, value, 1, 3));
      if (byte == 2) throw SourceError(line, "dma is 1 or 3");
    } else {
      throw SourceError(line, "unknown key \"" + key + "\"");
    }
    // emplace keeps the first entry and reports false, so even a repeat with the same value is an
    // error.
    if (!values.emplace(key, byte).second) throw SourceError(line, key + " given twice");
  }
  // Without this check, operator[] below would turn a missing key into 0, which for sound means
  // off.
  for (const char* key : {"sound", "port", "irq", "dma"})
    if (!values.count(key)) throw SourceError(source.string(), std::string("no ") + key + " line");
  // Sound on, port 220, irq 7, dma 1 gives 01 20 07 01.
  return {values["sound"], values["port"], values["irq"], values["dma"]};
}

}  // namespace databuilder
