// Scripted keys: "FRAME:NAME ..." turned into the scan-code bytes the keyboard sends, and the
// retrace at which it sends them.
#pragma once

#include <cstdint>
#include <stdexcept>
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

// Items separated by white space: FRAME:NAME presses at FRAME and releases kReleaseDelayFrames
// later, FRAME:NAME+ only presses, FRAME:NAME- only releases; FRAME:0xHH sends that one raw byte.
// NAME is Esc, Enter, Space, Up, Down, Left, Right (the grey arrow keys, sent after E0h), a
// letter or a digit, in any case. FRAME counts retraces from 1. The events come sorted by
// frame, in script order within a frame. Throws KeyScriptError.
std::vector<KeyEvent> ParseKeyScript(std::string_view script);

}  // namespace host
