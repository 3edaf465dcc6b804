// The card's bytes through the host's sound device.
//
// The machine thread pushes what the card played (8-bit unsigned mono at the card's rate);
// SDL's callback takes it from a small queue and converts it to whatever the device plays.
// The device is opened at one rate; bytes the card plays at another (the program set another
// time constant) are converted to it on their way into the queue, so that they play at their
// own speed.
// The queue first fills to the latency asked for before the device gets any of it. When it
// runs dry the device hears silence and the queue fills up again before playing on, so a
// late machine is heard as a short gap, never as a stall; when it grows past the latency and
// what may come early by more than a device buffer (the device's clock is slower than the
// machine's), the oldest bytes are dropped.
#pragma once

#include <SDL_audio.h>

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace window {

// In bytes at the rate the device was opened with.
struct AudioStats {
  uint64_t played_bytes = 0;   // bytes handed to the device
  uint64_t underruns = 0;      // times the device found the queue empty while running
  uint64_t dropped_bytes = 0;  // bytes dropped to keep the latency
};

class AudioOutput {
 public:
  AudioOutput() = default;
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Opens the default device for rate_hz mono 8-bit sound with about latency_ms from a push to
  // the speaker, and starts it. Bytes may be pushed up to early_ms before their time (the
  // machine running ahead of the wall clock): the queue holds that much more before it drops
  // any. False with SDL's reason in error.
  bool Open(uint32_t rate_hz, int latency_ms, int early_ms, std::string& error);

  // Stops and closes the device.
  void Close();

  // Bytes the card played at rate_hz (machine thread).
  void Push(std::span<const uint8_t> bytes, uint32_t rate_hz);
  void SetMuted(bool muted);
  bool muted() const;
  // While paused the device hears silence and nothing counts as an underrun.
  void SetPaused(bool paused);
  AudioStats stats() const;

 private:
  static void Callback(void* self, Uint8* stream, int length);
  void Fill(uint8_t* out, size_t length);
  void Queue(std::span<const uint8_t> bytes);
  // Puts what the converter still holds into the queue and lets it go.
  void EndConversion();
  void QueueConverted();

  SDL_AudioDeviceID device_ = 0;
  // The machine thread's own: the rate the device plays, that of the last push, and the
  // converter between them while they differ.
  uint32_t device_rate_hz_ = 0;
  uint32_t push_rate_hz_ = 0;
  SDL_AudioStream* converter_ = nullptr;
  std::vector<uint8_t> converted_;
  mutable std::mutex mutex_;
  std::vector<uint8_t> ring_;  // a ring buffer of the queued bytes
  size_t read_ = 0, queued_ = 0;
  size_t prime_bytes_ = 0;  // what the queue holds before the device plays from it
  size_t early_bytes_ = 0;  // how far ahead of their time bytes may come
  size_t limit_bytes_ = 0;  // beyond this, the oldest bytes go
  bool priming_ = true;
  bool muted_ = false;
  bool paused_ = false;
  uint8_t silence_ = 0x80;
  AudioStats stats_;
};

}  // namespace window
