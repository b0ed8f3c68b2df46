// The keys WOWII answers while a song plays, on a headless machine: a
// pause that holds the time and the sound, a step to the previous or next
// order that the time line follows, a volume heard in the recording and kept
// for the next song, the end of the song on N or Enter; and the keys the
// front end left waiting, which never act.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>

#include "player_rig.h"

namespace {

using playertest::Rig;

const std::string kCanon = "C:\\MODS\\CANON.MOD /H:22000 /I:7 /B:31000 /PRO";
const std::string kElise = "C:\\MODS\\ELISE.MOD /H:22000 /I:7 /B:31000 /PRO";
constexpr size_t kRate = 44100;  // the machine's frames a second

size_t Frame(double seconds) { return static_cast<size_t>(seconds * kRate + 0.5); }

// Root mean square of both sides over frames [from, to).
double Rms(const std::vector<int16_t>& s, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = 2 * from; i < std::min(2 * to, s.size()); ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(2 * (to - from)));
}

// The seconds of the time line's "m:ss" clock on the screen's row 6.
int ShownSeconds(const pc::Machine& m) {
  const std::string row = m.vga.rowText(6);
  int min = 0, sec = 0;
  const size_t at = row.find("Time");
  if (at == std::string::npos || std::sscanf(row.c_str() + at + 4, " %d:%d", &min, &sec) != 2) return -1;
  return min * 60 + sec;
}

int ShownOrder(const pc::Machine& m) {
  const std::string row = m.vga.rowText(5);
  int order = -1;
  const size_t at = row.find("Order ");
  if (at != std::string::npos) std::sscanf(row.c_str() + at + 6, "%d", &order);
  return order;
}

// Where each order of a demo module begins, in seconds, by libopenmpt.
double OrderSeconds(const std::string& file, int order) {
  std::ifstream in(playertest::DemoDir() / file, std::ios::binary);
  std::vector<char> data((std::istreambuf_iterator<char>(in)), {});
  std::ostringstream log;
  openmpt::module mod(data, log);
  return mod.set_position_order_row(order, 0);
}

TEST(WowiiKeys, PauseHoldsTheTimeAndTheSound) {
  Rig plain;
  plain.host.key(9000000, 27, 1);
  plain.run(kCanon);

  // P pauses at 2.5 s, Space goes on at 5.5 s.
  Rig rig;
  rig.host.key(2500000, 'p', 0x19);
  rig.host.key(5500000, ' ', 0x39);
  rig.host.key(12000000, 27, 1);
  std::string during, keysDuring;
  int timeAt3 = -1, timeAt5 = -1, timeAt7 = -1;
  rig.host.at(
      3000000, [&](pc::Machine& m) { timeAt3 = ShownSeconds(m); }, true);
  rig.host.at(
      5400000,
      [&](pc::Machine& m) {
        timeAt5 = ShownSeconds(m);
        during = m.vga.rowText(5);
        keysDuring = m.vga.rowText(23);
      },
      true);
  rig.host.at(
      7500000, [&](pc::Machine& m) { timeAt7 = ShownSeconds(m); }, true);
  EXPECT_EQ(rig.run(kCanon), 0);
  EXPECT_TRUE(rig.host.takeUnrunChecks().empty());
  EXPECT_EQ(timeAt3, 2);
  EXPECT_EQ(timeAt5, 2) << "the time line holds";
  EXPECT_EQ(timeAt7, 4) << "and goes on from where it stood";
  EXPECT_NE(during.find("PAUSED"), std::string::npos) << during;
  EXPECT_NE(keysDuring.find("Space/P go on"), std::string::npos) << keysDuring;

  // The sound: the plain run's up to the pause (keys are looked at once a
  // frame of the screen, 40 ms), silence for the three seconds, then the
  // plain run's again from where it stopped, sample for sample.
  rig.m.mixer.catchUp();
  ASSERT_GE(rig.sound.size(), 2 * Frame(11.5));
  ASSERT_GE(plain.sound.size(), 2 * Frame(8.5));
  size_t pause = 0;
  while (pause < Frame(2.6) && rig.sound[2 * pause] == plain.sound[2 * pause]) ++pause;
  EXPECT_GE(pause, Frame(2.5));
  EXPECT_LT(pause, Frame(2.54));
  const size_t held = Frame(3.0), resume = pause + held;
  for (size_t i = 0; i < 2 * pause; ++i) ASSERT_EQ(rig.sound[i], plain.sound[i]) << "frame " << i / 2;
  for (size_t i = 2 * pause; i < 2 * resume; ++i) ASSERT_EQ(rig.sound[i], 0) << "frame " << i / 2;
  for (size_t i = 2 * resume; i < 2 * Frame(8.5 + 3.0); ++i)
    ASSERT_EQ(rig.sound[i], plain.sound[i - 2 * held]) << "frame " << i / 2;
  EXPECT_GT(Rms(rig.sound, resume, resume + kRate), 200.0);
}

