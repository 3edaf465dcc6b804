#include "platform/sound_blaster.h"

#include "platform/dma.h"
#include "platform/pic.h"

namespace pc {

namespace {

constexpr uint16_t kReset = 0x06, kReadData = 0x0A, kWrite = 0x0C, kReadStatus = 0x0E;
constexpr uint8_t kReadyByte = 0xAA;
constexpr uint8_t kDataAvailable = 0x80;
// Silence of 8-bit unsigned samples: what the output carries while the speaker is off.
constexpr uint8_t kSilence = 0x80;

namespace command {
constexpr uint8_t kSingleCycleOutput = 0x14, kTimeConstant = 0x40, kHalt = 0xD0, kSpeakerOn = 0xD1,
                  kSpeakerOff = 0xD3, kVersion = 0xE1;
}

// DSP version 2.01, as a card of the 8-bit single-cycle generation answers.
constexpr uint8_t kVersionMajor = 2, kVersionMinor = 1;

}  // namespace

SoundBlaster::SoundBlaster(Machine& machine, SoundBlasterConfig config)
    : machine_(machine), config_(config) {
  for (uint16_t port : {kReset, kReadData, kWrite, kReadStatus}) {
    machine_.MapPorts(static_cast<uint16_t>(config_.base_port + port), 1, this);
  }
  machine_.AddTimed(this);
  machine_.pic().ClaimLine(config_.irq);
  machine_.dma().ClaimChannel(config_.dma);
}

uint8_t SoundBlaster::ReadPort(uint16_t port) {
  switch (static_cast<uint16_t>(port - config_.base_port)) {
    case kReadData:
      if (!output_.empty()) {
        last_output_ = output_.front();
        output_.pop_front();
      }
      return last_output_;
    case kReadStatus:
      irq_pending_ = false;
      return output_.empty() ? 0x7F : kDataAvailable | 0x7F;
    case kWrite:
      // Never busy: virtual time moves only at idle points, so a busy bit that cleared with
      // time would never clear inside a program's wait-for-ready loop.
      return 0x7F;
    default:
      return 0xFF;  // the reset port is write-only
  }
}

void SoundBlaster::WritePort(uint16_t port, uint8_t value) {
  switch (static_cast<uint16_t>(port - config_.base_port)) {
    case kReset:
      if (reset_high_ && !(value & 1)) Reset();
      reset_high_ = value & 1;
      break;
    case kWrite:
      if (log_writes_) written_.push_back(value);
      Command(value);
      break;
    default:
      break;
  }
}

void SoundBlaster::Reset() {
  FlushSound();
  output_.assign(1, kReadyByte);
  speaker_on_ = false;
  pending_command_ = 0;
  pending_bytes_ = 0;
  remaining_ = 0;
  next_sample_ns_ = kNever;
  irq_pending_ = false;
  machine_.Reschedule();
}

void SoundBlaster::Command(uint8_t value) {
  if (pending_bytes_ > 0) {
    --pending_bytes_;
    if (pending_command_ == command::kTimeConstant) {
      SetTimeConstant(value);
    } else if (pending_bytes_ == 1) {
      length_arg_ = value;
    } else {
      length_arg_ = static_cast<uint16_t>(length_arg_ | value << 8);
      remaining_ = uint32_t{length_arg_} + 1;
      next_sample_ns_ = machine_.now_ns() + sample_period_ns();
      // The program fills a block while this one plays, even when no interrupt went before.
      machine_.NoteHandover();
      machine_.Reschedule();
    }
    return;
  }
  pending_command_ = value;
  switch (value) {
    case command::kTimeConstant:
      pending_bytes_ = 1;
      break;
    case command::kSingleCycleOutput:
      pending_bytes_ = 2;
      break;
    case command::kHalt:
      remaining_ = 0;
      next_sample_ns_ = kNever;
      machine_.Reschedule();
      break;
    case command::kSpeakerOn:
      speaker_on_ = true;
      break;
    case command::kSpeakerOff:
      speaker_on_ = false;
      break;
    case command::kVersion:
      output_.push_back(kVersionMajor);
      output_.push_back(kVersionMinor);
      break;
    default:
      break;  // commands this card does not model take no data bytes and do nothing
  }
}

void SoundBlaster::SetTimeConstant(uint8_t value) {
  if (value == time_constant_) return;
  // What the card played up to now went at the old rate, and reaches the host with it; a
  // transfer that plays on ends at another time.
  AdvanceTo(machine_.now_ns());
  FlushSound();
  time_constant_ = value;
  machine_.Reschedule();
}

int64_t SoundBlaster::NextWakeNs() const {
  if (remaining_ == 0) return kNever;
  return next_sample_ns_ + int64_t{remaining_ - 1} * sample_period_ns();
}

void SoundBlaster::AdvanceTo(int64_t now_ns) {
  while (next_sample_ns_ <= now_ns) {
    uint8_t byte;
    // A masked channel stalls the card: it asks again one period later.
    if (machine_.dma().Transfer(config_.dma, byte)) {
      played_.push_back(speaker_on_ ? byte : kSilence);
      last_played_ns_ = next_sample_ns_;
      --remaining_;
    }
    if (remaining_ == 0) {
      next_sample_ns_ = kNever;
      // The line stays high until B+0Eh is read; only its rising edge reaches the PIC, so an
      // unacknowledged interrupt hides the next one.
      if (!irq_pending_) machine_.pic().Raise(config_.irq);
      irq_pending_ = true;
      FlushSound();
    } else {
      next_sample_ns_ += sample_period_ns();
    }
  }
}

void SoundBlaster::FlushSound() {
  if (played_.empty()) return;
  machine_.host().OnSound(played_, rate_hz());
  played_.clear();
}

}  // namespace pc
