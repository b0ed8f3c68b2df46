#include "player/spectrum.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace player {

namespace {

// Iterative radix-2 FFT in place; size a power of two.
void Fft(std::vector<std::complex<double>>& x) {
  const size_t n = x.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double ang = -2.0 * M_PI / static_cast<double>(len);
    const std::complex<double> wl(std::cos(ang), std::sin(ang));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1.0, 0.0);
      for (size_t k = 0; k < len / 2; ++k) {
        std::complex<double> u = x[i + k], v = x[i + k + len / 2] * w;
        x[i + k] = u + v;
        x[i + k + len / 2] = u - v;
        w *= wl;
      }
    }
  }
}

double EdgeHz(int e) { return kLowestHz * std::pow(kHighestHz / kLowestHz, static_cast<double>(e) / kBands); }

}  // namespace

double BandCentreHz(int b) { return std::sqrt(EdgeHz(b) * EdgeHz(b + 1)); }

std::vector<double> SpectrumBands(const float* samples, double sampleRate) {
  std::vector<std::complex<double>> x(kFftSize);
  for (int i = 0; i < kFftSize; ++i) {
    double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / (kFftSize - 1));  // Hann
    x[i] = samples[i] * w;
  }
  Fft(x);
  // A full-scale sine through the Hann window peaks at 32768 * N / 4.
  const double ref = 32768.0 * kFftSize / 4.0;
  const double binHz = sampleRate / kFftSize;
  std::vector<double> bands(kBands);
  auto mag = [&](int k) { return std::abs(x[std::clamp(k, 0, kFftSize / 2)]); };
  for (int b = 0; b < kBands; ++b) {
    // The strongest bin in the band, so a tone shows at its full height
    // whether its band is narrow or wide; a band narrower than a bin reads
    // the spectrum between the two bins around its centre.
    int k0 = static_cast<int>(std::ceil(EdgeHz(b) / binHz));
    int k1 = std::min(static_cast<int>(std::floor(EdgeHz(b + 1) / binHz)), kFftSize / 2);
    double peak = 0;
    if (k0 <= k1) {
      for (int k = k0; k <= k1; ++k) peak = std::max(peak, mag(k));
    } else {
      double f = BandCentreHz(b) / binHz;
      int k = static_cast<int>(f);
      double t = f - k;
      peak = mag(k) * (1 - t) + mag(k + 1) * t;
    }
    bands[b] = peak > 0 ? std::max(-120.0, 20.0 * std::log10(peak / ref)) : -120.0;
  }
  return bands;
}

}  // namespace player
