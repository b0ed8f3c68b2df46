// The window's sound path in process, on a simulated device: the machine
// writes the ring as the window does (once a device period, a lead before
// the device comes: RefillDue), the device takes a period at a time on its
// own clock, and the machine's thread is held up by 40, 80 and 150 ms at
// random moments, as a virtual machine's processors held by the hypervisor
// do. The music must go on whole after each stall: no frame of it dropped,
// at most one hole per stall and none where the margin covers the stall,
// and its pitch within a tenth of a percent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "host/audio_ring.h"
#include "host/refill_due.h"
#include "host/sound_margins.h"

namespace {

constexpr int kRate = pc::Mixer::kRate;
constexpr const host::QuickSound& kQuick = host::kQuickSound;
constexpr size_t kPeriod = kQuick.periodFrames;
constexpr double kPeriodUs = 1e6 * kPeriod / kRate;

// A ramp between 1000 and 31000 by one a frame: a hole is a run of zeros,
// a drop a jump.
int16_t Ramp(uint64_t frame) {
  const uint64_t p = frame % 60000;
  return static_cast<int16_t>(1000 + (p < 30000 ? p : 60000 - p));
}

struct Stall {
  double atUs, lengthUs;
  size_t targetBefore = 0;  // the ring's target as the stall began
  uint64_t gapsBefore = 0, gapsAfter = 0;
};

struct Session {
  std::vector<Stall> stalls;
  std::vector<int16_t> played;  // the left channel as the device got it
  uint64_t trims = 0, overflow = 0, gaps = 0, raises = 0;
  uint64_t missing = 0;               // frames the device found the ring short by
  double ratioMin = 2, ratioMax = 0;  // after the first 15 s
  size_t finalMargin = 0;
};

uint32_t Next(uint32_t& seed) {
  seed = seed * 1103515245 + 12345;
  return seed >> 8;
}

// `seconds` of music; from `firstStallS` on a stall every 15 to 45 s (the lengths in turn) until
// `stallsUntilS` (0: the end), the machine's other wakes up to 2 ms late,
// the device's clock `deviceRate`.
Session Simulate(double seconds, std::vector<double> lengthsMs, uint32_t seed, double deviceRate = kRate,
                 double stallsUntilS = 0, double firstStallS = 20) {
  host::AudioRing ring(kRate, kPeriod, kPeriod + kQuick.margin.floor, kRate * 2);
  ring.setSlack(kQuick.margin.floor, kQuick.margin.step, kQuick.margin.ceiling);
  Session run;
  const double stallsEndUs = (stallsUntilS > 0 ? stallsUntilS : seconds - 5) * 1e6;
  for (double t = firstStallS * 1e6, i = 0; !lengthsMs.empty() && t < stallsEndUs;
       t += 15e6 + Next(seed) % 30000000, ++i)
    run.stalls.push_back({t, lengthsMs[size_t(i) % lengthsMs.size()] * 1000});
  const double deviceUs = 1e6 * kPeriod / deviceRate, startUs = 20000;
  uint64_t mixed = 0, reads = 0, lastWriteUs = 0, lastReadUs = 0;
  size_t nextStall = 0;
  double wakeUs = 0;
  std::vector<int16_t> frames, device(kPeriod * 2);
  const double endUs = seconds * 1e6;
  while (true) {
    const double readUs = startUs + reads * deviceUs;
    if (std::min(wakeUs, readUs) >= endUs) break;
    if (wakeUs <= readUs) {
      const uint64_t upTo = static_cast<uint64_t>(wakeUs * kRate / 1e6);
      frames.clear();
      for (; mixed < upTo; ++mixed) frames.insert(frames.end(), {Ramp(mixed), static_cast<int16_t>(-Ramp(mixed))});
      if (!frames.empty()) ring.write(frames.data(), frames.size() / 2);
      lastWriteUs = static_cast<uint64_t>(wakeUs);
      const uint64_t due =
          host::RefillDue(lastWriteUs, lastReadUs, static_cast<uint64_t>(kPeriodUs), lastWriteUs, kQuick.leadUs, 8000);
      wakeUs = std::max<double>(due, wakeUs + 1) + Next(seed) % 2000;
      if (nextStall < run.stalls.size() && wakeUs >= run.stalls[nextStall].atUs) {
        Stall& s = run.stalls[nextStall++];
        s.targetBefore = ring.target();
        s.gapsBefore = ring.gaps();
        wakeUs += s.lengthUs;
        if (nextStall > 1) run.stalls[nextStall - 2].gapsAfter = s.gapsBefore;
      }
    } else {
      uint64_t from = 0;
      ring.read(device.data(), kPeriod, from);
      lastReadUs = static_cast<uint64_t>(readUs);
      for (size_t i = 0; i < kPeriod; ++i) run.played.push_back(device[2 * i]);
      if (readUs > 15e6) {
        run.ratioMin = std::min(run.ratioMin, ring.ratio());
        run.ratioMax = std::max(run.ratioMax, ring.ratio());
      }
      ++reads;
    }
  }
  if (!run.stalls.empty()) run.stalls.back().gapsAfter = ring.gaps();
  run.trims = ring.trims();
  run.overflow = ring.overflowFrames();
  run.gaps = ring.gaps();
  run.missing = ring.silentFrames();
  run.raises = ring.raises();
  run.finalMargin = ring.margin();
  return run;
}

// Runs of silence after the music began, and drops (jumps in the ramp,
// across any silence between them).
void Holes(const std::vector<int16_t>& played, size_t& holes, size_t& drops) {
  holes = drops = 0;
  int16_t last = 0;
  bool inHole = false;
  for (int16_t v : played) {
    if (v == 0) {
      if (last != 0 && !inHole) ++holes;
      inHole = last != 0;
      continue;
    }
    if (last != 0 && std::abs(v - last) > 4) ++drops;
    last = v;
    inHole = false;
  }
}

// Frames of silence after the music began.
uint64_t SilenceAfterStart(const std::vector<int16_t>& played) {
  const auto first = std::find_if(played.begin(), played.end(), [](int16_t v) { return v != 0; });
  return static_cast<uint64_t>(std::count(first, played.end(), int16_t{0}));
}

// A stall the margin covers: shorter than the lead and the margin's whole
// periods, less the machine's own lateness.
bool Covered(const Stall& s) {
  const size_t periods = (s.targetBefore - kPeriod) / kPeriod;
  return s.lengthUs + 2500 < kQuick.leadUs + periods * kPeriodUs;
}

TEST(SoundStall, TheMusicGoesOnWholeAfterEveryStallAndTheMarginCoversTheNext) {
  struct Case {
    const char* what;
    std::vector<double> lengthsMs;
    uint32_t seed;
    double deviceRate;
  } cases[] = {
      {"40, 80 and 150 ms in turn", {40, 80, 150}, 1, kRate},
      {"150, 40, 80 ms, another moment", {150, 40, 80}, 7, kRate},
      {"the same on a device a little fast", {40, 80, 150}, 3, kRate * 1.0004},
      {"40 ms again and again", {40}, 11, kRate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Session run = Simulate(300, c.lengthsMs, c.seed, c.deviceRate);
    ASSERT_GE(run.stalls.size(), 6u);
    size_t holes = 0, drops = 0;
    Holes(run.played, holes, drops);
    EXPECT_EQ(drops, 0u) << "music was dropped";
    EXPECT_EQ(run.trims, 0u);
    EXPECT_EQ(run.overflow, 0u);
    size_t covered = 0, holesAllowed = 0;
    for (const Stall& s : run.stalls) {
      SCOPED_TRACE(s.atUs / 1e6);
      if (Covered(s)) {
        ++covered;
        EXPECT_EQ(s.gapsAfter, s.gapsBefore)
            << "a " << s.lengthUs / 1000 << " ms stall the margin of " << s.targetBefore - kPeriod << " frames covers";
      } else {
        ++holesAllowed;
      }
    }
    EXPECT_GE(covered, run.stalls.size() / 2) << "the margin did not rise to the stalls";
    EXPECT_LE(holes, holesAllowed) << "more than one hole a stall";
    // The holes last as long as the device found the ring short, no longer
    // (made longer so that the raised margin was full at once, a hole of a
    // millisecond or two was heard as one of 60).
    EXPECT_EQ(SilenceAfterStart(run.played), run.missing);
    // The pitch: within a tenth of a percent of the device's clock.
    const double clocks = c.deviceRate / kRate;
    EXPECT_GE(run.ratioMin, clocks - 0.001);
    EXPECT_LE(run.ratioMax, clocks + 0.001);
  }
}

TEST(SoundStall, ACalmMachineKeepsTheQuickMarginAndAStalledOneComesBackToIt) {
  // No stall: no hole and the floor's latency. Stalls early on, then a long
  // calm: the margin comes down again a period at a time.
  const Session calm = Simulate(120, {}, 5);
  size_t holes = 0, drops = 0;
  Holes(calm.played, holes, drops);
  EXPECT_EQ(holes, 0u);
  EXPECT_EQ(drops, 0u);
  EXPECT_EQ(calm.raises, 0u);
  EXPECT_EQ(calm.finalMargin, kQuick.margin.floor);

  const Session stalled = Simulate(600, {80, 150}, 9, kRate, 100);
  ASSERT_GE(stalled.raises, 2u);
  Holes(stalled.played, holes, drops);
  EXPECT_EQ(drops, 0u);
  EXPECT_EQ(stalled.finalMargin, kQuick.margin.floor);
}

TEST(SoundStall, ARingThatRunsShortHasItsHolesMadeUpToTheTargetAtOnce) {
  struct Case {
    const char* what;
    double seconds, fast;
    uint32_t seed;
    size_t minHoles, maxHoles;
    uint64_t maxMissing;
  } cases[] = {
      // A device 3 % fast, beyond what the ratio may take in: the ring runs
      // short by a percent for as long as it plays. A hole of a few frames
      // at nearly every read would be heard as a rattle; made up to the
      // target after the first, the holes come seconds apart.
      {"3 % fast", 30, 1.03, 17, 2, 20, UINT64_MAX},
      // A device 1.5 % fast from its first read, before the ring has
      // learned its clocks (as SDL's dummy driver is): the ring runs short
      // within its first second. That first hole is made up to the target
      // at once (the margin is not raised in a ring's first seconds); made
      // up only by its own length, the next read found the ring short
      // again: 87 frames of silence in 3 s instead of 26.
      {"1.5 % fast from the start", 3, 1.015, 21, 0, 3, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Session run = Simulate(c.seconds, {}, c.seed, kRate * c.fast);
    size_t holes = 0, drops = 0;
    Holes(run.played, holes, drops);
    EXPECT_EQ(drops, 0u);
    EXPECT_GE(holes, c.minHoles);
    EXPECT_LE(holes, c.maxHoles);
    EXPECT_LE(run.missing, c.maxMissing);
  }
}

TEST(SoundStall, ADeviceThatCameLateLeavesTheMarginWhereItWas) {
  // The device's own thread late (its sound server ran dry) is no news of
  // the machine: what the ring holds would not have covered it, and raised
  // for it, the margin climbed to its ceiling under load.
  host::AudioRing ring(kRate, kPeriod, kPeriod + kQuick.margin.floor, kRate * 2);
  ring.setSlack(kQuick.margin.floor, kQuick.margin.step, kQuick.margin.ceiling);
  std::vector<int16_t> frames(kPeriod * 2, 1000), device(kPeriod * 2);
  uint64_t from = 0;
  for (int i = 0; i < 2000; ++i) {  // 23 s
    ring.write(frames.data(), kPeriod);
    ring.read(device.data(), kPeriod, from);
    if (i > 400 && i % 100 == 0) ring.noteLate(2 * kPeriod);
  }
  EXPECT_EQ(ring.lateReads(), 15u);
  EXPECT_EQ(ring.gaps(), 0u);
  EXPECT_EQ(ring.raises(), 0u);
  EXPECT_EQ(ring.margin(), kQuick.margin.floor);
  EXPECT_LE(ring.target(), kPeriod + kQuick.margin.floor + 2);
}

TEST(SoundStall, AStallAtTheStartLeavesOneHoleAndTheQuickMargin) {
  // The program's first heavy steps hold the machine up within a second of
  // the device's start: one hole, and the margin stays at its floor (raised
  // for it, the latency stayed a period higher for a minute or more).
  for (double lengthMs : {40.0, 80.0}) {
    SCOPED_TRACE(lengthMs);
    const Session run = Simulate(12, {lengthMs}, 13, kRate, 2, 0.8);
    ASSERT_EQ(run.stalls.size(), 1u);
    size_t holes = 0, drops = 0;
    Holes(run.played, holes, drops);
    EXPECT_EQ(drops, 0u);
    EXPECT_LE(holes, 1u);
    EXPECT_EQ(run.raises, 0u);
    EXPECT_EQ(run.finalMargin, kQuick.margin.floor);
  }
}

}  // namespace

namespace {

TEST(SoundPeriod, AWholeNumberOfMillisecondsForADriverThatPacesByThem) {
  // SDL's dummy and disk drivers wait whole milliseconds between reads: the
  // quick period there is one that lasts about a whole number of them.
  struct Case {
    const char* driver;
    size_t frames;
  } cases[] = {{"pulseaudio", 512}, {"pipewire", 512}, {"alsa", 512}, {"dummy", 1024}, {"disk", 1024}, {nullptr, 512}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver ? c.driver : "(none)");
    const host::QuickSound& q = host::QuickSoundFor(c.driver);
    EXPECT_EQ(q.periodFrames, c.frames);
    const double ms = 1000.0 * static_cast<double>(q.periodFrames) / pc::Mixer::kRate;
    if (&q == &host::kWholeMsQuickSound) {
      EXPECT_LT(ms - std::floor(ms), 0.25);
    }
  }
}

}  // namespace
