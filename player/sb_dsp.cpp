// The DSP side of the card: reset, command writes and single-cycle DMA transfers.
#include <algorithm>

#include "platform/pc.h"
#include "player/player_dos.h"
#include "player/sb_output.h"
#include "startup/data_segment.h"
#include "startup/key_latch.h"

namespace {

constexpr uint16_t kResetPort = 0x06;
constexpr uint16_t kWritePort = 0x0C;
constexpr uint8_t kBusy = 0x80;
constexpr int kWriteAttempts = 10001;

constexpr uint8_t kSetTimeConstant = 0x40;
constexpr uint8_t kSingleCycleOutput = 0x14;
constexpr uint8_t kSpeakerOn = 0xD1;
constexpr uint8_t kSpeakerOff = 0xD3;
constexpr uint16_t kMinimumRate = 4000;

constexpr uint16_t kDmaMask = 0x0A, kDmaMode = 0x0B, kDmaFlipFlop = 0x0C;
constexpr uint8_t kMaskChannel = 0x04;
constexpr uint8_t kModeSingleRead = 0x18;  // demand, increment, auto-initialise, memory to card
constexpr uint8_t kLastDmaChannel = 3;
constexpr uint8_t kKeyboardVector = 9;

}  // namespace

uint16_t CardBasePort() {
  // Port byte 20h gives base 220h, which puts the command port at 22Ch.
  return static_cast<uint16_t>(0x200 + Data().player.portByte);
}

void WaitMicroseconds(uint32_t count) {
  pc::Regs regs{
      .ax = 0x8600, .cx = static_cast<uint16_t>(count >> 16), .dx = static_cast<uint16_t>(count)};
  pc::Int(0x15, regs);
}

void ResetDsp() {
  pc::Out8(CardBasePort() + kResetPort, 1);
  // The DSP needs the reset bit held for at least 3 microseconds.
  WaitMicroseconds(4);
  pc::Out8(CardBasePort() + kResetPort, 0);
  WaitMicroseconds(1);
}

// Reads the port up to 10001 times until bit 7 clears. A return means the byte was written, as the
// other path ends the program.
void DspWrite(uint8_t value) {
  const uint16_t port = CardBasePort() + kWritePort;
  for (int i = 0; i < kWriteAttempts; ++i) {
    if (!(pc::In8(port) & kBusy)) {
      pc::Out8(port, value);
      return;
    }
  }
  // No card answers. The handlers' code goes away with the program: take them out first.
  if (PlayerGetVector(kKeyboardVector) == pc::RoutineFar(KeyboardHandler)) UnhookKeyboard();
  // Does nothing when the card's vector is not hooked, so this path also serves before playback.
  UnhookCardIrq();
  const uint8_t status = PlayerPrint(DataFar(Data().player.messages.noCard));
  PlayerExit(status);
}

void SpeakerOn() {
  DspWrite(kSpeakerOn);
}
void SpeakerOff() {
  DspWrite(kSpeakerOff);
}

void ProgramBlock(uint16_t rate, uint16_t length, pc::Far address) {
  const PlayerData& p = Data().player;
  // The page-register table has four entries: the 8-bit controller has no other channel.
  if (p.dmaChannel > kLastDmaChannel) return;
  // The floor rules out a division by zero and keeps the quotient at 250 or less, so the time
  // constant cannot wrap.
  rate = std::max(rate, kMinimumRate);
  DspWrite(kSetTimeConstant);
  // 256 minus the whole microseconds per sample: 44000 Hz gives 22, so 234 is sent and the card
  // really runs at about 45455 Hz.
  DspWrite(static_cast<uint8_t>(256 - 1000000 / rate));

  const uint8_t channel = p.dmaChannel;
  // Masked until address, count and page are all written, so no transfer runs on half-set
  // registers.
  pc::Out8(kDmaMask, channel + kMaskChannel);
  pc::Out8(kDmaMode, channel + kModeSingleRead);
  // The 16-bit registers are written through 8-bit ports; this reset makes the next write count as
  // the low byte.
  pc::Out8(kDmaFlipFlop, 0);
  const uint32_t physical = address.Linear();
  // Controller and DSP both take the length less one: 256 goes out as FFh, 00h, while 0 would wrap
  // to 65536 bytes.
  const auto count = static_cast<uint16_t>(length - 1);
  pc::Out8(2 * channel, static_cast<uint8_t>(physical));
  pc::Out8(2 * channel, static_cast<uint8_t>(physical >> 8));
  pc::Out8(2 * channel + 1, static_cast<uint8_t>(count));
  pc::Out8(2 * channel + 1, static_cast<uint8_t>(count >> 8));
  // The address register holds 16 bits; the rest goes here, so 28000h is sent as 00h, 80h and page
  // 2.
  pc::Out8(p.dmaPageRegisters[channel], static_cast<uint8_t>(physical >> 16));
  pc::Out8(kDmaMask, channel);

  // Comes last because the card starts requesting bytes once it has the length, and the channel
  // must be unmasked by then.
  DspWrite(kSingleCycleOutput);
  DspWrite(static_cast<uint8_t>(count));
  DspWrite(static_cast<uint8_t>(count >> 8));
}
