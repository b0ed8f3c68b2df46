#include "host/audio_ring.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {

// The rate controller: a proportional-integral loop on the fill error, in
// frames, critically damped. It starts fairly quick (a natural frequency of
// 0.5 rad/s: a device half a percent fast moves the fill by less than two
// hundred frames before it is matched) and calms down over the first half
// minute to 0.2 rad/s, the fill smoothed over a fifth of the loop's time, so
// that the jitter of the fill from period to period (the machine writes at
// its polls, a few milliseconds apart) moves the ratio by a hundredth of a
// percent or so. The proportional part is held within +-kMaxNudge once calm
// (two and a half times that at the start): a sudden step in the fill (a
// device that lost a period's time) is taken back over seconds at an
// inaudible change of pitch, not at once at a heard one.
constexpr double kOmegaFast = 0.5, kOmegaSlow = 0.2;
constexpr double kCalmSeconds = 10;  // the loop is half as quick after this long
constexpr double kMaxNudge = 0.004;

constexpr uint64_t kOne = uint64_t{1} << 32;  // a whole input frame of phase

// keepsStart: the reads after which the device is taken to read steadily.
constexpr uint64_t kStartReads = 4;

// Four-point Catmull-Rom interpolation between x[1] and x[2] at t (0.15
// fixed point): flat to within a decibel up to 10 kHz at any phase, and the
// input itself at t = 0.
inline int16_t Interpolate(int32_t x0, int32_t x1, int32_t x2, int32_t x3, int64_t t) {
  const int64_t t2 = (t * t) >> 15, t3 = (t2 * t) >> 15;
  const int64_t cm = (-t + 2 * t2 - t3) >> 1;
  const int64_t c1 = (t + 4 * t2 - 3 * t3) >> 1;
  const int64_t c2 = (t3 - t2) >> 1;
  const int64_t c0 = 32768 - cm - c1 - c2;  // the weights add up to one exactly
  int64_t v = (cm * x0 + c0 * x1 + c1 * x2 + c2 * x3 + 16384) >> 15;
  return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767));
}

}  // namespace

AudioRing::AudioRing(int rate, size_t period, size_t target, size_t capacity, bool keepsStart)
    : rate_(rate),
      period_(period),
      target_(std::max(target, period)),
      capacity_(std::max(capacity, target_ + 2 * period)),
      keepsStart_(keepsStart) {
  ring_.assign(capacity_ * 2, 0);
}

uint64_t AudioRing::outputFrameOf(uint64_t input) const {
  const uint64_t tail = tail_.load(std::memory_order_relaxed);
  if (input >= framesIn_) return tail + static_cast<uint64_t>(std::llround((input - framesIn_) * ratio_));
  const uint64_t back = static_cast<uint64_t>(std::llround((framesIn_ - input) * ratio_));
  return back > tail ? 0 : tail - back;
}

void AudioRing::steer() {
  // A trim or a put-back leaves the fill at the target: what was measured
  // before no longer says anything.
  const uint64_t trims = trims_.load(std::memory_order_acquire);
  const uint64_t gaps = gaps_.load(std::memory_order_acquire);
  if (gaps != seenGaps_ || framesIn_ == 0) {
    // At the start, and after a gap: what the machine makes until the
    // device's next read comes on top of this, so that it finds about
    // the target.
    seenGaps_ = gaps;
    settled_ = 0;
    const size_t level = target_ - period_;
    const size_t have = fill();
    if (have < level) {
      std::vector<int16_t> silence((level - have) * 2, 0);
      put(silence.data(), level - have);
      padded_ += level - have;
    }
    afterGap_ = framesIn_ > 0;
    error_ = 0;
  }
  const uint64_t reads = reads_.load(std::memory_order_acquire);
  if (trims != seenTrims_) {
    seenTrims_ = trims;
    seenReads_ = reads;
    settled_ = 0;
    error_ = 0;
    return;
  }
  if (reads == seenReads_) return;
  if (keepsStart_ && !started_) {
    // The first reads say when the device began, not how its clock runs.
    if (reads < kStartReads) return;
    started_ = true;
    seenReads_ = reads;
    target_ = std::max(target_, lastFill());
    return;
  }
  const double n = static_cast<double>(reads - seenReads_);
  seenReads_ = reads;
  const double p = static_cast<double>(period_);
  const double dt = n * p / rate_;
  settled_ += dt;
  const double omega = std::max(kOmegaSlow, kOmegaFast / (1 + settled_ / kCalmSeconds));
  const double raw = static_cast<double>(lastFill()) - static_cast<double>(target_);
  const double e = std::clamp(raw, -p, p);
  // Smoothing over about a fifth of the loop's own time.
  error_ += (e - error_) * std::min(1.0, dt * omega * 5);
  // A fill a whole period off is a stall or a start, not a clock that
  // drifts (the loop holds those to a few hundred frames): the integral,
  // which is the loop's estimate of the clocks' ratio, does not take it in.
  if (std::abs(raw) < p)
    integral_ = std::clamp(integral_ + omega * omega / rate_ * error_ * dt, -kMaxAdjust, kMaxAdjust);
  const double most = kMaxNudge * omega / kOmegaSlow;
  const double nudge = std::clamp(2 * omega / rate_ * error_, -most, most);
  const double adjust = std::clamp(nudge + integral_, -kMaxAdjust, kMaxAdjust);
  ratio_ = 1 - adjust;  // too full: make fewer frames
  step_ = static_cast<uint64_t>(std::llround(static_cast<double>(kOne) / ratio_));
}

