// The window's sound ring, between a machine that writes what it mixed at
// each poll and a device that takes a period at a time on its own clock,
// both simulated in microseconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "host/audio_ring.h"

namespace {

constexpr int kRate = 44100;
constexpr size_t kPeriod = 1024;
constexpr size_t kTarget = kPeriod + 662;  // a period and 15 ms

// The left channel is a ramp up and down between 1000 and 31000 by one a
// frame, which the resampling leaves a ramp, so that gaps (zeros) and drops
// (jumps) can be seen in what was played.
int16_t Ramp(uint64_t frame) {
  const uint64_t p = frame % 60000;
  return static_cast<int16_t>(1000 + (p < 30000 ? p : 60000 - p));
}

struct Scenario {
  double deviceRate = kRate;  // frames a second the device takes, by the machine's clock
  double startUs = 20000;     // the device's first read
  double seconds = 20;
  // The device makes none of the reads due in [stallUs, stallUs + stallLenUs);
  // at the end of it it makes up for the first two of them at once, as a
  // device that ran dry itself would, and goes on as due.
  double stallUs = -1, stallLenUs = 0;
  // From slipAtUs on, every read comes slipUs later than due: a device
  // that lost that much time once and does not make up for it.
  double slipAtUs = -1, slipUs = 0;
  // The machine writes nothing in [machineStallUs, + machineStallLenUs).
  double machineStallUs = -1, machineStallLenUs = 0;
  std::vector<double> clicksUs;                    // latency probes
  std::function<int16_t(uint64_t)> signal = Ramp;  // the left channel of frame n
  // The ring: the quick output's, or a long output's.
  size_t period = kPeriod, target = kTarget, capacity = kRate;
  bool keepsStart = false;
  bool primed = false;     // the ring starts at its target (a device opened again)
  double knownClocks = 0;  // the clocks' ratio a ring before found (0: none)
};

struct Result {
  uint64_t silentAfterStart = 0;  // silence handed over after the first frame was played
  uint64_t trims = 0, gaps = 0, overflow = 0;
  size_t finalTarget = 0;
  // Fill the device found at each read, from `settledUs` on.
  size_t fillMin = SIZE_MAX, fillMax = 0;
  std::vector<double> latencyMs;  // per probe: its frame handed to the device
  double ratio = 1;
  double ratioMin = 2, ratioMax = 0;  // from `settledUs` on
  std::vector<int16_t> played;        // left channel as the device got it
};

// The machine writes every 2 to 8 ms (a fixed pseudo-random pattern) what
// its clock says was mixed since; the device reads a period when due.
Result Simulate(const Scenario& r, double settledUs = 0, bool keepPlayed = false) {
  host::AudioRing ring(kRate, r.period, r.target, r.capacity, r.keepsStart);
  const int16_t none[2] = {0, 0};
  if (r.primed) ring.prime(none, 0);
  if (r.knownClocks > 0) ring.knowClocks(r.knownClocks);
  Result out;
  const double endUs = r.seconds * 1e6;
  auto due = [&](uint64_t j) {
    const double at = r.startUs + j * r.period * 1e6 / r.deviceRate;
    return r.slipAtUs >= 0 && at >= r.slipAtUs ? at + r.slipUs : at;
  };
  auto missed = [&](uint64_t j) { return r.stallUs >= 0 && due(j) >= r.stallUs && due(j) < r.stallUs + r.stallLenUs; };
  auto readAt = [&](uint64_t& j) {
    while (missed(j) && j >= 2 && missed(j - 2)) ++j;  // skipped for good
    return missed(j) ? r.stallUs + r.stallLenUs : due(j);
  };
  double writeUs = 0;
  uint64_t mixed = 0, reads = 0;
  uint32_t seed = 12345;
  std::vector<int16_t> frames, device(r.period * 2);
  std::vector<uint64_t> probeFrame;
  size_t nextClick = 0;
  bool started = false;
  while (std::min(writeUs, readAt(reads)) < endUs) {
    if (writeUs <= readAt(reads)) {
      const bool stalled = writeUs >= r.machineStallUs && writeUs < r.machineStallUs + r.machineStallLenUs;
      if (!stalled) {
        const uint64_t upTo = static_cast<uint64_t>(writeUs * kRate / 1e6);
        frames.clear();
        for (; mixed < upTo; ++mixed) {
          const int16_t v = r.signal(mixed);
          frames.push_back(v);
          frames.push_back(static_cast<int16_t>(-v));
        }
        if (!frames.empty()) ring.write(frames.data(), frames.size() / 2);
        while (nextClick < r.clicksUs.size() && r.clicksUs[nextClick] <= writeUs) {
          // The click's effect starts at the frame of the click, mixed now.
          const uint64_t f = static_cast<uint64_t>(r.clicksUs[nextClick] * kRate / 1e6);
          probeFrame.push_back(ring.outputFrameOf(f));
          out.latencyMs.push_back(-1);
          ++nextClick;
        }
      }
      seed = seed * 1103515245 + 12345;
      writeUs += 2000 + (seed >> 16) % 6000;
    } else {
      const double now = readAt(reads);
      uint64_t from = 0;
      ring.read(device.data(), r.period, from);
      const size_t found = ring.lastFill();
      for (size_t i = 0; i < r.period; ++i) {
        const bool silent = device[2 * i] == 0;
        if (!silent) started = true;
        if (silent && started) ++out.silentAfterStart;
        if (keepPlayed) out.played.push_back(device[2 * i]);
      }
      for (size_t p = 0; p < probeFrame.size(); ++p)
        if (out.latencyMs[p] < 0 && probeFrame[p] >= from && probeFrame[p] < from + r.period)
          out.latencyMs[p] = (now - r.clicksUs[p]) / 1000;
      if (now >= settledUs) {
        out.fillMin = std::min(out.fillMin, found);
        out.fillMax = std::max(out.fillMax, found);
        out.ratioMin = std::min(out.ratioMin, ring.ratio());
        out.ratioMax = std::max(out.ratioMax, ring.ratio());
      }
      ++reads;
    }
  }
  out.trims = ring.trims();
  out.gaps = ring.gaps();
  out.ratio = ring.ratio();
  out.overflow = ring.overflowFrames();
  out.finalTarget = ring.target();
  return out;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

std::vector<double> ClicksEvery(double fromUs, double stepUs, int n) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(fromUs + i * stepUs + i * 937);  // not locked to the periods
  return v;
}

// Jumps in the ramp (one a frame, resampled within a few percent) are
// what was dropped.
size_t Jumps(const std::vector<int16_t>& played) {
  size_t jumps = 0;
  for (size_t i = 1; i < played.size(); ++i)
    jumps += played[i - 1] != 0 && played[i] != 0 && std::abs(played[i] - played[i - 1]) > 4;
  return jumps;
}

// A long output opened after a ring that held nothing unread carries no
// frames at all (an empty vector: no data pointer): the new ring starts at
// its target in silence, and what is put after it follows.
TEST(AudioRing, PrimedWithNothingStartsAtItsTargetInSilence) {
  host::AudioRing ring(kRate, kPeriod, kTarget, kRate);
  const std::vector<int16_t> carried;
  ring.prime(carried.data(), carried.size());
  ASSERT_EQ(ring.fill(), kTarget);
  const std::vector<int16_t> none = ring.unread();
  ASSERT_EQ(none.size(), kTarget * 2);
  EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](int16_t v) { return v == 0; }));
  ring.padTo(kTarget);  // already there: nothing to put
  EXPECT_EQ(ring.fill(), kTarget);
}

