// A recording of the key bytes a machine's keyboard gets, each with the retrace at whose start
// it got them, as the key script that replays them (--keys, key_script.h).
//
// A key script pushes its bytes into the keyboard at a retrace's start. A front end's keys come
// at any moment, and a byte pushed between two retraces reaches the program at a point of its
// run that no script can name (the poll it happened to be in). While recording, a front end
// therefore hands its bytes over through Send, and they wait for the next retrace start; every
// byte the keyboard gets, the scripted ones too, is logged with the retrace it came at. The
// replay pushes the same bytes at the same retraces, so that the program sees each one at the
// same point of its run.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/key_script.h"
#include "platform/machine.h"

namespace host {

class KeyRecording {
 public:
  // Logs every byte machine's keyboard gets from now on, on the machine's thread (the bytes of
  // Send and of a key script pushed at a retrace). The machine must outlive the recording.
  explicit KeyRecording(pc::Machine& machine);
  ~KeyRecording();
  KeyRecording(const KeyRecording&) = delete;
  KeyRecording& operator=(const KeyRecording&) = delete;

  // A front end's key bytes, from any thread: pushed at the next retrace start.
  void Send(std::span<const uint8_t> bytes);
  // At the start of each retrace, on the machine's thread: pushes the bytes that wait.
  void OnRetrace();

  // The script so far: header (comment lines, each starting with #, at most 8 KiB), a comment
  // on the keys left out if any, then the items.
  std::string Script(std::string_view header) const;
  // The retrace from which bytes were left out, as the script reached kMaxKeyScriptBytes.
  std::optional<uint64_t> cut_at() const { return cut_at_; }

 private:
  void Log(uint8_t byte);

  pc::Machine& machine_;
  std::mutex mutex_;
  std::vector<uint8_t> waiting_;
  std::vector<KeyEvent> log_;  // one event for each retrace that had bytes
  size_t most_bytes_ = 0;      // what the items can take at most
  std::optional<uint64_t> cut_at_;
};

}  // namespace host
