// The window's sound device: the mixer's output played from a ring (see
// audio_ring.h) a little more than one device period behind. The machine's
// thread writes the ring; SDL's audio thread only copies samples out of it.
#pragma once
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/audio_ring.h"

namespace host {

class AudioOut {
 public:
  AudioOut() = default;
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;
  ~AudioOut();

  // Opens the default device at the mixer's rate and starts it. False with
  // SDL's reason when there is none.
  bool open(std::string& error);

  // Queue mixed stereo frames for the device.
  void queue(const int16_t* frames, size_t count) { ring_->write(frames, count); }

  const AudioRing& ring() const { return *ring_; }

 private:
  static void Callback(void* user, Uint8* stream, int len);

  SDL_AudioDeviceID device_ = 0;
  std::unique_ptr<AudioRing> ring_;
};

}  // namespace host
