// The soak in the suite: the seeded random user of testsupport::RunSoak for a
// half an hour of emulated time per seed (a few tens of seconds each, plain or
// under the sanitizers), session after session on the same drives.
// Nothing may crash, every file on the drives must be kept, QUIB.CFG must
// hold what the user set, memory must stay flat and the background music
// must still be playing at the end. bench_soak runs the same for hours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "support/process.h"
#include "support/soak_user.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

class Soak : public ::testing::TestWithParam<uint64_t> {};

TEST_P(Soak, RandomUserKeepsEverythingAndTheMusicPlays) {
  const std::string root = testsupport::MakeTempDir("quibsoak");
  testsupport::SoakOptions o;
  o.seed = GetParam();
  o.seconds = 1800;
  o.root = root;
  o.probeEvery = 20;
  const testsupport::SoakReport r = testsupport::RunSoak(o);

  for (const std::string& p : r.problems) ADD_FAILURE() << p;
  EXPECT_GE(r.emulatedSeconds, o.seconds);
  EXPECT_EQ(r.offPlan, 0) << "the program was found at the prompt without the user quitting";
  EXPECT_GE(r.sessions, 2) << "the user quits and starts again on the same drives";
  EXPECT_EQ(r.quits, r.sessions - 1);
  // The user got round the whole screen.
  auto count = [&](const char* what) {
    auto it = r.counts.find(what);
    return it == r.counts.end() ? 0 : it->second;
  };
  for (const char* what : {"cell", "page", "page turned", "title", "help", "setup", "directory changed",
                           "no modules there", "play runs", "new tune", "click anywhere", "stray keys"})
    EXPECT_GT(count(what), 0) << what;

  // The music at the end: sound comes out, FM keys are down and move.
  EXPECT_GT(r.endLevel, 100.0);
  std::printf("end of the run: RMS %.0f, FM keys down at %d of %d probes, changing at %d; %d sessions\n", r.endLevel,
              r.endKeysOn, r.endProbes, r.endKeyChanges, r.sessions);
  EXPECT_EQ(r.endProbes, 16);
  EXPECT_GE(r.endKeysOn, 8) << "keys down at half the probes at least (a tune has rests)";
  EXPECT_GE(r.endKeyChanges, 4);

  // Memory flat: after the first third of the run, resident memory grows by
  // no more than a small bound (the sanitizers' quarantine grows by design).
  ASSERT_GE(r.rss.size(), 20u);
  if (!kSanitized) {
    const size_t third = r.rss.size() / 3;
    long warm = 0, late = 0;
    for (size_t i = 0; i < r.rss.size(); ++i) {
      long& peak = i < third ? warm : late;
      peak = std::max(peak, r.rss[i].second);
    }
    EXPECT_LE(late - warm, 3L << 20) << "resident memory rose from " << warm << " to " << late << " bytes";
  }
  if (HasFailure()) {
    std::string tail = r.lastScript.size() > 3000 ? r.lastScript.substr(r.lastScript.size() - 3000) : r.lastScript;
    ADD_FAILURE() << "the end of the last session's script:\n" << tail;
  }
  testsupport::RemoveTree(root);
}

// The same seed gives the same run to the last sample of sound; another
// seed gives another.
TEST(SoakUser, DeterministicBySeed) {
  auto run = [](uint64_t seed) {
    const std::string root = testsupport::MakeTempDir("quibsoakseed");
    testsupport::SoakOptions o;
    o.seed = seed;
    o.seconds = 90;
    o.root = root;
    testsupport::SoakReport r = testsupport::RunSoak(o);
    testsupport::RemoveTree(root);
    return r;
  };
  const testsupport::SoakReport a = run(3), b = run(3), c = run(4);
  EXPECT_TRUE(a.problems.empty());
  EXPECT_EQ(a.lastScript, b.lastScript);
  EXPECT_EQ(a.counts, b.counts);
  EXPECT_EQ(a.actions, b.actions);
  EXPECT_EQ(a.endLevel, b.endLevel);
  EXPECT_NE(a.lastScript, c.lastScript);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Soak, ::testing::Values(1u, 7u));

}  // namespace
