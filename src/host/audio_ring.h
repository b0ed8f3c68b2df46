// The ring between the machine's thread, which writes the mixer's output at
// every poll, and the sound device's thread, which takes one period at a
// time. It keeps the sound a small, steady distance behind the machine, and
// never drops music nor bends its pitch to do so:
//
// - The device should find `target` frames waiting each time it comes for a
//   period: a period and a margin. The margin is what covers a machine that
//   wakes late. When the device finds the ring short (a gap), the margin
//   rises by what was missing, at least a step, up to a ceiling; after a
//   long clean stretch it comes down a step, slowly (see `setSlack`). A
//   device that comes late itself (its sound server ran dry) is counted
//   only: what the ring holds does not cover the device's own thread, and
//   raised for it, the margin climbed to its ceiling under load (200 ms more
//   before a click is heard) with the server's holes as many as before.
// - The device's clock is never quite the machine's. The writer resamples
//   the machine's output by a ratio steered by how full the device found the
//   ring: the clocks' ratio (learned slowly, within +-kMaxAdjust of 1) and a
//   nudge of at most kMaxNudge beyond it, too little to be heard, which takes
//   back any excess in the fill over seconds.
// - After a gap the late frames are played, not skipped: the gap is the one
//   hole heard, as long as the device found the ring short and no longer.
//   It holds the late frames back by its length; the rest of a raised
//   margin fills in at the nudge's pace. (Only a hole within seconds of the
//   last, where the ring runs short rather than the machine late, or in the
//   ring's first seconds, is made up at once to the target.)
// - Only silence is ever dropped: when the device has found more than
//   target + period for several periods in a row (a device slow to start, a
//   boundary between programs), the silent frames at the head of the excess
//   go; music in excess is left to the nudge.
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
  static constexpr double kMaxAdjust = 0.02;    // the clocks' ratio as learned stays within 1 +- this
  static constexpr double kMaxNudge = 0.0007;   // the steering beyond it: inaudible (1.2 cents)
  static constexpr int kTrimReads = 4;          // periods in a row over the bound before silence is trimmed
  static constexpr int kSilentLevel = 2;        // samples this near 0 are silence (-84 dBFS)
  static constexpr double kLowerAfterS = 60;    // a clean stretch this long lowers the margin a step
  static constexpr double kLowerRate = 0.0003;  // and the target comes down at this share of the flow
  static constexpr double kStartS = 3;          // an underrun this early is the device's start: the margin stays
  static constexpr double kRepeatGapS = 5;      // a hole this soon after the last one is made up to the target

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
  // much silence as brings it to the target (a long output's: a period
  // more, and all the frames kept), so that the device's first periods are
  // whole and the sound goes on where it was. A quick ring keeps the newest
  // target's worth of them, unless `keepAll`.
  void prime(const int16_t* frames, size_t count, bool keepAll = false);
  // Silence, so that the ring holds `fill` frames.
  void padTo(size_t fill);
  // The device reads steadily already (it was waited for) and may come at
  // any moment after the machine's first write: that write is put after as
  // much silence as makes the target with it, so that the next read finds
  // the ring whole, and no fuller (an excess would stay as latency, and the
  // loop learning the clocks would take it for a slow device).
  void startWhole() { startWhole_ = true; }
  // The next `count` input frames are the time the machine stood still
  // while the device was replaced: dropped as they come while they are
  // silence (and counted as skipped), so the device does not start behind
  // by that much; from the first sound on, everything is kept.
  void dropNext(size_t count) { dropNext_ = count; }
  // The margin adapts: `floor` is the least (and the start's, unless the
  // constructor's target gave more), raised by at least `step` at every
  // underrun, up to `ceiling`. A step of 0 (the default) keeps it fixed.
  void setSlack(size_t floor, size_t step, size_t ceiling);
  // The margin the ring aims at (the target may still be coming down to it).
  size_t margin() const { return margin_; }
  // Before any write: the clocks' ratio (output frames per input frame) a
  // ring before this one found for the same device. The ring starts from
  // it and steers by the nudge alone: a new ring learning anew played off
  // pitch by up to a percent for its first seconds.
  void knowClocks(double ratio);
  // What this ring found of the clocks, once it has learned or measured
  // them (false before).
  bool clocksKnown() const { return known_ || hasMeasured_ || learnt_ >= kLearnS; }
  double clocks() const { return 1 - learned_; }
  static constexpr double kLearnS = 10;  // a ring's first seconds, learning the clocks
  // While no device reads: the frames not yet read, oldest first; and the
  // `count` frames the device took last (fewer when it took fewer).
  std::vector<int16_t> unread() const;
  std::vector<int16_t> lastTaken(size_t count) const;

  // ---- The device's thread ----
  // Fills `out` with `count` frames; the first of them is ring index
  // `from` on return (after any trim). Frames the ring did not have are
  // zero.
  void read(int16_t* out, size_t count, uint64_t& from);
  // The device came `frames` later than its period said: its sound server
  // has probably run dry, which the ring cannot see otherwise. (Counted.)
  void noteLate(size_t frames);

  // ---- Figures (either thread) ----
  size_t fill() const { return tail_.load(std::memory_order_acquire) - head_.load(std::memory_order_acquire); }
  size_t period() const { return period_; }
  size_t target() const { return target_.load(std::memory_order_relaxed); }
  uint64_t silentFrames() const { return silent_.load(std::memory_order_relaxed); }
  uint64_t gaps() const { return gaps_.load(std::memory_order_relaxed); }
  uint64_t trims() const { return trims_.load(std::memory_order_relaxed); }
  uint64_t trimmedFrames() const { return trimmed_.load(std::memory_order_relaxed); }
  // The loudest sample a trim dropped.
  int trimmedPeak() const { return trimmedPeak_.load(std::memory_order_relaxed); }
  uint64_t paddedFrames() const { return padded_; }
  uint64_t overflowFrames() const { return overflow_; }
  uint64_t skippedFrames() const { return skipped_; }  // silence dropped after a replaced device
  uint64_t lateReads() const { return late_.load(std::memory_order_relaxed); }
  uint64_t lateFrames() const { return lateFrames_.load(std::memory_order_relaxed); }  // how late, in all
  uint64_t raises() const { return raises_; }                                          // of the margin, for an underrun
  uint64_t reads() const { return reads_.load(std::memory_order_relaxed); }
  // The fill the device found at its last read.
  size_t lastFill() const { return lastFill_.load(std::memory_order_relaxed); }

 private:
  static bool silent(const int16_t* frame);
  void steer();
  void adapt(double dt);
  void absorb();
  void measureClocks();
  void raise(uint64_t missing);
  void put(const int16_t* frames, size_t count);
  std::vector<int16_t> copyOut(uint64_t from, uint64_t to) const;
  size_t resample(const int16_t* in, size_t count);

  const int rate_;
  const size_t period_;
  std::atomic<size_t> target_;  // the writer's; the reader looks at it only to trim
  size_t margin_, floor_, step_ = 0, ceiling_;
  double lowered_ = 0;  // frames the target has come down by, not yet whole
  const size_t capacity_;
  const bool keepsStart_;
  bool started_ = false;  // keepsStart: the device reads steadily, the target is set
  bool startWhole_ = false;
  std::vector<int16_t> ring_;  // stereo frames
  std::atomic<uint64_t> head_{0}, tail_{0};

  // Written by the reader.
  std::atomic<size_t> lastFill_{0};
  std::atomic<uint64_t> reads_{0}, silent_{0}, gaps_{0}, trims_{0}, trimmed_{0}, late_{0}, lateFrames_{0};
  std::atomic<uint64_t> requested_{0};  // frames the device asked for
  std::atomic<int> trimmedPeak_{0};
  size_t window_[kTrimReads] = {};
  int windowUsed_ = 0;

  // The writer's own.
  uint64_t framesIn_ = 0, padded_ = 0, overflow_ = 0, skipped_ = 0;
  size_t dropNext_ = 0;
  uint64_t seenReads_ = 0, seenGaps_ = 0, seenTrims_ = 0, seenSilent_ = 0;
  uint64_t raises_ = 0;
  bool learning_ = true;                      // the clocks' ratio not yet learned
  bool known_ = false;                        // it was known from the ring before
  double learnt_ = 0;                         // seconds of device time since the start
  bool fillGap_ = false, gapSeen_ = false;    // the next write makes the hole up to the target; a hole came before
  uint64_t lastGapReads_ = 0;                 // the reads when the last hole was seen
  double clean_ = 0;                          // seconds of device time since the last underrun or lowering
  int over_ = 0;                              // steers in a row that found more than a period over the target
  double error_ = 0;                          // smoothed fill error at the device's reads, frames
  double integral_ = 0;                       // the controller's integral term
  double learned_ = 0;                        // the clocks' ratio, less 1: learned while new, then measured
  bool steady_ = false;                       // this write's steer found the device steady at the target
  bool based_ = false, hasMeasured_ = false;  // the measurement's start is taken; it has a figure
  double measured_ = 0;
  uint64_t baseTaken_ = 0, baseMade_ = 0;
  double settled_ = 0;  // seconds of device time since the start, a trim or a gap
  double ratio_ = 1;
  uint64_t stride_ = uint64_t{1} << 32;  // input frames per output frame, 32.32
  uint64_t phase_ = 0;                   // between history frames 1 and 2, 0.32
  int32_t history_[4][2] = {};           // the last four input frames
  std::vector<int16_t> scratch_;
};

}  // namespace host
