// The window's sound device: the mixer's output played from a ring (see
// audio_ring.h) a little more than one device period behind. The machine's
// thread writes the ring; SDL's audio thread only copies samples out of it.
#pragma once
#include <SDL.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/audio_ring.h"

namespace pc {
class Machine;
}

namespace host {

class AudioOut {
 public:
  AudioOut() = default;
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;
  ~AudioOut();

  // Opens the default device at the mixer's rate and starts it, with
  // `period` frames a period (0: our own choice). False with SDL's reason
  // when there is none.
  bool open(std::string& error, int period = 0);

  // Queue mixed stereo frames for the device.
  void queue(const int16_t* frames, size_t count) {
    if (report_) noteWrite();
    ring_->write(frames, count);
  }

  const AudioRing& ring() const { return *ring_; }
  // When the device last came for a period (ns on CLOCK_MONOTONIC; 0 before
  // it first came), and how long a period lasts, in microseconds: the
  // machine need fill the ring only a little before the next one.
  uint64_t lastReadNs() const { return lastReadNs_.load(std::memory_order_relaxed); }
  uint64_t periodUs() const;

  // For the latency benchmark: print to standard error, on CLOCK_MONOTONIC,
  // each click taken from the window, the moment the first frame of the
  // sound effect it started was handed to the device, and at the end how
  // the ring fared.
  void reportLatency() { report_ = true; }
  // A mouse button went down (the window's events are being taken).
  void clicked(pc::Machine& m);
  // At every poll: the sound a click started, and what the device took.
  void poll(pc::Machine& m);

 private:
  static void Callback(void* user, Uint8* stream, int len);
  void noteWrite();

  SDL_AudioDeviceID device_ = 0;
  std::unique_ptr<AudioRing> ring_;

  bool report_ = false;
  bool clickPending_ = false;
  uint64_t startsAtClick_ = 0;
  // Ring index + 1 of the frame to watch for (0: none), and when the device
  // took it (ns on CLOCK_MONOTONIC); both written by the callback.
  std::atomic<uint64_t> watch_{0}, handedNs_{0};
  std::atomic<uint64_t> lastReadNs_{0};  // written by the callback
  // The fill the device found, least and most, from two seconds after the
  // last trim or gap on.
  std::atomic<size_t> fillMin_{SIZE_MAX}, fillMax_{0};
  uint64_t settledFrom_ = 0, seenTrimsAndGaps_ = 0;   // the callback's own
  uint64_t lastWriteNs_ = 0, longestWriteGapNs_ = 0;  // the machine's, after its first poll
};

}  // namespace host
