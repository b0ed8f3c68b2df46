// The window's sound device in process, on SDL's dummy audio driver: what
// the device finds in the ring once the machine begins to write.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/sdl_audio.h"
#include "host/sound_margins.h"
#include "pc/mixer.h"

namespace {

// Waits (at most a second) for the device's next read after `reads`.
bool NextRead(const host::AudioOut& a, uint64_t reads) {
  for (int i = 0; i < 1000 && a.ring().reads() == reads; ++i) SDL_Delay(1);
  return a.ring().reads() != reads;
}

TEST(AudioOut, TheFirstReadFindsTheTargetWithTheMachinesFirstFramesNotMore) {
  // The device reads steadily before the machine begins (it was waited
  // for); the machine's first write holds what it mixed meanwhile. The
  // ring starts whole with those frames: more would stay as latency, and
  // the loop learning the clocks would take it for a slow device and bend
  // the pitch. (A read that comes between the pad and the write finds
  // less; the fault is in one direction only.)
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  // (The first write's frames as a share of the target, in twentieths.)
  for (size_t twentieths : {2u, 10u, 19u}) {
    SCOPED_TRACE(twentieths);
    host::AudioOut a;
    std::string why;
    ASSERT_TRUE(a.open(why)) << why;
    a.awaitSteady();
    const size_t first = a.ring().target() * twentieths / 20;
    std::vector<int16_t> tone(first * 2);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(i % 64 < 32 ? 4000 : -4000);
    const uint64_t reads = a.ring().reads();
    a.queue(tone.data(), first);
    ASSERT_TRUE(NextRead(a, reads));
    // (A loaded machine may let a later read come first, which finds less.)
    EXPECT_LE(a.ring().lastFill(), a.ring().target() + 2);
  }
}

TEST(AudioOut, AWiderServerBufferTakesTheSoundOnWhereItWas) {
  // The quick device opened again for a wider server buffer: the old ring's
  // unread frames go on in the new ring, none lost and none twice; at the
  // ceiling it stays.
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  SDL_setenv("PULSE_LATENCY_MSEC", "", 1);
  host::AudioOut a;
  std::string why;
  ASSERT_TRUE(a.open(why)) << why;
  a.awaitSteady();
  EXPECT_EQ(a.serverMs(), host::kQuickServer.startMs);
  EXPECT_STREQ(SDL_getenv("PULSE_LATENCY_MSEC"), "35");
  // Half a second of a ramp (1 to 22050 on the left), far more than the
  // device takes before the switch.
  constexpr size_t kFrames = 22050;
  std::vector<int16_t> ramp(kFrames * 2);
  for (size_t i = 0; i < kFrames; ++i) ramp[2 * i] = ramp[2 * i + 1] = static_cast<int16_t>(i + 1);
  a.queue(ramp.data(), kFrames);
  // (The resampler's first frames, from before the ramp, are silence.)
  auto leadingSilence = [](const std::vector<int16_t>& v) {
    size_t n = 0;
    while (n < v.size() / 2 && v[2 * n] == 0) ++n;
    return n;
  };
  const std::vector<int16_t> before = a.ring().unread();
  const size_t beforeLead = leadingSilence(before);
  ASSERT_LT(beforeLead, before.size() / 2);
  const int firstUnread = before[2 * beforeLead];

  ASSERT_TRUE(a.widenServer());
  EXPECT_EQ(a.serverMs(), 47u);
  EXPECT_STREQ(SDL_getenv("PULSE_LATENCY_MSEC"), "47");
  // (What the new device holds, and how many periods it took meanwhile.)
  std::vector<int16_t> after;
  uint64_t newReads = 0;
  do {
    newReads = a.ring().reads();
    after = a.ring().unread();
  } while (a.ring().reads() != newReads);
  const size_t lead = leadingSilence(after);
  // The rest is the ramp, whole, up to the last frame written (but the
  // two the resampler holds until the next write).
  ASSERT_LT(lead, after.size() / 2);
  for (size_t i = lead + 1; i < after.size() / 2; ++i) ASSERT_EQ(after[2 * i], after[2 * i - 2] + 1) << i;
  EXPECT_GE(after[after.size() - 2], static_cast<int16_t>(kFrames - 2));
  // SDL's dummy driver has one device at a time: the old one is closed
  // first, and nothing of it is left to play before the new one's sound, so
  // no silence comes first. What the new ring started with is what the old
  // one held: the new device's periods, and perhaps one more the old one
  // took before it was paused, are all that is gone from it.
  EXPECT_LE(lead, beforeLead);
  const int64_t period = static_cast<int64_t>(a.period());
  const int64_t gone = (after[2 * lead] - firstUnread) + static_cast<int64_t>(beforeLead - lead) -
                       static_cast<int64_t>(newReads) * period;
  EXPECT_TRUE(gone == 0 || gone == period) << gone;

  EXPECT_EQ(a.serverMs(), host::kQuickServer.ceilingMs);
  EXPECT_FALSE(a.widenServer());
  EXPECT_EQ(a.serverMs(), host::kQuickServer.ceilingMs);
  EXPECT_STREQ(SDL_getenv("PULSE_LATENCY_MSEC"), "47");
}

TEST(ServerBuffer, WidensByAPeriodUpToItsCeiling) {
  struct Case {
    unsigned from, to;
  } cases[] = {{35, 47}, {47, 47}, {40, 47}, {60, 47}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(host::kQuickServer.widerThan(c.from), c.to);
  }
}

}  // namespace
