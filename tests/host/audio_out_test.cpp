// The window's sound device in process, on SDL's dummy audio driver: what
// the device finds in the ring once the machine begins to write.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/sdl_audio.h"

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

}  // namespace
