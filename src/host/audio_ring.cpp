#include "host/audio_ring.h"

#include <algorithm>
#include <cstring>

namespace host {

AudioRing::AudioRing(int rate, size_t period, size_t target, size_t capacity)
    : rate_(rate),
      period_(period),
      target_(std::max(target, period)),
      capacity_(std::max(capacity, target_ + 2 * period)) {
  ring_.assign(capacity_ * 2, 0);
}

uint64_t AudioRing::outputFrameOf(uint64_t input) const {
  const uint64_t tail = tail_.load(std::memory_order_relaxed);
  if (input >= framesIn_) return tail + (input - framesIn_);
  const uint64_t back = framesIn_ - input;
  return back > tail ? 0 : tail - back;
}

void AudioRing::steer() {
  const uint64_t gaps = gaps_.load(std::memory_order_acquire);
  if (gaps != seenGaps_ || framesIn_ == 0) {
    // At the start, and after a gap: what the machine makes until the
    // device's next read comes on top of this, so that it finds about
    // the target.
    seenGaps_ = gaps;
    const size_t level = target_ - period_;
    const size_t have = fill();
    if (have < level) {
      std::vector<int16_t> silence((level - have) * 2, 0);
      put(silence.data(), level - have);
      padded_ += level - have;
    }
    afterGap_ = framesIn_ > 0;
  }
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

void AudioRing::write(const int16_t* frames, size_t count) {
  steer();
  framesIn_ += count;
  if (afterGap_) {
    // The device has played silence for want of these frames: they are
    // late, and only the newest of them are kept, as much as brings the
    // ring to where the put-back left it.
    afterGap_ = false;
    const size_t have = fill(), level = target_ - period_;
    const size_t keep = have >= level ? 0 : level - have;
    if (count > keep) {
      skipped_ += count - keep;
      frames += (count - keep) * 2;
      count = keep;
    }
  }
  put(frames, count);
}

void AudioRing::read(int16_t* out, size_t count, uint64_t& from) {
  uint64_t h = head_.load(std::memory_order_relaxed);
  const uint64_t t = tail_.load(std::memory_order_acquire);
  size_t have = static_cast<size_t>(t - h);

  // Over the bound for kTrimReads periods in a row: drop the oldest of what
  // was in excess all that time, down to the target.
  window_[windowUsed_ % kTrimReads] = have;
  if (++windowUsed_ >= kTrimReads) {
    const size_t least = *std::min_element(window_, window_ + kTrimReads);
    if (least > target_ + period_) {
      const size_t drop = least - target_;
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
