#include "host/sdl_audio.h"

#include <algorithm>

#include "pc/mixer.h"

namespace host {

namespace {
constexpr int kLatencyFrames = pc::Mixer::kRate / 20;  // 50 ms behind
}  // namespace

AudioOut::~AudioOut() {
  if (device_) SDL_CloseAudioDevice(device_);
}

bool AudioOut::open(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  capacity_ = static_cast<size_t>(pc::Mixer::kRate);  // one second
  ring_.assign(capacity_ * 2, 0);
  SDL_AudioSpec want{}, have{};
  want.freq = pc::Mixer::kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioOut::Callback;
  want.userdata = this;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    error = SDL_GetError();
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioOut::Callback(void* user, Uint8* stream, int len) {
  auto* a = static_cast<AudioOut*>(user);
  auto* out = reinterpret_cast<int16_t*>(stream);
  size_t want = static_cast<size_t>(len) / 4;
  size_t h = a->head_.load(std::memory_order_relaxed);
  size_t t = a->tail_.load(std::memory_order_acquire);
  size_t have = t - h;
  size_t n = std::min(want, have);
  for (size_t i = 0; i < n; ++i) {
    size_t at = (h + i) % a->capacity_;
    out[2 * i] = a->ring_[2 * at];
    out[2 * i + 1] = a->ring_[2 * at + 1];
  }
  std::fill(out + 2 * n, out + 2 * want, 0);
  a->head_.store(h + n, std::memory_order_release);
}

void AudioOut::queue(const int16_t* frames, size_t count) {
  size_t t = tail_.load(std::memory_order_relaxed);
  size_t h = head_.load(std::memory_order_acquire);
  if (t - h == 0) {
    // Ran dry (or just started): play behind by the latency again.
    size_t pad = kLatencyFrames;
    for (size_t i = 0; i < pad; ++i) {
      size_t at = (t + i) % capacity_;
      ring_[2 * at] = ring_[2 * at + 1] = 0;
    }
    t += pad;
  }
  size_t room = capacity_ - (t - h);
  count = std::min(count, room);
  for (size_t i = 0; i < count; ++i) {
    size_t at = (t + i) % capacity_;
    ring_[2 * at] = frames[2 * i];
    ring_[2 * at + 1] = frames[2 * i + 1];
  }
  tail_.store(t + count, std::memory_order_release);
}

}  // namespace host
