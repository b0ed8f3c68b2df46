// The paired sample arithmetic gives exactly what lround and std::clamp give
// one sample at a time: the halves, the values next to them, the ends of the
// 16-bit range, and a spread of ordinary samples.
#include "pc/sample_pairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// lround, worked out exactly: a double below 2^31 plus a half is exact in a
// long double (64 bits of mantissa on x86, 113 on arm64 and s390x), so the
// floor of it decides. (mingw-w64's C library adds the half in double: its
// lround rounds 0.49999999999999994 up to 1.)
long Lround(double v) {
  const long double half = 0.5L;
  // Negatives are mirrored so that halves move away from zero: -2.5 gives -floor(3.0) = -3, where
  // floor(-2.5 + 0.5) would give -2.
  return v < 0 ? -static_cast<long>(std::floor(-static_cast<long double>(v) + half))
               : static_cast<long>(std::floor(static_cast<long double>(v) + half));
}

// Hand-picked edge cases come first, then random values, then each half step from -10 to 10.
// Whatever is added must still round into an int32_t, because the unclamped test stores it in one.
std::vector<double> Values() {
  std::vector<double> v = {0.0,
                           -0.0,
                           0.5,
                           -0.5,
                           1.5,
                           -1.5,
                           2.5,
                           -2.5,
                           0.49999999999999994,
                           -0.49999999999999994,
                           0.5000000000000001,
                           -0.5000000000000001,
                           32766.5,
                           32767.0,
                           32767.4,
                           32767.5,
                           32768.0,
                           -32767.5,
                           -32768.0,
                           -32768.5,
                           -32769.0,
                           40000.7,
                           -40000.7,
                           1e9 + 0.5,
                           -1e9 - 0.5,
                           123.25,
                           -123.75};
  std::mt19937 rng(7);
  // The range reaches past 16 bits on both sides, so the clamping tests get ordinary values that
  // clamp as well as ones that don't.
  std::uniform_real_distribution<double> d(-70000.0, 70000.0);
  for (int i = 0; i < 2000; ++i) v.push_back(d(rng));
  for (int i = -20; i <= 20; ++i) v.push_back(i / 2.0);
  return v;
}

TEST(SamplePairs, RoundingIsLroundsOnBothSides) {
  const std::vector<double> v = Values();
  // Pairs overlap by one value, so each value except the first and last is tried on the left and
  // on the right.
  for (size_t i = 0; i + 1 < v.size(); ++i) {
    const double l = v[i], r = v[i + 1];
    EXPECT_EQ(pc::RoundHalfAway(l), Lround(l)) << l;
    int32_t out[2] = {-1, -1};
    pc::StoreRounded(pc::SamplePair{l, r}, out);
    EXPECT_EQ(out[0], Lround(l)) << l;
    EXPECT_EQ(out[1], Lround(r)) << r;
  }
}

TEST(SamplePairs, ClampedRoundingAddsIntoTheFrame) {
  const std::vector<double> v = Values();
  for (size_t i = 0; i + 1 < v.size(); ++i) {
    const double l = v[i], r = v[i + 1];
    // The expected value is clamped before it is rounded: 32767.5 becomes 32767.0 and stays 32767,
    // while rounding alone would give 32768.
    const long el = Lround(std::clamp(l, -32768.0, 32767.0));
    const long er = Lround(std::clamp(r, -32768.0, 32767.0));
    // Nonzero starting values tell adding from overwriting. For the pair 0.5, -0.5 the frame
    // becomes 1001, -8, and the returned sum is 0: it covers the two rounded samples, not what the
    // frame already held.
    int32_t mix[2] = {1000, -7};
    int32_t sum = pc::AddRounded16(pc::SamplePair{l, r}, mix);
    EXPECT_EQ(mix[0], 1000 + el) << l;
    EXPECT_EQ(mix[1], -7 + er) << r;
    EXPECT_EQ(sum, el + er) << l << " " << r;
  }
}

