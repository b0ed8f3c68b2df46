// The mixer: every sound device renders up to "now", the mixer sums them.
//
// Sources are rendered in emulated time: before any device changes what it
// sounds (a register write, a DSP start) it calls catchUp(), which renders
// all sources up to the clock's present, so each change takes effect at the
// sample of emulated time at which it happened. The host polls catchUp() as
// well; the mixed frames go to the sink (the window's ring buffer, or the
// recording), nowhere else.
//
// Like a sound card's line output, the mixed signal is AC-coupled: a
// first-order high-pass at a few hertz (the output capacitor) takes out
// whatever steady offset the sources carry, before the clipping to 16 bits.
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

// The output capacitor: y[n] = x[n] - x[n-1] + r * y[n-1] on each side.
class DcBlocker {
 public:
  // cutoffHz 0 passes the signal unchanged (a DC-coupled output).
  DcBlocker(double cutoffHz, int rate);
  void process(int32_t* stereo, size_t frames);

 private:
  double r_ = 0;
  bool on_ = false;
  double lastIn_[2] = {0, 0}, lastOut_[2] = {0, 0};
};

class Mixer {
 public:
  static constexpr int kRate = 44100;
  // The corner of the output's high-pass, as an SB-class card's coupling
  // capacitor into a line input gives it.
  static constexpr double kOutputHighPassHz = 7.0;

  // `highPassHz` 0: no AC coupling, the sum goes out as it is.
  explicit Mixer(const Clock& clock, double highPassHz = kOutputHighPassHz);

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

  // How the output is to be played. A program that streams music and does
  // not need a quick response to input asks for a long output, so that the
  // host may play it from a longer buffer at less cost; the command
  // interpreter puts it back to quick at every program's end.
  void setLongOutput(bool on) { longOutput_ = on; }
  bool longOutput() const { return longOutput_; }

  // How far the speaker is behind the newest frame rendered, in frames:
  // what the host still holds of the output. The host says so at its
  // polls; headless nothing is held, and it stays 0.
  void setOutputDelay(uint64_t frames) { outputDelay_ = frames; }
  uint64_t outputDelay() const { return outputDelay_; }

  // Where mixed, clipped frames go (interleaved stereo int16).
  std::function<void(const int16_t*, size_t)> sink;

 private:
  const Clock& clock_;
  std::vector<SoundSource*> sources_;
  std::vector<int32_t> mix_;
  std::vector<int16_t> out_;
  DcBlocker dcBlock_;
  uint64_t rendered_ = 0;
  uint64_t outputDelay_ = 0;
  bool longOutput_ = false;
  bool rendering_ = false;  // catchUp() is not re-entered from a source
};

}  // namespace pc
