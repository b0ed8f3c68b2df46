// The mixer: every sound device renders up to "now", the mixer sums them.
//
// Sources are rendered in emulated time: before any device changes what it
// sounds (a register write, a DSP start) it calls catchUp(), which renders
// all sources up to the clock's present, so each change takes effect at the
// sample of emulated time at which it happened. The host polls catchUp() as
// well; the mixed frames go to the sink (the window's ring buffer, or the
// recording), nowhere else.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace pc {

class Clock;

class SoundSource {
 public:
  virtual ~SoundSource() = default;
  // Add the next `frames` stereo frames (interleaved L R, full 16-bit scale)
  // into `mix`. Called only by the mixer, in order, without gaps.
  virtual void render(int32_t* mix, size_t frames) = 0;
};

class Mixer {
 public:
  static constexpr int kRate = 44100;

  explicit Mixer(const Clock& clock);

  void attach(SoundSource* s);
  void detach(SoundSource* s);  // renders up to now first
  // Drops a source without rendering: for a device that is being destroyed
  // (the sink may already be gone at that point).
  void remove(SoundSource* s);

  // Render every source up to the clock's present.
  void catchUp();
  // The frame the clock's present falls on.
  uint64_t frameNow() const;
  uint64_t framesRendered() const { return rendered_; }

  // Where mixed, clipped frames go (interleaved stereo int16).
  std::function<void(const int16_t*, size_t)> sink;

 private:
  const Clock& clock_;
  std::vector<SoundSource*> sources_;
  std::vector<int32_t> mix_;
  std::vector<int16_t> out_;
  uint64_t rendered_ = 0;
  bool rendering_ = false;  // catchUp() is not re-entered from a source
};

}  // namespace pc
