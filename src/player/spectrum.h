// The spectrum analyser: a windowed FFT of the latest output, gathered into
// bands spaced evenly on a musical (logarithmic) scale.
#pragma once
#include <vector>

namespace player {

constexpr int kFftSize = 2048;
constexpr int kBands = 26;
constexpr double kLowestHz = 50.0;
constexpr double kHighestHz = 16000.0;

// Levels of the `kBands` bands in dB relative to a full-scale sine, for
// `kFftSize` samples at `sampleRate`. Silence gives -120.
std::vector<double> SpectrumBands(const float* samples, double sampleRate);

// The centre frequency of band `b`.
double BandCentreHz(int b);

}  // namespace player
