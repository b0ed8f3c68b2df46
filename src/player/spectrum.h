// The spectrum analyser: a windowed FFT of the latest output, gathered into
// bands spaced evenly on a musical (logarithmic) scale.
#pragma once
#include <complex>
#include <vector>

#include "pc/sample_pairs.h"

namespace player {

constexpr int kFftSize = 2048;
constexpr int kBands = 26;
constexpr double kLowestHz = 50.0;
constexpr double kHighestHz = 16000.0;

// What the analyser works out once and keeps between frames: the window,
// the FFT's tables and the band edges, and room for its work.
struct Spectrum {
  std::vector<double> window;  // Hann, kFftSize points
  std::vector<int> reversed;   // bit-reversed index of each of kFftSize / 2 points
  // Stage by stage from the second, as the butterflies take them: (re, re)
  // and (-im, im) of each factor.
  std::vector<pc::SamplePair> twiddles;
  std::vector<std::complex<double>> roots;  // e^(-2 pi i k / kFftSize), k < kFftSize / 2
  std::vector<double> edgeHz;               // kBands + 1 band edges
  std::vector<pc::SamplePair> work;         // kFftSize / 2 complex points
  std::vector<double> magnitudes;           // of the bins 0 .. kFftSize / 2
  std::vector<float> samples;               // kFftSize points, for the caller to fill
  std::vector<double> bands;                // kBands levels, the result
};

void SpectrumInit(Spectrum& s);

// Levels of the `kBands` bands in dB relative to a full-scale sine, for
// `kFftSize` samples at `sampleRate`, into `s.bands`. Silence gives -120.
void SpectrumBands(Spectrum& s, const float* samples, double sampleRate);

// The centre frequency of band `b`.
double BandCentreHz(int b);

}  // namespace player