size_t AudioRing::resample(const int16_t* in, size_t count) {
  const size_t most = static_cast<size_t>(count / (1 - kMaxAdjust)) + 2;
  if (scratch_.size() < most * 2) scratch_.resize(most * 2);
  int16_t* out = scratch_.data();
  size_t made = 0;
  for (size_t i = 0; i < count; ++i) {
    std::memmove(history_[0], history_[1], sizeof history_[0] * 3);
    history_[3][0] = in[2 * i];
    history_[3][1] = in[2 * i + 1];
    for (; phase_ < kOne; phase_ += step_) {
      const int64_t t = static_cast<int64_t>(phase_ >> 17);
      for (int c = 0; c < 2; ++c)
        out[2 * made + c] = Interpolate(history_[0][c], history_[1][c], history_[2][c], history_[3][c], t);
      ++made;
    }
    phase_ -= kOne;
  }
  return made;
}

void AudioRing::put(const int16_t* frames, size_t count) {
  const uint64_t t = tail_.load(std::memory_order_relaxed);
  const uint64_t h = head_.load(std::memory_order_acquire);
  const size_t room = capacity_ - static_cast<size_t>(t - h);
  if (count > room) {
    overflow_ += count - room;
    count = room;
  }
  const size_t at = static_cast<size_t>(t % capacity_);
  const size_t first = std::min(count, capacity_ - at);
  std::memcpy(&ring_[at * 2], frames, first * 4);
  std::memcpy(&ring_[0], frames + first * 2, (count - first) * 4);
  tail_.store(t + count, std::memory_order_release);
}

void AudioRing::prime(const int16_t* frames, size_t count) {
  if (count > target_) {  // the newest of them, to keep the latency
    frames += (count - target_) * 2;
    count = target_;
  }
  std::vector<int16_t> silence((target_ - count) * 2, 0);
  put(silence.data(), target_ - count);
  put(frames, count);
}

std::vector<int16_t> AudioRing::copyOut(uint64_t from, uint64_t to) const {
  std::vector<int16_t> out;
  out.reserve(static_cast<size_t>(to - from) * 2);
  for (uint64_t i = from; i < to; ++i) {
    const size_t at = static_cast<size_t>(i % capacity_);
    out.push_back(ring_[at * 2]);
    out.push_back(ring_[at * 2 + 1]);
  }
  return out;
}

std::vector<int16_t> AudioRing::unread() const {
  return copyOut(head_.load(std::memory_order_acquire), tail_.load(std::memory_order_acquire));
}

std::vector<int16_t> AudioRing::lastTaken(size_t count) const {
  const uint64_t h = head_.load(std::memory_order_acquire);
  // What was read is still in the ring unless writes have come round over it.
  const uint64_t kept = std::min<uint64_t>(h, capacity_ - fill());
  return copyOut(h - std::min<uint64_t>(count, kept), h);
}

void AudioRing::write(const int16_t* frames, size_t count) {
  if (dropNext_ > 0) {
    const size_t n = std::min(dropNext_, count);
    dropNext_ -= n;
    skipped_ += n;
    frames += n * 2;
    count -= n;
    if (count == 0) return;
  }
  steer();
  framesIn_ += count;
  if (afterGap_) {
    // The device has played silence for want of these frames: they are
    // late, and only the newest of them are kept, as much as brings the
    // ring to where the put-back left it.
    afterGap_ = false;
    const size_t have = fill(), level = target_ - period_;
    const size_t keep = have >= level ? 0 : static_cast<size_t>((level - have) / ratio_);
    if (count > keep) {
      skipped_ += count - keep;
      frames += (count - keep) * 2;
      count = keep;
    }
  }
  const size_t made = resample(frames, count);
  put(scratch_.data(), made);
}

void AudioRing::read(int16_t* out, size_t count, uint64_t& from) {
  uint64_t h = head_.load(std::memory_order_relaxed);
  const uint64_t t = tail_.load(std::memory_order_acquire);
  size_t have = static_cast<size_t>(t - h);

  // Over the bound for kTrimReads periods in a row: drop the oldest of what
  // was in excess all that time, down to the target.
  window_[windowUsed_ % kTrimReads] = have;
  if (!keepsStart_ && ++windowUsed_ >= kTrimReads) {
    const size_t least = *std::min_element(window_, window_ + kTrimReads);
    if (least > target_ + period_) {
      const size_t drop = least - target_;
      // How loud what is dropped was: a start's or a boundary's silence
      // should be all a trim ever takes.
      int peak = trimmedPeak_.load(std::memory_order_relaxed);
      for (size_t i = 0; i < drop * 2; ++i)
        peak = std::max(peak, std::abs(int{ring_[((h + i / 2) % capacity_) * 2 + i % 2]}));
      trimmedPeak_.store(peak, std::memory_order_relaxed);
      h += drop;
      have -= drop;
      windowUsed_ = 0;
      trimmed_.fetch_add(drop, std::memory_order_relaxed);
      trims_.fetch_add(1, std::memory_order_release);
    }
  }

  const size_t n = std::min(count, have);
  const size_t at = static_cast<size_t>(h % capacity_);
  const size_t first = std::min(n, capacity_ - at);
  std::memcpy(out, &ring_[at * 2], first * 4);
  std::memcpy(out + first * 2, &ring_[0], (n - first) * 4);
  std::memset(out + n * 2, 0, (count - n) * 4);
  from = h;
  head_.store(h + n, std::memory_order_release);
  if (n < count && t > 0) {
    // A gap: the machine has written before but not enough since.
    silent_.fetch_add(count - n, std::memory_order_relaxed);
    gaps_.fetch_add(1, std::memory_order_release);
  }
  lastFill_.store(have, std::memory_order_relaxed);
  reads_.fetch_add(1, std::memory_order_release);
}

}  // namespace host
