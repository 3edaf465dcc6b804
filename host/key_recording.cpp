#include "host/key_recording.h"

#include "platform/keyboard_controller.h"
#include "platform/vga.h"

namespace host {

namespace {

// The longest item one byte can make at frame: "FRAME:0xHH" or "FRAME:Right-", and its line end.
size_t MostItemBytes(uint64_t frame) {
  return std::to_string(frame).size() + 8;
}

static_assert(kMaxKeyScriptBytes == size_t{4} << 20, "the comment on a cut names 4 MiB");

// What the items may take of a script: the rest is left to its header.
constexpr size_t kMostItemsBytes = kMaxKeyScriptBytes - (size_t{8} << 10);

}  // namespace

KeyRecording::KeyRecording(pc::Machine& machine) : machine_(machine) {
  machine_.keyboard().SetTap(
      [](void* recording, uint8_t byte) { static_cast<KeyRecording*>(recording)->Log(byte); },
      this);
}

KeyRecording::~KeyRecording() {
  machine_.keyboard().SetTap(nullptr, nullptr);
}

void KeyRecording::Send(std::span<const uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  waiting_.insert(waiting_.end(), bytes.begin(), bytes.end());
}

void KeyRecording::OnRetrace() {
  std::vector<uint8_t> due;
  {
    std::lock_guard lock(mutex_);
    due.swap(waiting_);
  }
  for (uint8_t byte : due) machine_.keyboard().Push(byte);
}

void KeyRecording::Log(uint8_t byte) {
  // Pushed at a retrace's start, where the VGA has just counted it.
  const uint64_t frame = machine_.vga().frame();
  if (cut_at_) return;
  most_bytes_ += MostItemBytes(frame);
  if (most_bytes_ > kMostItemsBytes) {
    cut_at_ = frame;
    return;
  }
  if (log_.empty() || log_.back().frame != frame) log_.push_back({frame, {}});
  log_.back().bytes.push_back(byte);
}

std::string KeyRecording::Script(std::string_view header) const {
  std::string script(header);
  if (cut_at_) {
    script += "# The keys from retrace " + std::to_string(*cut_at_) +
              " on are left out: a key script holds at most 4 MiB.\n";
  }
  for (const KeyEvent& event : log_) script += KeyScriptItems(event.frame, event.bytes);
  return script;
}

}  // namespace host
