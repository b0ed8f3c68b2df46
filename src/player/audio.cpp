#include "player/audio.h"

#include <algorithm>
#include <cmath>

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

double Step(Biquad& f, double x) {
  double y = f.b0 * x + f.b1 * f.x1 + f.b2 * f.x2 - f.a1 * f.y1 - f.a2 * f.y2;
  f.x2 = f.x1;
  f.x1 = x;
  f.y2 = f.y1;
  f.y1 = y;
  return y;
}

// Frame `i` of the stream, silence where it is not (or no longer) buffered.
void Frame(const Audio& a, uint64_t i, double& l, double& r) {
  if (i < a.base || i >= a.written) {
    l = r = 0;
    return;
  }
  size_t at = (a.offset + static_cast<size_t>(i - a.base)) * 2;
  l = a.buffer[at];
  r = a.buffer[at + 1];
}

int32_t Clip16(double v) { return static_cast<int32_t>(std::lround(std::clamp(v, -32768.0, 32767.0))); }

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

void AudioRender(Audio& a, int32_t* mix, size_t frames) {
  const double step = static_cast<double>(a.rate) / pc::Mixer::kRate;
  for (size_t n = 0; n < frames; ++n) {
    // Linear interpolation between the two stream frames around `pos`.
    uint64_t i = static_cast<uint64_t>(a.pos);
    double f = a.pos - static_cast<double>(i);
    double l0, r0, l1, r1;
    Frame(a, i, l0, r0);
    Frame(a, i + 1, l1, r1);
    double l = l0 + (l1 - l0) * f, r = r0 + (r1 - r0) * f;
    if (a.smooth) {
      for (int k = 0; k < 2; ++k) {
        l = Step(a.smoothLeft[k], l);
        r = a.stereo ? Step(a.smoothRight[k], r) : l;
      }
    }
    if (!a.stereo) {
      // A mono card has one output: both speakers get the same signal.
      double m = (l + r) / 2;
      if (a.filter) m = Step(a.left, m);
      l = r = m;
    } else if (a.filter) {
      l = Step(a.left, l);
      r = Step(a.right, r);
    }
    int32_t li = Clip16(l), ri = Clip16(r);
    mix[2 * n] += li;
    mix[2 * n + 1] += ri;
    a.scope[a.scopeAt] = static_cast<float>((li + ri) / 2.0);
    a.scopeAt = (a.scopeAt + 1) % kScopeSize;
    a.pos += step;
  }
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

void AudioRecent(const Audio& a, float* out, size_t n) {
  n = std::min(n, kScopeSize);
  size_t start = (a.scopeAt + kScopeSize - n) % kScopeSize;
  for (size_t k = 0; k < n; ++k) out[k] = a.scope[(start + k) % kScopeSize];
}

}  // namespace player
