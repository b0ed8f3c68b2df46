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
// inaudible change of pitch, not at once at a heard one. For a while after
// an underrun the fill says how the machine or the device stalled, not how
// their clocks run: the integral takes nothing in then.
constexpr double kOmegaFast = 0.5, kOmegaSlow = 0.2;
constexpr double kCalmSeconds = 10;  // the loop is half as quick after this long
constexpr double kUnsettledS = 2;    // after an underrun, a trim or a change of the margin
// A device just opened: until the loop has learned the clocks' ratio (for
// AudioRing::kLearnS), the nudge may go as far as this at the quick start,
// so that a device a percent off is matched without a gap.
constexpr double kLearnNudge = 0.01;
// The clocks' ratio is measured over this much of the machine's sound at
// least (and more as it goes on): the moments the two sides are counted at
// differ by a few milliseconds, a few parts in a hundred thousand of it.
constexpr double kMeasureS = 15;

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
      margin_(std::max(target, period) - period),
      floor_(margin_),
      ceiling_(margin_),
      capacity_(std::max(capacity, std::max(target, period) + 2 * period)),
      keepsStart_(keepsStart) {
  ring_.assign(capacity_ * 2, 0);
}

void AudioRing::setSlack(size_t floor, size_t step, size_t ceiling) {
  floor_ = floor;
  step_ = step;
  ceiling_ = std::max(ceiling, floor);
  margin_ = std::clamp(margin_, floor_, ceiling_);
  target_.store(period_ + margin_, std::memory_order_relaxed);
}

void AudioRing::knowClocks(double ratio) {
  known_ = true;
  learned_ = integral_ = std::clamp(1 - ratio, -kMaxAdjust, kMaxAdjust);
  ratio_ = 1 - learned_;
  stride_ = static_cast<uint64_t>(std::llround(static_cast<double>(kOne) / ratio_));
}

void AudioRing::raise(uint64_t missing) {
  // What was missing would have been covered by that much more. The hole
  // the device played holds the late frames back by its own length, so the
  // fill comes back that much above where it was; the rest of the raise
  // fills in at the nudge's pace (a period in about half a minute). A hole
  // alone is not made longer to fill it at once: one of a millisecond or
  // two, barely heard, became one of 60 ms.
  clean_ = 0;
  settled_ = 0;
  error_ = 0;
  // A hole in the first seconds is the start's (a sound server settling, the
  // program's first heavy steps), not how late the machine wakes: raised
  // for it, the margin kept 23 ms more latency for the next minute.
  if (step_ == 0 || learnt_ < kStartS) return;
  const size_t more = static_cast<size_t>(std::max<uint64_t>(missing, step_));
  margin_ = std::min(ceiling_, margin_ + more);
  target_.store(std::max(target(), period_ + margin_), std::memory_order_relaxed);
  lowered_ = 0;
  ++raises_;
}

void AudioRing::absorb() {
  // More than a period over the target for longer than the reader takes to
  // trim silence: music the device is late for (it started late, or its
  // server ran dry). It stays; the target takes it in, so that the loop sees
  // no error it would mistake for the clocks, and comes down from there at
  // the lowering's pace.
  const size_t found = lastFill(), now = target();
  over_ = found > now + period_ ? over_ + 1 : 0;
  if (over_ <= kTrimReads + 1) return;
  over_ = 0;
  target_.store(found, std::memory_order_relaxed);
  lowered_ = 0;
  error_ = 0;
}

void AudioRing::measureClocks() {
  // The device's frames against the machine's since a calm moment once the
  // device runs: both count time, whatever was dropped, padded or missing.
  if (!steady_ || learnt_ < kUnsettledS || settled_ < kUnsettledS) return;
  const uint64_t taken = requested_.load(std::memory_order_relaxed), made = framesIn_ + skipped_;
  if (!based_) {
    based_ = true;
    baseTaken_ = taken;
    baseMade_ = made;
    return;
  }
  if (static_cast<double>(made - baseMade_) < kMeasureS * rate_) return;
  const double ratio = static_cast<double>(taken - baseTaken_) / static_cast<double>(made - baseMade_);
  measured_ = std::clamp(1 - ratio, -kMaxAdjust, kMaxAdjust);
  hasMeasured_ = true;
}

