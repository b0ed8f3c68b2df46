// The whole-run rig itself: a check on its timeline that no run reaches is a
// failure of the test, never a silent pass.
#include "support/quib_rig.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

using quibrig::Ended;
using quibrig::Rig;

// A run that quits on the main screen at about one second: Esc, and the
// program is gone.
void QuitSoon(Rig& rig) {
  rig.mods("", {"SONG.MOD"});
  rig.quietMusic();
  rig.at(1.0).esc();
}

TEST(QuibRig, CheckAfterTheProgramQuitFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        Rig rig;
        QuitSoon(rig);
        rig.at(3.0).check([](pc::Machine&) {});
        EXPECT_EQ(rig.run("X", 5.0), Ended::Exit);
      },
      "never ran: the program ended before it");
}

TEST(QuibRig, CheckPastTheEndOfTheSessionFailsTheTest) {
  // The session ends `grace` after the timeline's current position, here
  // 0.6 s, long before the check placed at 9 s.
  EXPECT_NONFATAL_FAILURE(
      {
        Rig rig;
        rig.mods("", {"SONG.MOD"});
        rig.quietMusic();
        rig.at(9.0).check([](pc::Machine&) {});
        rig.at(0.5);
        EXPECT_EQ(rig.run("X", 0.1), Ended::SessionEnd);
      },
      "never ran: the session ended before it");
}

TEST(QuibRig, CheckWithoutARunFailsWhenTheRigGoes) {
  EXPECT_NONFATAL_FAILURE(
      {
        Rig rig;
        rig.at(1.0).check([](pc::Machine&) {});
      },
      "never ran: no run reached it");
}

TEST(QuibRig, EveryCheckRunOnceAndInTimeOrder) {
  Rig rig;
  QuitSoon(rig);
  std::vector<int> ran;
  rig.at(0.6).check([&](pc::Machine&) { ran.push_back(2); });
  rig.at(0.3).check([&](pc::Machine&) { ran.push_back(1); });
  rig.at(0.6).check([&](pc::Machine&) { ran.push_back(3); });
  EXPECT_EQ(rig.run("X", 5.0), Ended::Exit);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(QuibRig, InputLeftAfterTheProgramQuitIsNoFailure) {
  // Keys and clicks the program never took are the test's own business
  // (finished() tells); only checks are guarded.
  Rig rig;
  QuitSoon(rig);
  rig.at(3.0).click(10, 10).esc();
  EXPECT_EQ(rig.run("X", 5.0), Ended::Exit);
  EXPECT_FALSE(rig.finished());
}

}  // namespace
