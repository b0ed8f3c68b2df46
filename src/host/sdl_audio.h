// The window's sound device: the mixer's output played from a ring buffer a
// fixed latency behind. The machine's thread writes the ring; SDL's audio
// thread only copies samples out of it.
#pragma once
#include <SDL.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
  void queue(const int16_t* frames, size_t count);

 private:
  static void Callback(void* user, Uint8* stream, int len);

  SDL_AudioDeviceID device_ = 0;
  std::vector<int16_t> ring_;  // stereo frames
  size_t capacity_ = 0;        // in frames
  std::atomic<size_t> head_{0}, tail_{0};  // frame counters
};

}  // namespace host
