/*
 * Turns a script into timed keyboard bytes. ParseKeyScript cuts the text at white space and hands
 * each item to ParseItem, which reads the frame, then either a raw byte or a key name that FindKey
 * resolves, and appends one or two events. A bad item throws through Fail, so the caller gets the
 * events of the whole script or none.
 */
#include "host/key_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>
#include <utility>

#include "platform/scan_codes.h"

namespace host {

namespace {

// The script's key names and the keyboard positions they stand for.
constexpr std::pair<std::string_view, std::string_view> kNamedKeys[] = {
    {"esc", "Escape"},     {"enter", "Enter"},    {"space", "Space"},      {"up", "ArrowUp"},
    {"down", "ArrowDown"}, {"left", "ArrowLeft"}, {"right", "ArrowRight"},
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

// A letter or digit is built into a position name, so "q" looks up "KeyQ" and "7" looks up
// "Digit7"; other names go through the table. kNone tells ParseItem that the name is unknown.
pc::ScanKey FindKey(std::string_view name) {
  const std::string lower = Lower(name);
  if (lower.size() == 1 && lower[0] >= 'a' && lower[0] <= 'z') {
    return pc::KeyByCode(std::string("Key") + static_cast<char>(lower[0] - 'a' + 'A'));
  }
  if (lower.size() == 1 && lower[0] >= '0' && lower[0] <= '9') {
    return pc::KeyByCode(std::string("Digit") + lower[0]);
  }
  for (const auto& [script_name, code] : kNamedKeys) {
    if (lower == script_name) return pc::KeyByCode(code);
  }
  return pc::key::kNone;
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
    size_t end = at;
    while (end < script.size() && !std::isspace(static_cast<unsigned char>(script[end]))) ++end;
    ParseItem(script.substr(at, end - at), events);
    at = end;
  }
  // Each release was appended right after its press, so "10:a 12:b" arrives here as frames 10, 13,
  // 12, 15. The sort must be stable for ties: in "10:a 13:b" the release of a at 13 stays ahead of
  // the press of b.
  std::stable_sort(events.begin(), events.end(),
                   [](const KeyEvent& a, const KeyEvent& b) { return a.frame < b.frame; });
  return events;
}

}  // namespace host
