// The analyser's bands: a steady tone reads at its level in the band that
// holds its frequency and far below it two bands away; silence reads -120.
#include "player/spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kRate = 44100.0;

double EdgeHz(int e) {
  return player::kLowestHz * std::pow(player::kHighestHz / player::kLowestHz, double(e) / player::kBands);
}

int BandOf(double hz) {
  for (int b = 0; b < player::kBands; ++b)
    if (hz >= EdgeHz(b) && hz < EdgeHz(b + 1)) return b;
  return -1;
}

TEST(Spectrum, ATonePeaksInItsOwnBandAtItsLevel) {
  struct Case {
    double hz, amplitude;
  } cases[] = {{60, 32767}, {440, 32767}, {440, 3277}, {1000, 10000}, {2500, 32767}, {7000, 1000}, {15000, 20000}};
  player::Spectrum s;
  player::SpectrumInit(s);
  for (const Case& c : cases) {
    std::vector<float> x(player::kFftSize);
    for (int i = 0; i < player::kFftSize; ++i) x[i] = float(c.amplitude * std::sin(2 * M_PI * c.hz * i / kRate + 0.3));
    player::SpectrumBands(s, x.data(), kRate);
    const int band = BandOf(c.hz);
    ASSERT_GE(band, 0);
    const double level = 20 * std::log10(c.amplitude / 32768.0);
    // Between two bins the window's response dips by at most 1.5 dB.
    EXPECT_NEAR(s.bands[band], level, 1.6) << c.hz << " Hz";
    // Bands wholly four bins or more from the tone, beyond the window's
    // main lobe.
    const double away = 4 * kRate / player::kFftSize;
    for (int b = 0; b < player::kBands; ++b) {
      if (EdgeHz(b) > c.hz + away || EdgeHz(b + 1) < c.hz - away) {
        EXPECT_LT(s.bands[b], level - 40) << c.hz << " Hz, band " << b;
      }
    }
  }
}

TEST(Spectrum, SilenceReadsTheFloorEverywhere) {
  player::Spectrum s;
  player::SpectrumInit(s);
  std::vector<float> x(player::kFftSize, 0.0f);
  player::SpectrumBands(s, x.data(), kRate);
  for (int b = 0; b < player::kBands; ++b) EXPECT_EQ(s.bands[b], -120.0) << b;
}

}  // namespace
