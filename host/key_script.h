// Scripted keys: "FRAME:NAME ..." turned into the scan-code bytes the keyboard sends, and the
// retrace at which it sends them; and bytes with their retraces written back as such a script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Bytes pushed into the keyboard controller at the start of retrace `frame`.
struct KeyEvent {
  uint64_t frame = 0;
  std::vector<uint8_t> bytes;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// A key script that cannot be read; what() says which item and why.
struct KeyScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Retraces between a scripted press and its release.
inline constexpr uint64_t kReleaseDelayFrames = 3;

// The longest key script read from a file: one item at every retrace of an hour (250,000 items
// of some 12 bytes) is 3 MB; a larger file is not a script someone played or wrote.
inline constexpr size_t kMaxKeyScriptBytes = size_t{4} << 20;

// Items separated by white space: FRAME:NAME presses at FRAME and releases kReleaseDelayFrames
// later, FRAME:NAME+ only presses, FRAME:NAME- only releases; FRAME:0xHH sends that one raw byte.
// NAME is Esc, Enter, Space, Up, Down, Left, Right (the grey arrow keys, sent after E0h), a
// letter or a digit, in any case. FRAME counts retraces from 1. The events come sorted by
// frame, in script order within a frame. An item that starts with # begins a comment, which runs
// to the end of its line. Throws KeyScriptError.
std::vector<KeyEvent> ParseKeyScript(std::string_view script);

// The items that send bytes at the start of retrace frame, one a line, the way ParseKeyScript
// reads them back to the same bytes at the same retrace: a key's make or break code as NAME+ or
// NAME- where the script names the key, any other byte as 0xHH.
std::string KeyScriptItems(uint64_t frame, std::span<const uint8_t> bytes);

}  // namespace host
