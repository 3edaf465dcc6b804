#include "host/key_input.h"

#include "platform/keyboard_controller.h"

namespace host {

KeyInput::KeyInput(pc::Machine& machine, RealTimePolicy& pacer)
    : machine_(machine), pacer_(pacer), taps_([this](std::span<const uint8_t> bytes) {
        if (recording_) {
          recording_->Send(bytes);
        } else {
          for (uint8_t byte : bytes) machine_.keyboard().Push(byte);
        }
      }) {}

void KeyInput::Send(std::span<const uint8_t> bytes) {
  taps_.Send(bytes);
  if (recording_) {
    pacer_.AnswerKeySoon();
  } else {
    pacer_.Wake();
  }
}

void KeyInput::OnRetrace(uint64_t frame) {
  taps_.OnRetrace(frame);
  if (recording_) recording_->OnRetrace();
}

}  // namespace host