// A long output opened after the quick one: a sound server takes its first
// two periods back to back. What the quick ring held unread goes on whole,
// however much it was, and without a gap.
TEST(AudioRing, ALongOutputStartsWithTwoWholePeriodsAndAllItCarries) {
  constexpr size_t kLong = 8192, kLongTarget = kLong + 2646;
  for (size_t carried : {size_t{3000}, size_t{15000}}) {
    SCOPED_TRACE(carried);
    host::AudioRing ring(kRate, kLong, kLongTarget, kRate * 4, true);
    std::vector<int16_t> frames;
    for (size_t i = 0; i < carried; ++i) frames.insert(frames.end(), {Ramp(i), static_cast<int16_t>(-Ramp(i))});
    ring.prime(frames.data(), carried);
    std::vector<int16_t> out(kLong * 2);
    size_t sound = 0;
    uint64_t from = 0;
    for (int read = 0; read < 2; ++read) {
      ring.read(out.data(), kLong, from);
      for (size_t i = 0; i < kLong; ++i) sound += out[2 * i] != 0;
    }
    EXPECT_EQ(ring.gaps(), 0u);
    const std::vector<int16_t> rest = ring.unread();
    for (size_t i = 0; i < rest.size(); i += 2) sound += rest[i] != 0;
    EXPECT_EQ(sound, carried) << "the carried sound, every frame of it";
  }
}

