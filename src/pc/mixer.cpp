#include "pc/mixer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "pc/clock.h"
#include "pc/sample_pairs.h"

namespace pc {

namespace {
// Frames mixed per pass: small enough to stay in cache, large enough that
// the per-pass overhead of each source does not matter.
constexpr size_t kChunk = 1024;
}  // namespace

DcBlocker::DcBlocker(double cutoffHz, int rate) : on_(cutoffHz > 0) {
  if (on_) r_ = std::exp(-2.0 * std::numbers::pi * cutoffHz / rate);
}

void DcBlocker::process(int32_t* stereo, size_t frames) {
  if (!on_) return;
  // Both sides at once, in locals for the length of the stretch.
  const SamplePair r{r_, r_};
  SamplePair lastIn{lastIn_[0], lastIn_[1]}, lastOut{lastOut_[0], lastOut_[1]};
  for (size_t i = 0; i < frames; ++i) {
    const SamplePair x = LoadPair(stereo + 2 * i);
    const SamplePair y = x - lastIn + r * lastOut;
    lastIn = x;
    lastOut = y;
    StoreRounded(y, stereo + 2 * i);
  }
  for (int c = 0; c < 2; ++c) {
    lastIn_[c] = lastIn[c];
    // In silence the output decays towards 0 and, left alone, ends up
    // subnormal, where every multiplication is many times slower, and stays
    // there. Below 2^-54 it can no longer move a sample: the input's steps
    // are whole numbers, a step of 1 or more swallows it whole, and without
    // one it rounds to 0 either way. So it is put to 0 then, and the samples
    // stay exactly what they would be.
    lastOut_[c] = std::fabs(lastOut[c]) < 0x1p-54 ? 0.0 : lastOut[c];
  }
}

Mixer::Mixer(const Clock& clock, double highPassHz)
    : clock_(clock), mix_(kChunk * 2), out_(kChunk * 2), dcBlock_(highPassHz, kRate) {}

void Mixer::attach(SoundSource* s) {
  if (!s || std::find(sources_.begin(), sources_.end(), s) != sources_.end()) return;
  // A new source starts sounding now, not at frame 0.
  catchUp();
  sources_.push_back(s);
}

void Mixer::detach(SoundSource* s) {
  catchUp();
  remove(s);
}

void Mixer::remove(SoundSource* s) { sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end()); }

uint64_t Mixer::frameNow() const {
  // now * 44100 / 1000000 is now * 441 / 10000; split at whole 10 ms so it
  // is exact for any clock without a 128-bit division at every poll.
  static_assert(kRate == 44100);
  const uint64_t now = clock_.now();
  return now / 10000 * 441 + now % 10000 * 441 / 10000;
}

void Mixer::catchUp() {
  if (rendering_) return;
  uint64_t target = frameNow();
  if (target <= rendered_) return;
  rendering_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{rendering_};
  while (rendered_ < target) {
    size_t frames = static_cast<size_t>(std::min<uint64_t>(kChunk, target - rendered_));
    std::fill(mix_.begin(), mix_.begin() + frames * 2, 0);
    for (SoundSource* s : sources_) s->render(mix_.data(), frames);
    dcBlock_.process(mix_.data(), frames);
    Saturate16(mix_.data(), out_.data(), frames * 2);
    rendered_ += frames;
    if (sink) sink(out_.data(), frames);
  }
}

}  // namespace pc
