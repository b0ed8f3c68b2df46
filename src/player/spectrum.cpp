#include "player/spectrum.h"

#include <algorithm>
#include <cmath>

#include "pc/sample_pairs.h"

namespace player {

namespace {

double EdgeHz(int e) { return kLowestHz * std::pow(kHighestHz / kLowestHz, static_cast<double>(e) / kBands); }

// Iterative radix-2 FFT in place; size a power of two. The twiddle factor
// of butterfly k in a stage of length `len` is the k-th power of that
// stage's root, built up by repeated multiplication, the same for every
// block of the stage: SpectrumInit keeps them.
void Fft(std::vector<std::complex<double>>& x, const std::vector<pc::SamplePair>& twiddles) {
  const size_t n = x.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  // The butterflies on (real, imaginary) pairs, a complex<double> being laid
  // out as those two: v = t * w is t * (wr, wr) + (ti, tr) * (-wi, wi), the
  // same products and sums as complex arithmetic gives (without its checks
  // for infinities, which cannot arise here).
  pc::SamplePair* p = reinterpret_cast<pc::SamplePair*>(x.data());
  const pc::SamplePair* stage = twiddles.data();
  for (size_t len = 2; len <= n; len <<= 1) {
    const size_t half = len / 2;
    for (size_t i = 0; i < n; i += len) {
      pc::SamplePair* a = p + i;
      pc::SamplePair* b = p + i + half;
      for (size_t k = 0; k < half; ++k) {
        const pc::SamplePair t = b[k], swapped = __builtin_shuffle(t, (__attribute__((vector_size(16))) long long){1, 0});
        const pc::SamplePair v = t * stage[2 * k] + swapped * stage[2 * k + 1];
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
  s.twiddles.clear();
  for (size_t len = 2; len <= static_cast<size_t>(kFftSize); len <<= 1) {
    const double ang = -2.0 * M_PI / static_cast<double>(len);
    const std::complex<double> wl(std::cos(ang), std::sin(ang));
    std::complex<double> w(1.0, 0.0);
    for (size_t k = 0; k < len / 2; ++k) {
      s.twiddles.push_back(pc::SamplePair{w.real(), w.real()});
      s.twiddles.push_back(pc::SamplePair{-w.imag(), w.imag()});
      w *= wl;
    }
  }
  s.edgeHz.resize(kBands + 1);
  for (int e = 0; e <= kBands; ++e) s.edgeHz[e] = EdgeHz(e);
  s.work.assign(kFftSize, 0.0);
  s.samples.assign(kFftSize, 0.0f);
  s.bands.assign(kBands, -120.0);
}

double BandCentreHz(int b) { return std::sqrt(EdgeHz(b) * EdgeHz(b + 1)); }

void SpectrumBands(Spectrum& s, const float* samples, double sampleRate) {
  std::vector<std::complex<double>>& x = s.work;
  for (int i = 0; i < kFftSize; ++i) x[i] = samples[i] * s.window[i];
  Fft(x, s.twiddles);
  // A full-scale sine through the Hann window peaks at 32768 * N / 4.
  const double ref = 32768.0 * kFftSize / 4.0;
  const double binHz = sampleRate / kFftSize;
  auto mag = [&](int k) { return std::abs(x[std::clamp(k, 0, kFftSize / 2)]); };
  for (int b = 0; b < kBands; ++b) {
    // The strongest bin in the band, so a tone shows at its full height
    // whether its band is narrow or wide; a band narrower than a bin reads
    // the spectrum between the two bins around its centre.
    int k0 = static_cast<int>(std::ceil(s.edgeHz[b] / binHz));
    int k1 = std::min(static_cast<int>(std::floor(s.edgeHz[b + 1] / binHz)), kFftSize / 2);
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