TEST(AudioRing, ALateDeviceFindsTheSilenceBeforeItDroppedOnceAndMusicKeptWhole) {
  // The device's first read comes 700 ms after the machine began. What
  // piled up meanwhile goes when it is silence; music is played whole, late,
  // and the latency is taken back at no more than the nudge's pace.
  for (bool silentStart : {true, false}) {
    SCOPED_TRACE(silentStart);
    Scenario r;
    r.startUs = 700000;
    r.seconds = 20;
    r.clicksUs = ClicksEvery(3e6, 1e6, 15);
    // (Silence until after the device began, then a ramp from 0.)
    if (silentStart)
      r.signal = [](uint64_t n) {
        return n < kRate ? int16_t{0} : static_cast<int16_t>(std::min<uint64_t>(n - kRate + 1, 30000));
      };
    Result res = Simulate(r, 2e6, true);
    EXPECT_EQ(res.silentAfterStart, 0u);
    EXPECT_EQ(Jumps(res.played), 0u);
    ASSERT_EQ(res.latencyMs.size(), 15u);
    for (double ms : res.latencyMs) EXPECT_GE(ms, 0) << "a probe's frame was never handed over";
    if (silentStart) {
      EXPECT_EQ(res.trims, 1u);
      for (double ms : res.latencyMs) EXPECT_LE(ms, 1e3 * (kTarget + kPeriod) / kRate);
      EXPECT_LE(Median(res.latencyMs), 1e3 * kTarget / kRate);
      EXPECT_LE(res.fillMax, kTarget + kPeriod);
    } else {
      EXPECT_EQ(res.trims, 0u);
      // Pitch within a tenth of a percent, the latency coming down from
      // what the target took in.
      EXPECT_GE(res.ratioMin, 1 - 0.001);
      EXPECT_LE(res.ratioMax, 1 + 0.001);
      EXPECT_GT(res.fillMax, size_t(kRate / 2));
      EXPECT_LT(res.finalTarget + 100, res.fillMax);
    }
  }
}

TEST(AudioRing, ClockMismatchIsMatchedWithoutSilenceAndTheFillStaysNearItsTarget) {
  struct Case {
    double deviceRate;
    double ratioFrom, ratioTo;  // where the resampling ratio ends up
  } cases[] = {
      {44100, 0.999, 1.001},
      {44330, 1.003, 1.0075},  // SDL's dummy driver takes a little more than it is asked for
      {43950, 0.994, 0.9985},
      {44100 * 1.01, 1.007, 1.013},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deviceRate);
    Scenario r;
    r.deviceRate = c.deviceRate;
    r.seconds = 600;  // ten minutes
    Result res = Simulate(r, 0);
    EXPECT_EQ(res.silentAfterStart, 0u);
    EXPECT_EQ(res.gaps, 0u);
    EXPECT_EQ(res.trims, 0u);
    EXPECT_GE(res.fillMin + kPeriod, kTarget);
    EXPECT_LE(res.fillMax, kTarget + kPeriod);
    EXPECT_GE(res.ratio, c.ratioFrom);
    EXPECT_LE(res.ratio, c.ratioTo);
  }
}

TEST(AudioRing, ANewRingPlaysAtTheClocksTheRingBeforeFoundFromItsStart) {
  // A short main screen between two songs: a few seconds on a new ring, its
  // device starting as a sound server does (two periods back to back). The
  // ring before it found the clocks; from the first read on the pitch stays
  // within a tenth of a percent of the device's, without a gap.
  struct Case {
    const char* what;
    double deviceRate;
  } cases[] = {{"the machine's clock", 44100}, {"a device 0.4 % fast", 44100 * 1.004}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario learn;
    learn.deviceRate = c.deviceRate;
    learn.seconds = 60;
    const double found = Simulate(learn, 0).ratio;
    Scenario r;
    r.deviceRate = c.deviceRate;
    r.seconds = 6;
    r.primed = true;
    r.slipAtUs = r.startUs + 1;  // the second read at once after the first
    r.slipUs = -1e6 * kPeriod / c.deviceRate;
    r.knownClocks = found;
    const Result res = Simulate(r, 0);
    const double clocks = c.deviceRate / kRate;
    EXPECT_GE(res.ratioMin, clocks - 0.001);
    EXPECT_LE(res.ratioMax, clocks + 0.001);
    EXPECT_EQ(res.gaps, 0u);
    EXPECT_EQ(res.trims, 0u);
  }
}

