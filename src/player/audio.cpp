#include "player/audio.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "pc/sample_pairs.h"

namespace player {

namespace {

// Butterworth low-pass (Q = 1/sqrt 2) by the bilinear transform.
void LowPass(Biquad& f, double cutoff, double sampleRate) {
  const double w = 2.0 * M_PI * cutoff / sampleRate;
  const double cw = std::cos(w), alpha = std::sin(w) / (2.0 * M_SQRT1_2);
  const double a0 = 1.0 + alpha;
  f.b0 = (1.0 - cw) / 2.0 / a0;
  f.b1 = (1.0 - cw) / a0;
  f.b2 = f.b0;
  f.a1 = -2.0 * cw / a0;
  f.a2 = (1.0 - alpha) / a0;
  f.x1 = f.x2 = f.y1 = f.y2 = 0;
}

using Pair = pc::SamplePair;

// A biquad's coefficients and state held in locals for the length of a
// stretch, one side (`double`) or both (`Pair`).
template <typename T>
struct Section {
  T b0, b1, b2, a1, a2, x1, x2, y1, y2;

  T step(T x) {
    T y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

Section<double> Load(const Biquad& f) { return {f.b0, f.b1, f.b2, f.a1, f.a2, f.x1, f.x2, f.y1, f.y2}; }

void Store(const Section<double>& s, Biquad& f) {
  f.x1 = s.x1;
  f.x2 = s.x2;
  f.y1 = s.y1;
  f.y2 = s.y2;
}

Section<Pair> Load(const Biquad& l, const Biquad& r) {
  return {Pair{l.b0, r.b0}, Pair{l.b1, r.b1}, Pair{l.b2, r.b2}, Pair{l.a1, r.a1}, Pair{l.a2, r.a2},
          Pair{l.x1, r.x1}, Pair{l.x2, r.x2}, Pair{l.y1, r.y1}, Pair{l.y2, r.y2}};
}

void Store(const Section<Pair>& s, Biquad& l, Biquad& r) {
  l.x1 = s.x1[0], l.x2 = s.x2[0], l.y1 = s.y1[0], l.y2 = s.y2[0];
  r.x1 = s.x1[1], r.x2 = s.x2[1], r.y1 = s.y1[1], r.y2 = s.y2[1];
}

// Output frames worked on per pass: a block of them stays in the first-level
// cache between the passes.
constexpr size_t kBlock = 256;

// One output stretch, with the options fixed for the whole of it so the
// loop carries no tests of them. `kInterpolate` is false when the stream is
// at the machine's rate: every output frame is then a stream frame.
//
// Each block goes through three passes: the stream at the machine's rate,
// the filters, the rounding into the mix. Each frame's work is the same, in
// the same order, as in one loop over them all; apart, each pass's frames
// overlap in the processor, where in one loop every frame waited for the
// whole chain of the one before (the filters' feedback is the only thing
// one frame owes the next).
template <bool kInterpolate, bool kSmooth, bool kStereo, bool kFilter>
void RenderStretch(Audio& a, int32_t* mix, size_t frames) {
  const double step = static_cast<double>(a.rate) / pc::Mixer::kRate;
  const int16_t* buf = a.buffer.data();
  const uint64_t base = a.base, written = a.written;
  const size_t offset = a.offset;
  // Frames `i` and `i + 1` of the stream, silence where they are not (or no
  // longer) buffered.
  auto frame = [&](uint64_t i) {
    if (i < base || i >= written) return Pair{0, 0};
    const int16_t* p = buf + (offset + static_cast<size_t>(i - base)) * 2;
    return Pair{static_cast<double>(p[0]), static_cast<double>(p[1])};
  };
  auto frames2 = [&](uint64_t i, Pair& x0, Pair& x1) {
    if (i >= base && i + 1 < written) {
      pc::LoadPairs(buf + (offset + static_cast<size_t>(i - base)) * 2, x0, x1);
    } else {
      x0 = frame(i);
      x1 = frame(i + 1);
    }
  };
  // A mono card runs its left-hand filters on the one signal it has.
  using T = std::conditional_t<kStereo, Pair, double>;
  auto load = [](const Biquad& l, const Biquad& r) {
    if constexpr (kStereo)
      return Load(l, r);
    else
      return Load(l);
  };
  Section<T> smooth0 = load(a.smoothLeft[0], a.smoothRight[0]);
  Section<T> smooth1 = load(a.smoothLeft[1], a.smoothRight[1]);
  Section<T> filter = load(a.left, a.right);
  int32_t* scope = a.scope.data();
  size_t scopeAt = a.scopeAt;
  double pos = a.pos;
  const double gain = a.gain;
  Pair in[kBlock];
  T out[kBlock];
  for (size_t done = 0; done < frames;) {
    const size_t count = std::min(kBlock, frames - done);
    for (size_t n = 0; n < count; ++n) {
      // `pos` is never negative, and far below 2^63.
      uint64_t i = static_cast<uint64_t>(static_cast<int64_t>(pos));
      Pair x;
      if constexpr (kInterpolate) {
        // Linear interpolation between the two stream frames around `pos`.
        double f = pos - static_cast<double>(static_cast<int64_t>(i));
        Pair x1;
        frames2(i, x, x1);
        x = x + (x1 - x) * f;
      } else {
        x = frame(i);
      }
      in[n] = x * gain;
      pos += step;
    }
    for (size_t n = 0; n < count; ++n) {
      Pair x = in[n];
      if constexpr (kStereo) {
        if constexpr (kSmooth) x = smooth1.step(smooth0.step(x));
        if constexpr (kFilter) x = filter.step(x);
        out[n] = x;
      } else {
        double l = x[0], r = x[1];
        // Smoothing leaves the right-hand input behind: a mono stream has the
        // same on both sides anyway.
        if constexpr (kSmooth) r = l = smooth1.step(smooth0.step(l));
        // A mono card has one output: both speakers get the same signal.
        double m = (l + r) / 2;
        if constexpr (kFilter) m = filter.step(m);
        out[n] = m;
      }
    }
    int32_t* at = mix + 2 * done;
    size_t n = 0;
    if constexpr (!kStereo) {
      // Two frames at a time: a mono card's one signal to both sides.
      for (; n + 2 <= count; n += 2) {
        int32_t v[2];
        pc::AddRoundedMono16(Pair{out[n], out[n + 1]}, at + 2 * n, v);
        scope[scopeAt] = 2 * v[0];
        scopeAt = (scopeAt + 1) & (kScopeSize - 1);
        scope[scopeAt] = 2 * v[1];
        scopeAt = (scopeAt + 1) & (kScopeSize - 1);
      }
    }
    for (; n < count; ++n) {
      if constexpr (kStereo) {
        scope[scopeAt] = pc::AddRounded16(out[n], at + 2 * n);
      } else {
        int32_t v = pc::RoundHalfAway(std::clamp(out[n], -32768.0, 32767.0));
        at[2 * n] += v;
        at[2 * n + 1] += v;
        scope[scopeAt] = 2 * v;
      }
      scopeAt = (scopeAt + 1) & (kScopeSize - 1);
    }
    done += count;
  }
  if constexpr (kStereo) {
    Store(smooth0, a.smoothLeft[0], a.smoothRight[0]);
    Store(smooth1, a.smoothLeft[1], a.smoothRight[1]);
    Store(filter, a.left, a.right);
  } else {
    Store(smooth0, a.smoothLeft[0]);
    Store(smooth1, a.smoothLeft[1]);
    Store(filter, a.left);
  }
  a.scopeAt = scopeAt;
  a.pos = pos;
}

static_assert((kScopeSize & (kScopeSize - 1)) == 0, "the scope's ring wraps by a mask");

using Stretch = void (*)(Audio&, int32_t*, size_t);

template <bool kInterpolate, bool kSmooth>
Stretch PickStretch(bool stereo, bool filter) {
  if (stereo)
    return filter ? RenderStretch<kInterpolate, kSmooth, true, true>
                  : RenderStretch<kInterpolate, kSmooth, true, false>;
  return filter ? RenderStretch<kInterpolate, kSmooth, false, true>
                : RenderStretch<kInterpolate, kSmooth, false, false>;
}

}  // namespace

void AudioInit(Audio& a, int rate, bool stereo, bool filter) {
  a = Audio{};
  a.rate = rate;
  a.stereo = stereo;
  a.filter = filter;
  LowPass(a.left, kFilterHz, pc::Mixer::kRate);
  LowPass(a.right, kFilterHz, pc::Mixer::kRate);
  // Two stages, 24 dB an octave, a little below half the mixing rate.
  a.smooth = rate < 40000;
  for (int k = 0; k < 2; ++k) {
    LowPass(a.smoothLeft[k], 0.45 * rate, pc::Mixer::kRate);
    LowPass(a.smoothRight[k], 0.45 * rate, pc::Mixer::kRate);
  }
}

void AudioPush(Audio& a, const int16_t* frames, size_t count) {
  a.buffer.insert(a.buffer.end(), frames, frames + count * 2);
  a.written += count;
}

void AudioFlush(Audio& a) {
  a.buffer.clear();
  a.offset = 0;
  a.base = a.written;
  a.pos = static_cast<double>(a.written);
}

void AudioCut(Audio& a, uint64_t from) {
  from = std::clamp(from, a.base, a.written);
  a.buffer.resize((a.offset + static_cast<size_t>(from - a.base)) * 2);
  a.written = from;
}

// Frame `pos` and the one after it (the interpolation's) are in use.
uint64_t AudioUnused(const Audio& a) { return static_cast<uint64_t>(a.pos) + 2; }

void AudioRender(Audio& a, int32_t* mix, size_t frames) {
  if (a.held) return;  // paused: silence, and the stream stays where it is
  Stretch render;
  if (a.rate == pc::Mixer::kRate)
    render = a.smooth ? PickStretch<false, true>(a.stereo, a.filter) : PickStretch<false, false>(a.stereo, a.filter);
  else
    render = a.smooth ? PickStretch<true, true>(a.stereo, a.filter) : PickStretch<true, false>(a.stereo, a.filter);
  render(a, mix, frames);
  // Let go of the frames that have been played; compact now and then so the
  // buffer never moves on every call.
  uint64_t keep = std::min<uint64_t>(static_cast<uint64_t>(a.pos), a.written);
  if (keep > a.base) {
    a.offset += static_cast<size_t>(keep - a.base);
    a.base = keep;
  }
  if (a.offset > 4096 && a.offset * 2 > a.buffer.size() / 2) {
    a.buffer.erase(a.buffer.begin(), a.buffer.begin() + static_cast<long>(a.offset * 2));
    a.offset = 0;
  }
}

void AudioRecent(const Audio& a, float* out, size_t n, size_t back) {
  n = std::min(n, kScopeSize);
  back = std::min(back, kScopeSize - n);
  size_t start = (a.scopeAt + 2 * kScopeSize - n - back) % kScopeSize;
  // The ring in two runs: from `start` to its end, then from its beginning.
  const size_t first = std::min(n, kScopeSize - start);
  for (size_t k = 0; k < first; ++k) out[k] = static_cast<float>(a.scope[start + k] / 2.0);
  for (size_t k = first; k < n; ++k) out[k] = static_cast<float>(a.scope[k - first] / 2.0);
}

}  // namespace player
