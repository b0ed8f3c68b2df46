#include "player/spectrum.h"

#include <algorithm>
#include <cmath>

namespace player {

namespace {

constexpr int kHalf = kFftSize / 2;

double EdgeHz(int e) { return kLowestHz * std::pow(kHighestHz / kLowestHz, static_cast<double>(e) / kBands); }

// The two halves exchanged (one shuffle instruction; written with the
// elements, which GCC and clang both take, rather than either's builtin).
pc::SamplePair Swapped(pc::SamplePair t) { return pc::SamplePair{t[1], t[0]}; }

// Radix-2 FFT in place of the `kHalf` points at `p`, each a (real,
// imaginary) pair. Twiddle factor w multiplies t as t * (wr, wr) + (ti, tr)
// * (-wi, wi); the first stage's is 1 and takes no multiplying.
void Fft(pc::SamplePair* p, const Spectrum& s) {
  for (int i = 0; i < kHalf; ++i)
    if (i < s.reversed[i]) std::swap(p[i], p[s.reversed[i]]);
  for (int i = 0; i < kHalf; i += 2) {
    const pc::SamplePair u = p[i], t = p[i + 1];
    p[i] = u + t;
    p[i + 1] = u - t;
  }
  const pc::SamplePair* stage = s.twiddles.data();
  for (int len = 4; len <= kHalf; len <<= 1) {
    const int half = len / 2;
    for (int i = 0; i < kHalf; i += len) {
      pc::SamplePair* a = p + i;
      pc::SamplePair* b = p + i + half;
      for (int k = 0; k < half; ++k) {
        const pc::SamplePair t = b[k];
        const pc::SamplePair v = t * stage[2 * k] + Swapped(t) * stage[2 * k + 1];
        const pc::SamplePair u = a[k];
        a[k] = u + v;
        b[k] = u - v;
      }
    }
    stage += 2 * half;
  }
}

}  // namespace

void SpectrumInit(Spectrum& s) {
  s.window.resize(kFftSize);
  for (int i = 0; i < kFftSize; ++i) s.window[i] = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / (kFftSize - 1));  // Hann
  s.reversed.resize(kHalf);
  int bits = 0;
  while ((1 << bits) < kHalf) ++bits;
  for (int i = 0; i < kHalf; ++i) {
    int r = 0;
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    s.reversed[i] = r;
  }
  s.twiddles.clear();
  for (int len = 4; len <= kHalf; len <<= 1) {
    for (int k = 0; k < len / 2; ++k) {
      const std::complex<double> w = std::polar(1.0, -2.0 * M_PI * k / len);
      s.twiddles.push_back(pc::SamplePair{w.real(), w.real()});
      s.twiddles.push_back(pc::SamplePair{-w.imag(), w.imag()});
    }
  }
  // The N-th roots of unity the untangling takes, e^(-2 pi i k / N).
  s.roots.resize(kHalf);
  for (int k = 0; k < kHalf; ++k) s.roots[k] = std::polar(1.0, -2.0 * M_PI * k / kFftSize);
  s.edgeHz.resize(kBands + 1);
  for (int e = 0; e <= kBands; ++e) s.edgeHz[e] = EdgeHz(e);
  s.work.assign(kHalf, pc::SamplePair{0, 0});
  s.magnitudes.assign(kHalf + 1, 0.0);
  s.samples.assign(kFftSize, 0.0f);
  s.bands.assign(kBands, -120.0);
}

double BandCentreHz(int b) { return std::sqrt(EdgeHz(b) * EdgeHz(b + 1)); }

void SpectrumBands(Spectrum& s, const float* samples, double sampleRate) {
  // The real input goes in as half as many complex points (even samples as
  // the real parts, odd ones as the imaginary), and the spectrum of the
  // whole is untangled from the result.
  pc::SamplePair* z = s.work.data();
  for (int i = 0; i < kHalf; ++i)
    z[i] = pc::SamplePair{samples[2 * i] * s.window[2 * i], samples[2 * i + 1] * s.window[2 * i + 1]};
  Fft(z, s);
  const double binHz = sampleRate / kFftSize;
  // Only as far up as the bands read (the top band's last bin, and the one
  // after it for a band narrower than a bin).
  const int top = std::min(kHalf, static_cast<int>(std::floor(s.edgeHz[kBands] / binHz)) + 1);
  for (int k = 0; k <= top; ++k) {
    const pc::SamplePair zk = z[k % kHalf], zn = z[(kHalf - k) % kHalf];
    const pc::SamplePair zc{zn[0], -zn[1]};  // conjugate
    const pc::SamplePair even = 0.5 * (zk + zc), d = zk - zc;
    const std::complex<double> odd(0.5 * d[1], -0.5 * d[0]);  // (zk - zc) / 2i
    const std::complex<double> x = std::complex<double>(even[0], even[1]) + (k == kHalf ? -odd : s.roots[k] * odd);
    s.magnitudes[k] = std::sqrt(x.real() * x.real() + x.imag() * x.imag());
  }
  // A full-scale sine through the Hann window peaks at 32768 * N / 4.
  const double ref = 32768.0 * kFftSize / 4.0;
  auto mag = [&](int k) { return s.magnitudes[std::clamp(k, 0, top)]; };
  for (int b = 0; b < kBands; ++b) {
    // The strongest bin in the band, so a tone shows at its full height
    // whether its band is narrow or wide; a band narrower than a bin reads
    // the spectrum between the two bins around its centre.
    int k0 = static_cast<int>(std::ceil(s.edgeHz[b] / binHz));
    int k1 = std::min(static_cast<int>(std::floor(s.edgeHz[b + 1] / binHz)), kHalf);
    double peak = 0;
    if (k0 <= k1) {
      for (int k = k0; k <= k1; ++k) peak = std::max(peak, mag(k));
    } else {
      double f = std::sqrt(s.edgeHz[b] * s.edgeHz[b + 1]) / binHz;
      int k = static_cast<int>(f);
      double t = f - k;
      peak = mag(k) * (1 - t) + mag(k + 1) * t;
    }
    s.bands[b] = peak > 0 ? std::max(-120.0, 20.0 * std::log10(peak / ref)) : -120.0;
  }
}

}  // namespace player
