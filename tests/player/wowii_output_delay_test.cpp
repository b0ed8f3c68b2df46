// WOWII on a host whose speaker is behind the mixing (a window's sound
// device holds what it was given for a while): the screen shows what is
// heard, so it is the screen of that much earlier, and the sound is the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "player_rig.h"

namespace {

using playertest::Rig;

constexpr uint64_t kFrameUs = 40000;  // the player's screen is drawn every 40 ms

// Every cell of the text screen, characters and colours.
std::string Cells(const pc::Machine& m) {
  std::string all;
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      const pc::Vga::Cell cell = m.vga.cell(c, r);
      all += static_cast<char>(cell.ch);
      all += static_cast<char>(cell.attr);
    }
  return all;
}

struct Played {
  std::vector<std::string> screens;  // one for each frame looked at
  std::vector<int16_t> sound;
  double endSeconds = 0;
};

// Runs `tail` with the host holding `delayUs` of output, looking at the
// screen `frames` times, a frame apart, from `firstUs` + the delay on; Esc
// at `escUs` + the delay (none when 0).
Played Play(const std::string& tail, uint64_t delayUs, uint64_t firstUs, int frames, uint64_t escUs) {
  Rig rig;
  rig.host.holdOutput(delayUs * pc::Mixer::kRate / 1000000);
  Played out;
  out.screens.resize(frames);
  for (int k = 0; k < frames; ++k)
    rig.host.at(
        firstUs + delayUs + k * kFrameUs, [&out, k](pc::Machine& m) { out.screens[k] = Cells(m); }, true);
  if (escUs) rig.host.key(escUs + delayUs, 27, 1);
  EXPECT_EQ(rig.run(tail), 0);
  out.endSeconds = rig.seconds();
  EXPECT_TRUE(rig.host.takeUnrunChecks().empty()) << tail;
  rig.m.mixer.catchUp();
  out.sound = rig.sound;
  return out;
}

struct DelayCase {
  std::string tail;
  uint64_t delayUs;  // whole frames of the screen, whole frames of the mixing rate
  uint64_t firstUs;  // the first look, just after a frame was drawn
  int frames;
  uint64_t escUs;  // 0: the song plays to its end
};

TEST(WowiiOutputDelay, TheScreenIsTheOneOfTheDelayEarlierAndTheSoundIsTheSame) {
  const DelayCase cases[] = {
      // Position, row and meters; the first frames while nothing is heard yet.
      {"C:\\MODS\\CANON.MOD /H:22000 /I:7 /B:31000 /PRO", 120000, 1000, 90, 4000000},
      // The analyser too, a long device period's worth behind, at the machine's rate.
      {"C:\\MODS\\HALLKING.MOD /H:44100 /I:7 /B:31000 /PRO /S", 200000, 2001000, 60, 5000000},
      // A mono card at a low rate, to the song's end: the last frames and the end itself.
      {"C:\\MODS\\ELISE.MOD /H:8000 /I:5 /B:4000 /SB", 80000, 0, 0, 0},
  };
  for (const DelayCase& c : cases) {
    SCOPED_TRACE(c.tail);
    const Played now = Play(c.tail, 0, c.firstUs, c.frames, c.escUs);
    const Played later = Play(c.tail, c.delayUs, c.firstUs, c.frames, c.escUs);
    for (int k = 0; k < c.frames; ++k) {
      ASSERT_FALSE(now.screens[k].empty());
      EXPECT_EQ(later.screens[k], now.screens[k]) << "frame " << k;
    }
    // What the mixer got does not wait for the speaker; the song's end
    // waits until it has been heard.
    const size_t common = std::min(now.sound.size(), later.sound.size());
    ASSERT_GT(common, size_t(88200));
    EXPECT_TRUE(std::equal(now.sound.begin(), now.sound.begin() + common, later.sound.begin()));
    EXPECT_NEAR(later.endSeconds - now.endSeconds, c.delayUs / 1e6, kFrameUs / 1e6);
  }
}

TEST(WowiiOutputDelay, TheLastFramesShowTheEndOfTheSongOnlyWhenItIsHeard) {
  // The song's end is mixed `delay` before it is heard: until then the
  // clock does not show the whole song.
  const std::string tail = "C:\\MODS\\ELISE.MOD /H:22000 /I:7 /B:31000 /PRO";
  const double seconds = playertest::ModuleSeconds(playertest::DemoDir() / "ELISE.MOD");
  for (uint64_t delayUs : {uint64_t{0}, uint64_t{400000}}) {
    SCOPED_TRACE(delayUs);
    Rig rig;
    rig.host.holdOutput(delayUs * pc::Mixer::kRate / 1000000);
    std::string timeAtMixedEnd;
    const uint64_t mixedEndUs = static_cast<uint64_t>((seconds - 0.1) * 1e6);
    rig.host.at(
        mixedEndUs, [&](pc::Machine& m) { timeAtMixedEnd = m.vga.rowText(6); }, true);
    EXPECT_EQ(rig.run(tail), 0);
    EXPECT_TRUE(rig.host.takeUnrunChecks().empty());
    // 0.1 s before the mixing ends the clock shows within a frame of it;
    // 0.4 s behind, it shows 0.5 s before the end.
    const double shown = seconds - 0.1 - delayUs / 1e6;
    char want[32];
    std::snprintf(want, sizeof want, "%d:%02d / ", int(shown) / 60, int(shown) % 60);
    EXPECT_NE(timeAtMixedEnd.find(want), std::string::npos) << timeAtMixedEnd << " / " << want;
  }
}

}  // namespace
