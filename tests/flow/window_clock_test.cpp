// In a window the machine's clock is paced by the host's: it moves as it
// does headless and never ahead of the host, and the host sleeps only once
// the machine has caught up, a batch of steps at a time. Here the host's
// clock is the timeline host's own, which only its sleeps move, so a
// real-time machine runs in emulated time.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/machine.h"
#include "support/quib_rig.h"

namespace {

using quibrig::Rig;

constexpr double kSeconds = 3.0;
constexpr int kTuneButtonX = 60, kTuneButtonY = 462;  // "New background tune"
constexpr char kConfig[] = "C:\\MODS\\\r\n22000\r\n7\r\n31000\r\nSB PRO\r\nOff\r\nOff\r\n";

// QUIB with its data, settings and a folder of modules, so that it starts on
// its main screen.
void Seed(Rig& r) {
  r.dataFiles();
  r.mods("MODS", {"ONE.MOD", "TWO.MOD"});
  r.write("QUIB/QUIB.CFG", kConfig);
}

struct Session {
  std::vector<int16_t> sound;
  uint64_t sleeps = 0;
};

// The main screen with its music for kSeconds, with clicks on the tune
// button at `clicks` (seconds).
Session MainScreen(bool realTime, const std::vector<double>& clicks) {
  pc::MachineConfig config;
  config.realTime = realTime;
  Rig r(config);
  Seed(r);
  for (double t : clicks) r.at(t).click(kTuneButtonX, kTuneButtonY);
  Session run;
  r.machine().mixer.sink = [&run](const int16_t* frames, size_t n) {
    run.sound.insert(run.sound.end(), frames, frames + 2 * n);
  };
  r.at(0).run("X", kSeconds);
  r.machine().shutdown();  // as the launcher ends a session: what is due is rendered
  run.sleeps = r.timedHost().sleeps();
  return run;
}

struct SoundCase {
  const char* name;
  std::vector<double> clicks;
};

class PacedSound : public testing::TestWithParam<SoundCase> {};

// The music's timer interrupts, the register writes and the effects' starts
// fall on the same samples as headless, although the host wakes the machine
// only once a batch.
TEST_P(PacedSound, TheWindowSoundsAsTheRecordingAndWakesOnceABatch) {
  const Session headless = MainScreen(false, GetParam().clicks);
  const Session window = MainScreen(true, GetParam().clicks);
  const size_t samples = static_cast<size_t>(kSeconds * pc::Mixer::kRate) * 2;
  ASSERT_GE(headless.sound.size(), samples);
  ASSERT_GE(window.sound.size(), samples);
  size_t loud = 0;
  for (size_t i = 0; i < samples; ++i) loud += headless.sound[i] > 1000 || headless.sound[i] < -1000;
  ASSERT_GT(loud, samples / 100) << "the music did not play";
  size_t first = samples;
  for (size_t i = 0; i < samples && first == samples; ++i)
    if (window.sound[i] != headless.sound[i]) first = i;
  EXPECT_EQ(first, samples) << "the window's sound differs from frame " << first / 2 << " on";
  // One sleep a batch, and a few more around each click (step by step for a
  // while after it, the waits of its own).
  const auto batches = static_cast<uint64_t>(kSeconds * 1e6 / pc::Machine::kPacedBatchUs);
  EXPECT_LE(window.sleeps, batches + 10 * GetParam().clicks.size() + 5);
  EXPECT_GT(window.sleeps, batches / 2) << "the machine ran ahead of the host";
}

INSTANTIATE_TEST_SUITE_P(WindowClock, PacedSound,
                         testing::Values(SoundCase{"Untouched", {}}, SoundCase{"Clicked", {1.2037, 2.0811}}),
                         [](const testing::TestParamInfo<SoundCase>& i) { return std::string(i.param.name); });

// When the program's reaction to a click reaches the host: the host's time
// at the first service after the click's sound effect started, when the
// sound goes to the device's ring and the picture to the window (in a
// real-time run), or the emulated time of that service (headless).
std::vector<uint64_t> Reactions(bool realTime, const std::vector<double>& clicks) {
  pc::MachineConfig config;
  config.realTime = realTime;
  Rig r(config);
  Seed(r);
  for (double t : clicks) r.at(t).click(kTuneButtonX, kTuneButtonY);
  std::vector<uint64_t> seen;
  uint64_t starts = 0;
  bool started = false;
  r.timedHost().watch = [&](pc::Machine& m) {
    const uint64_t now = m.config().realTime ? r.timedHost().hostTime() : m.clock.now();
    const uint64_t s = m.sb.status().starts;
    if (started && s != starts && now >= static_cast<uint64_t>(clicks.front() * 1e6)) seen.push_back(now);
    starts = s;
    started = true;
  };
  r.at(0).run("X", clicks.back() + 0.5);
  if (realTime) {
    EXPECT_GE(r.timedHost().sleepsCutShort(), clicks.size()) << "the clicks came while the host was awake";
  }
  return seen;
}

// A click that comes while the host sleeps ends the sleep, and the program
// has it as soon as its poll is over: not a batch later. The clicks fall at
// different places within the host's batches.
TEST(WindowClock, AClickInTheMiddleOfABatchIsTakenAtOnce) {
  const std::vector<double> clicks = {1.0003, 1.5021, 2.0047, 2.5068, 3.0089, 3.5099};
  const std::vector<uint64_t> headless = Reactions(false, clicks);
  const std::vector<uint64_t> window = Reactions(true, clicks);
  // Each click plays the effect twice (pressed, then the new tune shown).
  ASSERT_GE(headless.size(), clicks.size());
  ASSERT_EQ(window.size(), headless.size());
  for (size_t i = 0; i < headless.size(); ++i)
    EXPECT_LE(window[i], headless[i] + 1000)
        << "reaction " << i << ": window at " << window[i] << " us, headless at " << headless[i] << " us";
}

}  // namespace