void AudioRing::adapt(double dt) {
  // A long clean stretch: the margin a step lower, the target following at
  // a pace the nudge takes back unheard.
  clean_ += dt;
  if (step_ > 0 && clean_ >= kLowerAfterS && margin_ > floor_) {
    margin_ = margin_ > floor_ + step_ ? margin_ - step_ : floor_;
    clean_ = 0;
  }
  const size_t goal = period_ + margin_, now = target();
  if (now <= goal) return;
  lowered_ += kLowerRate * rate_ * dt;
  const size_t down = std::min(now - goal, static_cast<size_t>(lowered_));
  lowered_ -= static_cast<double>(down);
  target_.store(now - down, std::memory_order_relaxed);
}

uint64_t AudioRing::outputFrameOf(uint64_t input) const {
  const uint64_t tail = tail_.load(std::memory_order_relaxed);
  if (input >= framesIn_) return tail + static_cast<uint64_t>(std::llround((input - framesIn_) * ratio_));
  const uint64_t back = static_cast<uint64_t>(std::llround((framesIn_ - input) * ratio_));
  return back > tail ? 0 : tail - back;
}

void AudioRing::steer() {
  const uint64_t reads = reads_.load(std::memory_order_acquire);
  steady_ = false;
  if (framesIn_ == 0) {
    // What the machine makes until the device's next read comes on top of
    // this, so that it finds about the target (unless the write itself
    // was made whole: startWhole); reads before the first write (a device
    // waited for) say nothing of the clocks.
    const size_t level = startWhole_ ? 0 : target() - period_, have = fill();
    if (have < level) {
      std::vector<int16_t> silence((level - have) * 2, 0);
      put(silence.data(), level - have);
      padded_ += level - have;
    }
    seenReads_ = reads;
  }
  // An underrun: the device found the ring short, or came late.
  const uint64_t gaps = gaps_.load(std::memory_order_acquire);
  if (gaps != seenGaps_) {
    const uint64_t silent = silent_.load(std::memory_order_relaxed);
    raise(silent - seenSilent_);
    seenGaps_ = gaps;
    seenSilent_ = silent;
    // A hole alone is a stall: it stays as long as the device found the
    // ring short. Another within seconds is a ring that runs short (a device
    // faster than the ratio knows yet), and one in the ring's first seconds
    // is its start's (the margin is not raised for it): those are made up
    // once to the target, so that the fill has its margin back while the
    // loop catches up.
    fillGap_ =
        learnt_ < kStartS || (gapSeen_ && static_cast<double>((reads - lastGapReads_) * period_) < kRepeatGapS * rate_);
    gapSeen_ = true;
    lastGapReads_ = reads;
  }
  const uint64_t trims = trims_.load(std::memory_order_acquire);
  if (trims != seenTrims_) {
    // A trim leaves the fill at the target: what was measured before no
    // longer says anything.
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
    target_.store(std::max(target(), lastFill()), std::memory_order_relaxed);
    margin_ = std::max(margin_, target() - period_);
    return;
  }
  const double n = static_cast<double>(reads - seenReads_);
  seenReads_ = reads;
  const double p = static_cast<double>(period_);
  const double dt = n * p / rate_;
  settled_ += dt;
  adapt(dt);
  absorb();
  learnt_ += dt;
  learning_ = !known_ && (learnt_ < kLearnS || !hasMeasured_);
  // (Quick only while the device is new: an underrun is no news of the clocks.)
  const double omega = std::max(kOmegaSlow, kOmegaFast / (1 + learnt_ / kCalmSeconds));
  const double raw = static_cast<double>(lastFill()) - static_cast<double>(target());
  const double e = std::clamp(raw, -p, p);
  // The clocks are measured only across stretches where the device found
  // about the target: one that lost time (a late device, a server that ran
  // dry) would otherwise count as a slow clock.
  steady_ = std::abs(raw) < p / 2;
  if (!steady_) based_ = false;
  // Smoothing over about a fifth of the loop's own time.
  error_ += (e - error_) * std::min(1.0, dt * omega * 5);
  // While the device is new the loop learns the clocks' ratio in its
  // integral. A fill a whole period off is a start, not a clock that drifts
  // (the loop holds those to a few hundred frames): the integral does not
  // take it in. Afterwards the ratio is what was learned, then measured
  // (measureClocks), and the nudge alone steers, never further from it than
  // kMaxNudge: the pitch does not move by more than that.
  if (learning_) {
    if (std::abs(raw) < p)
      integral_ = std::clamp(integral_ + omega * omega / rate_ * error_ * dt, -kMaxAdjust, kMaxAdjust);
    learned_ = integral_;
  } else if (hasMeasured_) {
    learned_ = measured_;
  }
  // (An excess of a period or more is not the clocks: it goes at the quiet pace.)
  const bool clocks = learning_ && std::abs(raw) < p;
  const double most = clocks ? std::max(kMaxNudge, kLearnNudge * omega / kOmegaFast) : kMaxNudge;
  const double nudge = std::clamp(2 * omega / rate_ * error_, -most, most);
  const double adjust = std::clamp(learned_ + nudge, -kMaxAdjust, kMaxAdjust);
  ratio_ = 1 - adjust;  // too full: make fewer frames
  stride_ = static_cast<uint64_t>(std::llround(static_cast<double>(kOne) / ratio_));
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
    for (; phase_ < kOne; phase_ += stride_) {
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
  // Nothing to put may come as no frames at all (an empty vector's data()).
  if (count == 0) return;
  const size_t at = static_cast<size_t>(t % capacity_);
  const size_t first = std::min(count, capacity_ - at);
  std::memcpy(&ring_[at * 2], frames, first * 4);
  if (count > first) std::memcpy(&ring_[0], frames + first * 2, (count - first) * 4);
  tail_.store(t + count, std::memory_order_release);
}

void AudioRing::prime(const int16_t* frames, size_t count, bool keepAll) {
  // A long output keeps all it is given (its latency does not matter, its
  // ring holds seconds) and starts with a period more than its target: a
  // sound server fills its buffer first, two periods back to back.
  const size_t target = this->target() + (keepsStart_ ? period_ : 0);
  if (!keepsStart_ && !keepAll && count > target) {  // the newest of them, to keep the latency
    frames += (count - target) * 2;
    count = target;
  }
  const size_t pad = count < target ? target - count : 0;
  std::vector<int16_t> silence(pad * 2, 0);
  put(silence.data(), pad);
  put(frames, count);
}

void AudioRing::padTo(size_t fill) {
  const size_t have = this->fill();
  if (have >= fill) return;
  std::vector<int16_t> silence((fill - have) * 2, 0);
  put(silence.data(), fill - have);
  padded_ += fill - have;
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

bool AudioRing::silent(const int16_t* frame) {
  return std::abs(int{frame[0]}) <= kSilentLevel && std::abs(int{frame[1]}) <= kSilentLevel;
}

void AudioRing::write(const int16_t* frames, size_t count) {
  // What the machine owes for a device's replacement goes while it is
  // silence; from the first sound on, all is kept.
  while (dropNext_ > 0 && count > 0) {
    if (!silent(frames)) {
      dropNext_ = 0;
      break;
    }
    --dropNext_;
    ++skipped_;
    frames += 2;
    --count;
  }
  if (count == 0) return;
  if (framesIn_ == 0 && startWhole_) padTo(target() - std::min(count, target()));
  steer();
  framesIn_ += count;
  if (fillGap_) {
    fillGap_ = false;
    const size_t have = fill() + static_cast<size_t>(count * ratio_);
    padTo(target() > have ? fill() + target() - have : 0);
  }
  measureClocks();
  const size_t made = resample(frames, count);
  put(scratch_.data(), made);
}

void AudioRing::noteLate(size_t frames) {
  lateFrames_.fetch_add(frames, std::memory_order_relaxed);
  late_.fetch_add(1, std::memory_order_release);
}

void AudioRing::read(int16_t* out, size_t count, uint64_t& from) {
  uint64_t h = head_.load(std::memory_order_relaxed);
  const uint64_t t = tail_.load(std::memory_order_acquire);
  size_t have = static_cast<size_t>(t - h);

  // Over the bound for kTrimReads periods in a row: of the oldest of what
  // was in excess all that time, down to the target, the silence at its
  // head goes. Music stays, for the nudge to take back.
  window_[windowUsed_ % kTrimReads] = have;
  const size_t target = this->target();
  if (!keepsStart_ && ++windowUsed_ >= kTrimReads) {
    const size_t least = *std::min_element(window_, window_ + kTrimReads);
    size_t drop = 0;
    if (least > target + period_)
      while (drop < least - target && silent(&ring_[((h + drop) % capacity_) * 2])) ++drop;
    if (drop > 0) {
      // How loud what is dropped was: silence, by the rule above.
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
  requested_.fetch_add(count, std::memory_order_relaxed);
  reads_.fetch_add(1, std::memory_order_release);
}

}  // namespace host
