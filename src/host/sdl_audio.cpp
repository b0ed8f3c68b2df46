#include "host/sdl_audio.h"

#include "pc/mixer.h"

namespace host {

namespace {
// The device's period, and what the ring holds for it beyond one period:
// enough for the few milliseconds between the machine's polls and for a
// device that comes a little early.
constexpr int kPeriodFrames = 1024;
constexpr int kMarginFrames = pc::Mixer::kRate * 15 / 1000;
}  // namespace

AudioOut::~AudioOut() {
  if (device_) SDL_CloseAudioDevice(device_);
}

bool AudioOut::open(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = pc::Mixer::kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kPeriodFrames;
  want.callback = &AudioOut::Callback;
  want.userdata = this;
  // The rate and format are ours to keep (SDL converts if it must); the
  // period is the device's.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device_ == 0) {
    error = SDL_GetError();
    return false;
  }
  const size_t period = have.samples ? have.samples : kPeriodFrames;
  ring_ = std::make_unique<AudioRing>(pc::Mixer::kRate, period, period + kMarginFrames, pc::Mixer::kRate);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioOut::Callback(void* user, Uint8* stream, int len) {
  auto* a = static_cast<AudioOut*>(user);
  uint64_t from = 0;
  a->ring_->read(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / 4, from);
}

}  // namespace host