TEST(AudioRing, TheRatioStaysWithinItsBound) {
  struct Case {
    double deviceRate;
    double ratio;
  } cases[] = {{44100 * 1.05, 1 + host::AudioRing::kMaxAdjust}, {44100 * 0.95, 1 - host::AudioRing::kMaxAdjust}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deviceRate);
    Scenario r;
    r.deviceRate = c.deviceRate;
    r.seconds = 60;
    Result res = Simulate(r, 0);
    // Never past the bound (such a device cannot be matched).
    EXPECT_LE(std::abs(res.ratio - 1), host::AudioRing::kMaxAdjust + host::AudioRing::kMaxNudge + 1e-9);
  }
}

TEST(AudioRing, ALateDeviceDropsNothingAndTheMusicGoesOnWhereItWas) {
  // The device stalls (its sound server ran dry): the music the machine made
  // meanwhile is played when it comes back, not trimmed; the latency it
  // leaves is taken back at the nudge's pace, unheard.
  struct Case {
    const char* what;
    double stallLenUs;
  } cases[] = {
      {"a read 30 ms late", 30000},
      {"two reads late, 45 ms", 45000},
      {"the device stalls for 300 ms", 300000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario r;
    r.seconds = 30;
    r.stallUs = 10e6;
    r.stallLenUs = c.stallLenUs;
    r.clicksUs = ClicksEvery(15e6, 1e6, 10);
    Result res = Simulate(r, 0, true);
    EXPECT_EQ(res.trims, 0u);
    EXPECT_EQ(res.silentAfterStart, 0u);
    EXPECT_EQ(Jumps(res.played), 0u);
    EXPECT_EQ(res.overflow, 0u);
    for (double ms : res.latencyMs) EXPECT_LE(ms, 1e3 * (kTarget + kPeriod) / kRate + c.stallLenUs / 1000);
    EXPECT_GE(res.ratioMin, 1 - 0.001);
  }
}

TEST(AudioRing, ADeviceThatLostTimeOnceIsTakenBackWithoutAHeardChangeOfPitch) {
  // SDL's dummy driver, delayed once, does not make up for it: the ring
  // holds 15 ms more from then on. The ratio takes it back slowly, never
  // moving from where it was by more than the proportional part's bound.
  Scenario r;
  r.seconds = 60;
  r.slipAtUs = 30e6;
  r.slipUs = 15000;
  Result res = Simulate(r, 25e6);
  EXPECT_EQ(res.trims, 0u);
  EXPECT_EQ(res.silentAfterStart, 0u);
  EXPECT_LT(res.ratioMin, 0.9995) << "the ratio never moved";
  EXPECT_GE(res.ratioMin, 1 - 0.001);
  EXPECT_LE(res.ratioMax, 1 + 0.001);
  EXPECT_LE(res.fillMax, kTarget + kPeriod);
}

TEST(AudioRing, AMachineThatFellBehindLeavesOneGapAndTheRingIsWholeAgain) {
  Scenario r;
  r.seconds = 20;
  r.machineStallUs = 8e6;
  r.machineStallLenUs = 100000;
  Result res = Simulate(r, 0, true);
  EXPECT_GT(res.silentAfterStart, 0u);
  // One run of silence, and no more gaps after it.
  int runs = 0;
  bool inSilence = false, started = false;
  for (int16_t v : res.played) {
    if (v != 0) started = true;
    if (started && v == 0 && !inSilence) ++runs;
    inSilence = v == 0;
  }
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(res.trims, 0u);
}

TEST(AudioRing, WhatIsPlayedIsWhatWasMixedInOrder) {
  // The device gets the machine's ramp without a jump: nothing dropped,
  // nothing repeated, whatever the ratio the clocks need.
  for (double rate : {44100.0, 44330.0, 43950.0}) {
    SCOPED_TRACE(rate);
    Scenario r;
    r.deviceRate = rate;
    r.seconds = 20;
    Result res = Simulate(r, 0, true);
    size_t first = 0;
    while (first < res.played.size() && res.played[first] == 0) ++first;
    ASSERT_LT(first, res.played.size());
    int jumps = 0;
    for (size_t i = first + 1; i < res.played.size(); ++i) {
      const int d = res.played[i] - res.played[i - 1];
      if (d < -2 || d > 2) ++jumps;
    }
    EXPECT_EQ(jumps, 0);
  }
}

TEST(AudioRing, ResamplingKeepsTheToneAndItsPitch) {
  // A 1 kHz tone to a device 0.6 % fast: each frame it plays holds the
  // tone's cycles of a frame of the device's own, so that it sounds at
  // 1 kHz, at the level it was mixed.
  Scenario r;
  r.deviceRate = 44100 * 1.006;
  r.seconds = 30;
  const double f = 1000;
  r.signal = [f](uint64_t n) { return static_cast<int16_t>(std::lround(16000 * std::sin(2 * M_PI * f * n / kRate))); };
  Result res = Simulate(r, 0, true);
  const std::vector<int16_t> last(res.played.end() - 10 * kRate, res.played.end());
  double sum = 0;
  int crossings = 0;
  for (size_t i = 0; i + 1 < last.size(); ++i) {
    sum += double(last[i]) * last[i];
    if ((last[i] < 0) != (last[i + 1] < 0)) ++crossings;
  }
  const double rmsDb = 20 * std::log10(std::sqrt(sum / last.size()) / (16000 / std::sqrt(2.0)));
  EXPECT_NEAR(rmsDb, 0, 0.05);
  const double cyclesPerFrame = crossings / 2.0 / last.size();
  EXPECT_NEAR(cyclesPerFrame, f / r.deviceRate, 0.0005 * f / r.deviceRate);
}

TEST(AudioRing, ALongOutputKeepsWhatPiledUpWhileTheDeviceWasSlowToStart) {
  // A sound server that takes the first period at once, then asks for the
  // next only two seconds later and steadily from then on. Neither output
  // loses any music; a long one keeps the latency it settled at.
  for (bool keepsStart : {true, false}) {
    SCOPED_TRACE(keepsStart);
    Scenario r;
    r.period = 8192;
    r.target = 8192 + 2646;
    r.capacity = kRate * 4;
    r.keepsStart = keepsStart;
    r.primed = true;
    r.startUs = 20000;
    r.stallUs = 20001;
    r.stallLenUs = 2e6;
    r.seconds = 30;
    const Result res = Simulate(r, 3e6, true);
    EXPECT_EQ(res.silentAfterStart, 0u);
    EXPECT_EQ(res.trims, 0u);
    EXPECT_EQ(res.overflow, 0u);
    EXPECT_EQ(Jumps(res.played), 0u);
    if (keepsStart) {
      EXPECT_GT(res.finalTarget, size_t(kRate * 1.5));  // the seconds it kept
      EXPECT_LE(res.fillMax, res.finalTarget + r.period);
    } else {
      // The quick one takes it in too, to come down from it.
      EXPECT_GT(res.finalTarget, size_t(kRate * 1.5));
    }
  }
}

}  // namespace

