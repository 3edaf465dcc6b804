#include "host/window/audio_output.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace window {

AudioOutput::~AudioOutput() {
  Close();
}

void AudioOutput::Close() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (converter_) SDL_FreeAudioStream(converter_);
  converter_ = nullptr;
}

bool AudioOutput::Open(uint32_t rate_hz, int latency_ms, int early_ms, std::string& error) {
  const size_t latency_bytes = std::max<size_t>(1, size_t{rate_hz} * latency_ms / 1000);

  // The device's own buffer takes up to half of the latency; the queue holds the rest.
  Uint16 samples = 64;
  while (samples < 8192 && samples * 2u * 2u <= latency_bytes)
    samples = static_cast<Uint16>(samples * 2);

  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(rate_hz);
  wanted.format = AUDIO_U8;
  wanted.channels = 1;
  wanted.samples = samples;
  wanted.callback = &AudioOutput::Callback;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device_ == 0) {
    error = SDL_GetError();
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    silence_ = obtained.silence;
    prime_bytes_ = latency_bytes > obtained.samples ? latency_bytes - obtained.samples : 0;
    early_bytes_ = size_t{rate_hz} * std::max(early_ms, 0) / 1000;
    limit_bytes_ = prime_bytes_ + early_bytes_ + obtained.samples * 2u + 512;
    ring_.assign(std::max<size_t>(limit_bytes_ * 2, rate_hz), 0);
  }
  device_rate_hz_ = push_rate_hz_ = rate_hz;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioOutput::Push(std::span<const uint8_t> bytes, uint32_t rate_hz) {
  if (rate_hz != push_rate_hz_) {
    EndConversion();
    push_rate_hz_ = rate_hz;
    if (rate_hz != device_rate_hz_) {
      converter_ = SDL_NewAudioStream(AUDIO_U8, 1, static_cast<int>(rate_hz), AUDIO_U8, 1,
                                      static_cast<int>(device_rate_hz_));
    }
  }
  if (rate_hz == device_rate_hz_) {
    Queue(bytes);
  } else if (converter_ &&
             SDL_AudioStreamPut(converter_, bytes.data(), static_cast<int>(bytes.size())) == 0) {
    QueueConverted();
  } else {
    std::lock_guard lock(mutex_);
    stats_.dropped_bytes += bytes.size();  // no converter: SDL could not make one
  }
}

void AudioOutput::EndConversion() {
  if (!converter_) return;
  SDL_AudioStreamFlush(converter_);
  QueueConverted();
  SDL_FreeAudioStream(converter_);
  converter_ = nullptr;
}

void AudioOutput::QueueConverted() {
  const int available = SDL_AudioStreamAvailable(converter_);
  if (available <= 0) return;
  converted_.resize(static_cast<size_t>(available));
  const int got = SDL_AudioStreamGet(converter_, converted_.data(), available);
  if (got > 0) Queue(std::span(converted_).first(static_cast<size_t>(got)));
}

void AudioOutput::Queue(std::span<const uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  if (ring_.empty()) return;
  // More than the ring holds: only the newest bytes can stay.
  if (bytes.size() > ring_.size()) {
    stats_.dropped_bytes += bytes.size() - ring_.size();
    bytes = bytes.last(ring_.size());
  }
  // A full ring drops its oldest bytes to make room.
  if (const size_t free = ring_.size() - queued_; bytes.size() > free) {
    const size_t drop = bytes.size() - free;
    read_ = (read_ + drop) % ring_.size();
    queued_ -= drop;
    stats_.dropped_bytes += drop;
  }
  // The bytes go in after the queued ones, in at most two pieces around the ring's end.
  const size_t write = (read_ + queued_) % ring_.size();
  const size_t first = std::min(bytes.size(), ring_.size() - write);
  std::memcpy(ring_.data() + write, bytes.data(), first);
  std::memcpy(ring_.data(), bytes.data() + first, bytes.size() - first);
  queued_ += bytes.size();
  if (!priming_ && queued_ > limit_bytes_) {
    // Down to the latency and what may come early: the next push may be that far away.
    const size_t drop = queued_ - prime_bytes_ - early_bytes_;
    read_ = (read_ + drop) % ring_.size();
    queued_ -= drop;
    stats_.dropped_bytes += drop;
  }
}

void AudioOutput::Callback(void* self, Uint8* stream, int length) {
  static_cast<AudioOutput*>(self)->Fill(stream, static_cast<size_t>(length));
}

void AudioOutput::Fill(uint8_t* out, size_t length) {
  std::lock_guard lock(mutex_);
  if (priming_ && queued_ >= prime_bytes_ + length) priming_ = false;
  size_t taken = 0;
  if (!priming_ && !paused_) {
    taken = std::min(length, queued_);
    if (muted_) {
      std::memset(out, silence_, taken);
    } else {
      const size_t first = std::min(taken, ring_.size() - read_);
      std::memcpy(out, ring_.data() + read_, first);
      std::memcpy(out + first, ring_.data(), taken - first);
    }
    read_ = (read_ + taken) % ring_.size();
    queued_ -= taken;
    stats_.played_bytes += taken;
    if (taken < length) {
      ++stats_.underruns;
      priming_ = true;
    }
  }
  std::memset(out + taken, silence_, length - taken);
}

void AudioOutput::SetMuted(bool muted) {
  std::lock_guard lock(mutex_);
  muted_ = muted;
}

bool AudioOutput::muted() const {
  std::lock_guard lock(mutex_);
  return muted_;
}

void AudioOutput::SetPaused(bool paused) {
  std::lock_guard lock(mutex_);
  paused_ = paused;
  if (!paused) priming_ = true;
}

AudioStats AudioOutput::stats() const {
  std::lock_guard lock(mutex_);
  return stats_;
}

}  // namespace window
