#include "host/key_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string>

namespace host {

namespace {

constexpr uint8_t kExtendedPrefix = 0xE0;
constexpr uint8_t kReleaseBit = 0x80;

struct NamedKey {
  const char* name;
  uint8_t make;
  bool extended;  // a grey key: E0h goes before its make and break codes
};

// Scan code set 1.
constexpr NamedKey kNamedKeys[] = {
    {"esc", 0x01, false}, {"enter", 0x1C, false}, {"space", 0x39, false}, {"up", 0x48, true},
    {"down", 0x50, true}, {"left", 0x4B, true},   {"right", 0x4D, true},
};
// Make codes of the letters a-z and of the digits 0-9.
constexpr uint8_t kLetterCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
constexpr uint8_t kDigitCodes[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};

[[noreturn]] void Fail(std::string_view item, const std::string& why) {
  throw KeyScriptError("key '" + std::string(item) + "': " + why);
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::optional<NamedKey> FindKey(std::string_view name) {
  const std::string lower = Lower(name);
  if (lower.size() == 1 && lower[0] >= 'a' && lower[0] <= 'z') {
    return NamedKey{nullptr, kLetterCodes[lower[0] - 'a'], false};
  }
  if (lower.size() == 1 && lower[0] >= '0' && lower[0] <= '9') {
    return NamedKey{nullptr, kDigitCodes[lower[0] - '0'], false};
  }
  for (const NamedKey& key : kNamedKeys) {
    if (lower == key.name) return key;
  }
  return std::nullopt;
}

std::vector<uint8_t> Bytes(const NamedKey& key, bool release) {
  const auto code = static_cast<uint8_t>(release ? key.make | kReleaseBit : key.make);
  if (key.extended) return {kExtendedPrefix, code};
  return {code};
}

// One item, appended to events in the order its bytes are sent.
void ParseItem(std::string_view item, std::vector<KeyEvent>& events) {
  const size_t colon = item.find(':');
  if (colon == std::string_view::npos) Fail(item, "expected FRAME:NAME");
  const std::string_view frame_text = item.substr(0, colon);
  std::string_view name = item.substr(colon + 1);

  uint64_t frame = 0;
  const auto [end, error] =
      std::from_chars(frame_text.data(), frame_text.data() + frame_text.size(), frame);
  if (frame_text.empty() || error != std::errc() || end != frame_text.data() + frame_text.size()) {
    Fail(item, "the frame must be a number");
  }
  if (frame == 0) Fail(item, "frames count from 1");
  if (frame > UINT64_MAX - kReleaseDelayFrames) Fail(item, "the frame is too large");

  if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
    const std::string_view hex = name.substr(2);
    unsigned value = 0;
    const auto [hex_end, hex_error] =
        std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    if (hex.size() > 2 || hex_error != std::errc() || hex_end != hex.data() + hex.size()) {
      Fail(item, "a raw byte is 0x followed by one or two hex digits");
    }
    events.push_back({frame, {static_cast<uint8_t>(value)}});
    return;
  }

  bool press = true, release = true;
  if (!name.empty() && name.back() == '+') {
    release = false;
    name.remove_suffix(1);
  } else if (!name.empty() && name.back() == '-') {
    press = false;
    name.remove_suffix(1);
  }
  const std::optional<NamedKey> key = FindKey(name);
  if (!key) {
    Fail(item,
         "unknown key name (Esc, Enter, Space, Up, Down, Left, Right, a letter, a digit or 0xHH)");
  }
  if (press) events.push_back({frame, Bytes(*key, false)});
  if (release) events.push_back({press ? frame + kReleaseDelayFrames : frame, Bytes(*key, true)});
}

}  // namespace

std::vector<KeyEvent> ParseKeyScript(std::string_view script) {
  std::vector<KeyEvent> events;
  size_t at = 0;
  while (at < script.size()) {
    if (std::isspace(static_cast<unsigned char>(script[at]))) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < script.size() && !std::isspace(static_cast<unsigned char>(script[end]))) ++end;
    ParseItem(script.substr(at, end - at), events);
    at = end;
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const KeyEvent& a, const KeyEvent& b) { return a.frame < b.frame; });
  return events;
}

}  // namespace host