TEST(AudioRingDirect, WhatTheMachineOwesForAReplacedDeviceIsDroppedWhileItIsSilence) {
  // The machine stood still for 500 frames while the device was replaced;
  // it then writes what it owes and goes on. The owed frames go while they
  // are the boundary's silence; the next program's sound is kept from its
  // first frame, even within what was owed.
  struct Case {
    const char* what;
    size_t silentFrames;  // of the 700 written, then the ramp
    uint64_t skipped;
  } cases[] = {
      {"all that was owed is silence", 550, 500},
      {"the sound starts within it", 300, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::AudioRing ring(kRate, kPeriod, kTarget, kRate);
    ring.dropNext(500);
    std::vector<int16_t> first(2 * 300, 0), more(2 * 400, 0);
    for (size_t i = 0; i < 700; ++i) {
      const int16_t v = i < c.silentFrames ? int16_t{0} : Ramp(i);
      (i < 300 ? first[2 * i] : more[2 * (i - 300)]) = v;
      (i < 300 ? first[2 * i + 1] : more[2 * (i - 300) + 1]) = v;
    }
    ring.write(first.data(), 300);
    ring.write(more.data(), 400);
    EXPECT_EQ(ring.skippedFrames(), c.skipped);
    // Besides the put-back a first write makes ahead of the device, what
    // was not owed or was sound (the resampling runs a frame or two behind).
    const size_t padded = ring.paddedFrames(), kept = 700 - c.skipped;
    ASSERT_GE(ring.fill(), padded + kept - 2);
    ASSERT_LE(ring.fill(), padded + kept + 1);
    std::vector<int16_t> out(2 * ring.fill());
    uint64_t from = 0;
    ring.read(out.data(), ring.fill(), from);
    EXPECT_NEAR(out[out.size() - 2], Ramp(699), 3);
    // The first sound handed over is the first the machine made.
    size_t firstSound = 0;
    while (firstSound < out.size() / 2 && out[2 * firstSound] == 0) ++firstSound;
    ASSERT_LT(firstSound, out.size() / 2);
    EXPECT_NEAR(out[2 * firstSound], Ramp(c.silentFrames), 3);
  }
}