TEST(WowiiKeys, LeftAndRightStepThroughTheOrdersAndTheTimeLineFollows) {
  const double order1 = OrderSeconds("CANON.MOD", 1), order2 = OrderSeconds("CANON.MOD", 2);
  ASSERT_GT(order1, 5.0);
  ASSERT_GT(order2, order1 + 5.0);
  Rig plain;
  plain.host.key(5000000, 27, 1);
  plain.run(kCanon);

  Rig rig;
  struct Seen {
    double at;
    int order = -1, seconds = -1;
  };
  std::vector<Seen> seen = {{0.9}, {1.5}, {2.5}, {3.5}, {4.5}};
  for (Seen& s : seen)
    rig.host.at(
        uint64_t(s.at * 1e6),
        [&s](pc::Machine& m) {
          s.order = ShownOrder(m);
          s.seconds = ShownSeconds(m);
        },
        true);
  rig.host.key(1000000, 0, 0x4D);  // Right: order 1
  rig.host.key(2000000, 0, 0x4D);  // Right: order 2
  rig.host.key(3000000, 0, 0x4B);  // Left: order 1 again
  rig.host.key(4000000, 0, 0x4B);  // Left: order 0
  rig.host.key(4050000, 0, 0x4B);  // Left on order 0: its start again
  rig.host.key(5000000, 27, 1);
  EXPECT_EQ(rig.run(kCanon), 0);
  EXPECT_TRUE(rig.host.takeUnrunChecks().empty());
  const struct {
    int order;
    double seconds;
  } want[] = {{0, 0.9}, {1, order1 + 0.5}, {2, order2 + 0.5}, {1, order1 + 0.5}, {0, 0.45}};
  for (size_t k = 0; k < seen.size(); ++k) {
    EXPECT_EQ(seen[k].order, want[k].order) << "at " << seen[k].at;
    EXPECT_NEAR(seen[k].seconds, want[k].seconds, 1.0) << "at " << seen[k].at;
  }
  // The song sounds on from the new place: not silent, and not what it
  // would have played there without the keys.
  rig.m.mixer.catchUp();
  for (double at : {1.2, 2.2, 3.2}) {
    EXPECT_GT(Rms(rig.sound, Frame(at), Frame(at + 0.5)), 200.0) << at;
    double differs = 0;
    for (size_t i = 2 * Frame(at); i < 2 * Frame(at + 0.5); ++i) differs += std::abs(rig.sound[i] - plain.sound[i]);
    EXPECT_GT(differs / double(2 * Frame(0.5)), 100.0) << at;
  }
}

// Paused, a step shows the new place at once; the sound goes on from there
// when the pause ends.
TEST(WowiiKeys, AStepWhilePausedShowsTheNewPlaceAtOnce) {
  const double order1 = OrderSeconds("CANON.MOD", 1);
  Rig rig;
  rig.host.key(2000000, 'p', 0x19);
  rig.host.key(2500000, 0, 0x4D);  // Right
  rig.host.key(4000000, 'p', 0x19);
  rig.host.key(5000000, 27, 1);
  int orderPaused = -1, secondsPaused = -1, orderAfter = -1, secondsAfter = -1;
  rig.host.at(
      3500000,
      [&](pc::Machine& m) {
        orderPaused = ShownOrder(m);
        secondsPaused = ShownSeconds(m);
      },
      true);
  rig.host.at(
      4900000,
      [&](pc::Machine& m) {
        orderAfter = ShownOrder(m);
        secondsAfter = ShownSeconds(m);
      },
      true);
  EXPECT_EQ(rig.run(kCanon), 0);
  EXPECT_TRUE(rig.host.takeUnrunChecks().empty());
  EXPECT_EQ(orderPaused, 1);
  EXPECT_EQ(secondsPaused, int(order1));
  EXPECT_EQ(orderAfter, 1);
  EXPECT_NEAR(secondsAfter, order1 + 0.9, 1.0);
  // Silent through the pause, the new place sounding after it.
  rig.m.mixer.catchUp();
  EXPECT_EQ(Rms(rig.sound, Frame(2.05), Frame(3.95)), 0.0);
  EXPECT_GT(Rms(rig.sound, Frame(4.1), Frame(4.9)), 200.0);
}

