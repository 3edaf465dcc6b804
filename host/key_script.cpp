#include "host/key_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>
#include <utility>

#include "platform/scan_codes.h"

namespace host {

namespace {

// The script's key names (beside letters and digits) and the keyboard positions they stand for.
constexpr std::pair<std::string_view, std::string_view> kNamedKeys[] = {
    {"Esc", "Escape"},     {"Enter", "Enter"},    {"Space", "Space"},      {"Up", "ArrowUp"},
    {"Down", "ArrowDown"}, {"Left", "ArrowLeft"}, {"Right", "ArrowRight"},
};

[[noreturn]] void Fail(std::string_view item, const std::string& why) {
  throw KeyScriptError("key '" + std::string(item) + "': " + why);
}

// The cast to unsigned char matters: std::tolower is undefined for a negative char, which a
// non-ASCII byte in the script may be.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

pc::ScanKey FindKey(std::string_view name) {
  const std::string lower = Lower(name);
  if (lower.size() == 1 && lower[0] >= 'a' && lower[0] <= 'z') {
    return pc::KeyByCode(std::string("Key") + static_cast<char>(lower[0] - 'a' + 'A'));
  }
  if (lower.size() == 1 && lower[0] >= '0' && lower[0] <= '9') {
    return pc::KeyByCode(std::string("Digit") + lower[0]);
  }
  for (const auto& [script_name, code] : kNamedKeys) {
    if (lower == Lower(script_name)) return pc::KeyByCode(code);
  }
  return pc::key::kNone;
}

// The script's name of key, or "" when it has none.
std::string NameOf(pc::ScanKey key) {
  const std::string_view code = pc::CodeOf(key);
  if (code.size() == 4 && code.starts_with("Key")) return std::string(code.substr(3));
  if (code.size() == 6 && code.starts_with("Digit")) return std::string(code.substr(5));
  for (const auto& [script_name, named_code] : kNamedKeys) {
    if (code == named_code) return std::string(script_name);
  }
  return "";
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
  // from_chars stops at the first character it cannot use, so the end must be reached too: "12x"
  // is refused, as is a number too big for 64 bits.
  if (frame_text.empty() || error != std::errc() || end != frame_text.data() + frame_text.size()) {
    Fail(item, "the frame must be a number");
  }
  if (frame == 0) Fail(item, "frames count from 1");
  // Keeps frame + kReleaseDelayFrames below from wrapping round to a small frame, which would sort
  // the release before its press.
  if (frame > UINT64_MAX - kReleaseDelayFrames) Fail(item, "the frame is too large");

  if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
    const std::string_view hex = name.substr(2);
    unsigned value = 0;
    const auto [hex_end, hex_error] =
        std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    // The limit of two digits keeps value within FFh, so the cast below loses nothing.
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
  const pc::ScanKey key = FindKey(name);
  if (key == pc::key::kNone) {
    Fail(item,
         "unknown key name (Esc, Enter, Space, Up, Down, Left, Right, a letter, a digit or 0xHH)");
  }
  if (press) events.push_back({frame, pc::ScanCodeBytes(key, pc::KeyAction::kPress)});
  if (release) {
    events.push_back({press ? frame + kReleaseDelayFrames : frame,
                      pc::ScanCodeBytes(key, pc::KeyAction::kRelease)});
  }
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
    if (script[at] == '#') {
      at = std::min(script.find('\n', at), script.size());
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

std::string KeyScriptItems(uint64_t frame, std::span<const uint8_t> bytes) {
  constexpr char kHex[] = "0123456789ABCDEF";
  const std::string at = std::to_string(frame) + ":";
  std::string items;
  for (size_t i = 0; i < bytes.size();) {
    // A grey key's code comes after E0h; both together are its make or break code.
    const bool grey = bytes[i] == pc::kGreyPrefix && i + 1 < bytes.size();
    const uint8_t code = bytes[i + (grey ? 1 : 0)];
    const auto make = static_cast<uint8_t>(code & ~pc::kBreakBit);
    const std::string name = NameOf(grey ? pc::key::Grey(make) : pc::key::Plain(make));
    if (!name.empty()) {
      items += at + name + ((code & pc::kBreakBit) ? "-\n" : "+\n");
      i += grey ? 2 : 1;
    } else {
      items += at + "0x" + kHex[bytes[i] >> 4] + kHex[bytes[i] & 0xF] + "\n";
      ++i;
    }
  }
  return items;
}

}  // namespace host
