#include "pc/chip_noise.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace {

// The C library of Linux, seeded with 1, draws these first (its rand()
// without srand()): the same on every host.
TEST(AdditiveRandom, SeededWithOneDrawsWhatLinuxsRandDraws) {
  const int32_t first[] = {1804289383, 846930886, 1681692777, 1714636915, 1957747793,
                           424238335,  719885386, 1649760492, 596516649,  1189641421};
  pc::AdditiveRandom r(1);
  for (int32_t want : first) EXPECT_EQ(r.next(), want);
}

TEST(AdditiveRandom, SeedZeroIsSeedOne) {
  pc::AdditiveRandom zero(0), one(1);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(zero.next(), one.next()) << i;
}

#if !defined(_WIN32)
// Against the C library's random() on its 128-byte state itself, for seeds
// of every kind (the signed ones included) and long runs of draws.
TEST(AdditiveRandom, DrawsWhatTheCLibrarysRandomDrawsForEverySeed) {
  const uint32_t seeds[] = {0, 1, 2, 7, 33, 127773, 16807, 12345678, 0x7FFFFFFF, 0x80000000, 0xDEADBEEF, 0xFFFFFFFF};
  alignas(int32_t) char state[128];
  for (uint32_t seed : seeds) {
    char* outer = initstate(seed, state, sizeof state);
    pc::AdditiveRandom r(seed);
    int wrong = 0, first = -1;
    for (int i = 0; i < 200000; ++i)
      if (r.next() != random() && wrong++ == 0) first = i;
    setstate(outer);
    EXPECT_EQ(wrong, 0) << "seed " << seed << ", first wrong draw " << first;
  }
}
#endif

// rand() draws from the scope's generator while it lives, nested scopes
// from the innermost; the library's own sequence goes on around them as if
// they had not been.
TEST(ChipNoiseScope, RandDrawsFromTheInnermostScopeAndTheLibraryAroundThem) {
  std::srand(5);
  const int a = std::rand(), b = std::rand();
  std::srand(5);
  EXPECT_EQ(std::rand(), a);
  pc::AdditiveRandom outer(1), inner(2), outerAlone(1), innerAlone(2);
  {
    pc::ChipNoiseScope o(outer);
    EXPECT_EQ(std::rand(), outerAlone.next());
    {
      pc::ChipNoiseScope i(inner);
      EXPECT_EQ(std::rand(), innerAlone.next());
      EXPECT_EQ(std::rand(), innerAlone.next());
    }
    EXPECT_EQ(std::rand(), outerAlone.next());
  }
  EXPECT_EQ(std::rand(), b);
  EXPECT_EQ(outer.next(), outerAlone.next());
  EXPECT_EQ(inner.next(), innerAlone.next());
}

// Another thread's rand() meanwhile is the library's, and takes nothing of
// the scope's generator.
TEST(ChipNoiseScope, OtherThreadsDrawFromTheLibrary) {
  pc::AdditiveRandom own(1), alone(1);
  pc::ChipNoiseScope scope(own);
  std::thread([] {
    for (int i = 0; i < 1000; ++i) std::rand();
  }).join();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(std::rand(), alone.next()) << i;
}

}  // namespace