TEST(WowiiKeys, VolumeStepsByOneDecibelAndIsKeptForTheNextSong) {
  Rig plain;
  plain.host.key(7000000, 27, 1);
  plain.run(kCanon);

  Rig rig;
  for (uint64_t t : {2000000, 2010000, 2020000}) rig.host.key(t, '-', 0x0C);  // -3 dB
  rig.host.key(4000000, '+', 0x0D);                                           // -2 dB
  std::string keysAt3;
  rig.host.at(
      3000000, [&](pc::Machine& m) { keysAt3 = m.vga.rowText(23); }, true);
  rig.host.key(7000000, 27, 1);
  EXPECT_EQ(rig.run(kCanon), 0);
  EXPECT_NE(keysAt3.find("+/- volume -3 dB"), std::string::npos) << keysAt3;
  rig.m.mixer.catchUp();
  auto db = [&](double from, double to, size_t shift = 0) {
    return 20 * std::log10(Rms(rig.sound, Frame(from) + shift, Frame(to) + shift) /
                           Rms(plain.sound, Frame(from), Frame(to)));
  };
  EXPECT_NEAR(db(0.5, 2.0), 0.0, 0.01);
  EXPECT_NEAR(db(2.1, 3.9), -3.0, 0.02);
  EXPECT_NEAR(db(4.1, 6.9), -2.0, 0.02);

  // The next song of the run starts at -2 dB, and says so.
  const size_t start = rig.sound.size() / 2;
  std::string keysNext;
  const uint64_t now = rig.m.clock.now();
  rig.host.at(
      now + 1000000, [&](pc::Machine& m) { keysNext = m.vga.rowText(23); }, true);
  rig.host.key(now + 4000000, 27, 1);
  EXPECT_EQ(rig.run(kCanon), 0);
  EXPECT_NE(keysNext.find("+/- volume -2 dB"), std::string::npos) << keysNext;
  rig.m.mixer.catchUp();
  EXPECT_NEAR(db(0.5, 3.5, start), -2.0, 0.02);
}

TEST(WowiiKeys, NOrEnterEndsTheSongAtOnce) {
  const struct { uint8_t ascii, scan; } keys[] = {{'n', 0x31}, {'N', 0x31}, {13, 0x1C}};
  for (const auto& k : keys) {
    Rig rig;
    rig.host.key(3000000, k.ascii, k.scan);
    EXPECT_EQ(rig.run(kCanon), 0) << int(k.ascii);
    EXPECT_GE(rig.seconds(), 3.0);
    EXPECT_LT(rig.seconds(), 3.1) << int(k.ascii);
    rig.m.sleepUntil(rig.m.clock.now() + 500000);
    rig.m.mixer.catchUp();
    EXPECT_GT(Rms(rig.sound, Frame(1.0), Frame(3.0)), 200.0);
    for (size_t i = 2 * Frame(3.04); i < rig.sound.size(); ++i) ASSERT_EQ(rig.sound[i], 0) << int(k.ascii);
  }
}

// What the front end leaves in the keyboard buffer ("0", Enter and a
// blank, the interpreter having taken the first two or not), or a key the
// listener pressed before the player started: none of it acts.
TEST(WowiiKeys, KeysWaitingAtTheStartNeverAct) {
  const double length = playertest::ModuleSeconds(playertest::DemoDir() / "ELISE.MOD");
  const std::vector<std::vector<pc::Key>> waiting = {{{' ', 0x39}},
                                                     {{'0', 0x0B}, {13, 0x1C}, {' ', 0x39}},
                                                     {{13, 0x1C}},
                                                     {{'p', 0x19}},
                                                     {{'n', 0x31}},
                                                     {{27, 0x01}},
                                                     {{'-', 0x0C}, {'-', 0x0C}},
                                                     {{0, 0x4D}}};
  Rig plain;
  plain.run(kElise);
  for (const auto& keys : waiting) {
    Rig rig;
    for (const pc::Key& k : keys) rig.m.bios.storeKey(k);
    const double t0 = rig.seconds();
    // A key that acted might hold the song for ever: the session ends then.
    rig.host.endAt(uint64_t((t0 + length + 3) * 1e6));
    int code = -1;
    try {
      code = rig.run(kElise);
    } catch (const pc::SessionEnd&) {
    }
    EXPECT_EQ(code, 0) << int(keys[0].ascii);
    EXPECT_NEAR(rig.seconds() - t0, length, 0.2) << int(keys[0].ascii);
    EXPECT_EQ(rig.m.bios.keysWaiting(), 0);
    EXPECT_TRUE(rig.sound == plain.sound) << int(keys[0].ascii) << ": the song as it plays alone";
  }
}

}  // namespace
