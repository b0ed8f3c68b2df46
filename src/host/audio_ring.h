// The ring between the machine's thread, which writes the mixer's output at
// every poll, and the sound device's thread, which takes one period at a
// time. It keeps the sound a small, steady distance behind the machine:
//
// - The device should find `target` frames waiting each time it comes for a
//   period. When it has found more than target + period for several periods
//   in a row (the device started late, or stalled), the oldest excess is
//   dropped once; a single late period, with the catch-up that follows it,
//   drops nothing.
// - The device's clock is never quite the machine's. The writer resamples
//   the machine's output by a ratio within +-kMaxAdjust of 1, steered slowly
//   by how full the device found the ring, so that the ring neither drains
//   nor grows.
// - Silence goes to the device only when the ring is empty. After such a gap
//   (the machine fell behind) the writer puts silence back to a period below
//   the target once, so that the next periods are whole again, and of the
//   late frames the machine then catches up with keeps only the newest.
//
// One thread writes and one reads; the reader only copies and keeps a few
// counters. Nothing here reads a clock: time is the periods the device took.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class AudioRing {
 public:
  static constexpr double kMaxAdjust = 0.02;  // the resampling ratio stays within 1 +- this
  static constexpr int kTrimReads = 4;        // periods in a row over the bound before a trim

  // `rate`: frames a second on both sides; `period`: frames the device takes
  // at a time; `target`: frames it should find waiting. `keepsStart`: for a
  // long output, where nothing is to be lost and the latency does not
  // matter: nothing is ever trimmed, and a device slow to start (a sound
  // server that takes its first period, then asks for the next a second or
  // two later) keeps what piled up meanwhile: the fill it finds once it
  // reads steadily becomes the target.
  AudioRing(int rate, size_t period, size_t target, size_t capacity, bool keepsStart = false);

  // ---- The machine's thread ----
  // Resamples `count` stereo frames (interleaved) into the ring; what does not
  // fit is dropped (and counted).
  void write(const int16_t* frames, size_t count);
  // Output frames per input frame, as the last write used it.
  double ratio() const { return ratio_; }
  // The ring index at which input frame `input` (counted from the first
  // write) was or will be placed, within a frame or two.
  uint64_t outputFrameOf(uint64_t input) const;
  uint64_t framesIn() const { return framesIn_; }

  // Before any write and the device's first read: the ring starts with
  // these frames (the unread ones of the ring this one replaces), after as
  // much silence as brings it to the target, so that the device's first
  // period is whole and the sound goes on where it was.
  void prime(const int16_t* frames, size_t count);
  // The next `count` input frames are the time the machine stood still
  // while the device was replaced: dropped as they come (and counted as
  // skipped), so the device does not start behind by that much.
  void dropNext(size_t count) { dropNext_ = count; }
  // While no device reads: the frames not yet read, oldest first; and the
  // `count` frames the device took last (fewer when it took fewer).
  std::vector<int16_t> unread() const;
  std::vector<int16_t> lastTaken(size_t count) const;

  // ---- The device's thread ----
  // Fills `out` with `count` frames; the first of them is ring index
  // `from` on return (after any trim). Frames the ring did not have are
  // zero.
  void read(int16_t* out, size_t count, uint64_t& from);

  // ---- Figures (either thread) ----
  size_t fill() const { return tail_.load(std::memory_order_acquire) - head_.load(std::memory_order_acquire); }
  size_t period() const { return period_; }
  size_t target() const { return target_; }
  uint64_t silentFrames() const { return silent_.load(std::memory_order_relaxed); }
  uint64_t gaps() const { return gaps_.load(std::memory_order_relaxed); }
  uint64_t trims() const { return trims_.load(std::memory_order_relaxed); }
  uint64_t trimmedFrames() const { return trimmed_.load(std::memory_order_relaxed); }
  // The loudest sample a trim dropped.
  int trimmedPeak() const { return trimmedPeak_.load(std::memory_order_relaxed); }
  uint64_t paddedFrames() const { return padded_; }
  uint64_t overflowFrames() const { return overflow_; }
  uint64_t skippedFrames() const { return skipped_; }  // late input dropped after a gap
  uint64_t reads() const { return reads_.load(std::memory_order_relaxed); }
  // The fill the device found at its last read.
  size_t lastFill() const { return lastFill_.load(std::memory_order_relaxed); }

 private:
  void steer();
  void put(const int16_t* frames, size_t count);
  std::vector<int16_t> copyOut(uint64_t from, uint64_t to) const;
  size_t resample(const int16_t* in, size_t count);

  const int rate_;
  const size_t period_;
  size_t target_;  // the writer's; the reader looks at it only to trim
  const size_t capacity_;
  const bool keepsStart_;
  bool started_ = false;       // keepsStart: the device reads steadily, the target is set
  std::vector<int16_t> ring_;  // stereo frames
  std::atomic<uint64_t> head_{0}, tail_{0};

  // Written by the reader.
  std::atomic<size_t> lastFill_{0};
  std::atomic<uint64_t> reads_{0}, silent_{0}, gaps_{0}, trims_{0}, trimmed_{0};
  std::atomic<int> trimmedPeak_{0};
  size_t window_[kTrimReads] = {};
  int windowUsed_ = 0;

  // The writer's own.
  uint64_t framesIn_ = 0, padded_ = 0, overflow_ = 0, skipped_ = 0;
  size_t dropNext_ = 0;
  bool afterGap_ = false;
  uint64_t seenReads_ = 0, seenGaps_ = 0, seenTrims_ = 0;
  double error_ = 0;     // smoothed fill error at the device's reads, frames
  double integral_ = 0;  // the controller's integral term
  double settled_ = 0;   // seconds of device time since the start, a trim or a gap
  double ratio_ = 1;
  uint64_t step_ = uint64_t{1} << 32;  // input frames per output frame, 32.32
  uint64_t phase_ = 0;                 // between history frames 1 and 2, 0.32
  int32_t history_[4][2] = {};         // the last four input frames
  std::vector<int16_t> scratch_;
};

}  // namespace host