TEST(SamplePairs, MonoPairsAreClampedRoundedAndAddedToBothSidesOfTheirFrames) {
  const std::vector<double> v = Values();
  for (size_t i = 0; i + 1 < v.size(); ++i) {
    const double a = v[i], b = v[i + 1];
    const long ea = Lround(std::clamp(a, -32768.0, 32767.0));
    const long eb = Lround(std::clamp(b, -32768.0, 32767.0));
    // Two stereo frames and a guard value. The first sample goes to indices 0 and 1, the second to
    // 2 and 3. Starting one side at 40000 shows that only the sample is clamped, not the running
    // mix, which may reach 72767.
    int32_t mix[5] = {1000, -7, 3, 40000, 99};
    int32_t rounded[3] = {-1, -1, 99};
    pc::AddRoundedMono16(pc::SamplePair{a, b}, mix, rounded);
    EXPECT_EQ(mix[0], 1000 + ea) << a;
    EXPECT_EQ(mix[1], -7 + ea) << a;
    EXPECT_EQ(mix[2], 3 + eb) << b;
    EXPECT_EQ(mix[3], 40000 + eb) << b;
    EXPECT_EQ(rounded[0], ea) << a;
    EXPECT_EQ(rounded[1], eb) << b;
    EXPECT_EQ(mix[4], 99) << "wrote past the two frames";
    EXPECT_EQ(rounded[2], 99) << "wrote past the two samples";
  }
}

TEST(SamplePairs, PairsLoadAsTheSamplesAre) {
  const int16_t s16[4] = {-32768, 32767, -1, 12345};
  pc::SamplePair x0, x1;
  pc::LoadPairs(s16, x0, x1);
  EXPECT_EQ(x0[0], -32768.0);
  EXPECT_EQ(x0[1], 32767.0);
  EXPECT_EQ(x1[0], -1.0);
  EXPECT_EQ(x1[1], 12345.0);
  // Both values lie outside 16 bits, so a load that narrowed them would show; a double holds them
  // exactly.
  const int32_t s32[2] = {-2000000000, 70000};
  pc::SamplePair y = pc::LoadPair(s32);
  EXPECT_EQ(y[0], -2000000000.0);
  EXPECT_EQ(y[1], 70000.0);
}

TEST(SamplePairs, SaturationClampsEverySampleWhateverTheCount) {
  const int32_t in[] = {0, 1, -1, 32767, 32768, -32768, -32769, 2000000000, -2000000000, 77, -77, 40000, -40000};
  // The counts sit on both sides of 8 and include an empty run. 13 is the length of the input, so
  // a larger count would read past it.
  for (size_t count : {0u, 1u, 7u, 8u, 9u, 13u}) {
    std::vector<int16_t> out(count + 1, 99);
    pc::Saturate16(in, out.data(), count);
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(out[i], std::clamp<int32_t>(in[i], -32768, 32767)) << i;
    EXPECT_EQ(out[count], 99) << "wrote past the end at count " << count;
  }
}

}  // namespace

namespace {

TEST(SamplePairs, MonoGoesToBothSidesAndSilenceIsSeen) {
  struct Case {
    size_t frames;
    int nonZeroAt;  // -1: all zero
  } cases[] = {{0, -1}, {1, -1}, {1, 0}, {4, -1}, {4, 3}, {5, 4}, {9, -1}, {9, 2}, {9, 8}, {64, 37}};
  for (const Case& c : cases) {
    std::vector<int16_t> mono(c.frames, 0);
    // The single nonzero sample is either 256, whose low byte is zero, or -32768, which has just
    // its top bit set. A silence check that looked at part of a sample, or at its sign alone,
    // would miss one of them.
    if (c.nonZeroAt >= 0) mono[c.nonZeroAt] = c.nonZeroAt % 2 ? -32768 : 256;
    // Two extra entries guard the end. With zero frames they are the whole buffer, and the empty
    // run must still report silence.
    std::vector<int32_t> mix(2 * c.frames + 2, 5);
    bool silent = pc::AddMonoToBoth(mono.data(), mix.data(), c.frames);
    EXPECT_EQ(silent, c.nonZeroAt < 0) << c.frames << " " << c.nonZeroAt;
    for (size_t i = 0; i < c.frames; ++i) {
      EXPECT_EQ(mix[2 * i], 5 + mono[i]) << i;
      EXPECT_EQ(mix[2 * i + 1], 5 + mono[i]) << i;
    }
    EXPECT_EQ(mix[2 * c.frames], 5) << "wrote past the end";
    EXPECT_EQ(mix[2 * c.frames + 1], 5) << "wrote past the end";
  }
}

}  // namespace
