// The Sound Blaster DSP at base port B (the machine's setting, 220h by default).
//   B+06h write: reset (1 then 0); the DSP then has AAh ready at B+0Ah.
//   B+0Ah read: DSP data.   B+0Eh read: data available (bit 7); acknowledges the 8-bit IRQ.
//   B+0Ch write: command or data; read: bit 7 set while the DSP is busy (never, here).
// Commands: 40h time constant (rate 1,000,000 / (256 - tc) Hz), 14h 8-bit single-cycle DMA
// output of length + 1 bytes (length low, high), D0h halt DMA, D1h speaker on, D3h off,
// E1h version (2.01).
// The card takes one byte through its DMA channel at every sample period and raises its IRQ
// line when a transfer ends. Ports of other bases read FFh: nothing answers there.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/device.h"
#include "platform/machine.h"

namespace pc {

class SoundBlaster : public Device {
 public:
  SoundBlaster(Machine& machine, SoundBlasterConfig config);

  // The base port whose reset port (base + 06h) port is, for the bases a card may have
  // (200h to 2F0h in steps of 10h); 0 when port is no card's reset port.
  static constexpr uint16_t BaseOfResetPort(uint16_t port) {
    return (port & 0xFF0F) == 0x0206 ? static_cast<uint16_t>(port & 0xFFF0) : 0;
  }

  uint8_t ReadPort(uint16_t port) override;
  void WritePort(uint16_t port, uint8_t value) override;
  void AdvanceTo(int64_t now_ns) override;
  int64_t NextEventNs() const override { return next_sample_ns_; }
  // The end of the running transfer: the samples before it call on nobody.
  int64_t NextWakeNs() const override;

  const SoundBlasterConfig& config() const { return config_; }
  uint8_t time_constant() const { return time_constant_; }
  // The DSP's rate is 1,000,000 / (256 - tc) Hz: one byte every 256 - tc microseconds.
  int64_t sample_period_ns() const { return int64_t{256 - time_constant_} * 1000; }
  // That rate to the nearest hertz (45455 for a time constant of 234), as the host gets it.
  uint32_t rate_hz() const {
    const uint32_t period_us = 256u - time_constant_;
    return (1'000'000 + period_us / 2) / period_us;
  }
  bool speaker_on() const { return speaker_on_; }
  bool playing() const { return remaining_ > 0; }
  // The time the last byte handed to the host was played at: a host places what it gets on
  // the machine's timeline from it, the bytes before it one sample period apart.
  int64_t last_played_ns() const { return last_played_ns_; }
  // From a call of LogWrites on, every command and data byte written to B+0Ch, in order (for
  // tests and traces; a run keeps none, so that its memory stays flat).
  void LogWrites() { log_writes_ = true; }
  const std::vector<uint8_t>& written() const { return written_; }

  // Reports the bytes played since the last report to the host, with the rate they played at.
  void FlushSound();

 private:
  void Reset();
  void Command(uint8_t value);
  void SetTimeConstant(uint8_t value);

  Machine& machine_;
  SoundBlasterConfig config_;
  uint8_t time_constant_ = 0;
  bool speaker_on_ = false;
  bool reset_high_ = false;
  bool irq_pending_ = false;
  bool log_writes_ = false;
  std::deque<uint8_t> output_;  // bytes the DSP has for B+0Ah
  uint8_t last_output_ = 0xAA;
  uint8_t pending_command_ = 0;
  int pending_bytes_ = 0;
  uint16_t length_arg_ = 0;
  uint32_t remaining_ = 0;  // bytes left in the current transfer
  int64_t next_sample_ns_ = kNever;
  int64_t last_played_ns_ = 0;
  std::vector<uint8_t> written_;
  std::vector<uint8_t> played_;  // bytes played since the last report to the host
};

}  // namespace pc
