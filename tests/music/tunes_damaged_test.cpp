// Music.000 damaged: a tune that cannot be loaded is a second of silence
// before the next one is tried, not a new try (and an open of the file) at
// every service call with the number box spinning.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "flow/state.h"
#include "music/music.h"
#include "support/process.h"
#include "support/program_rig.h"

namespace fs = std::filesystem;

namespace {

struct DamageCase {
  const char* what;
  long bytes;  // of the built Music.000 kept; -1: no file at all
};

class DamagedMusic : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedMusic, EachTuneTriedOnceASecond) {
  const std::string dir = testsupport::MakeTempDir("musicdamaged");
  fs::create_directories(dir + "/QUIB");
  if (GetParam().bytes >= 0) {
    std::string music = testsupport::ReadFile(std::string(QUIB_DATA_DIR) + "/QUIB/Music.000");
    music.resize(static_cast<size_t>(GetParam().bytes));
    testsupport::WriteFile(dir + "/QUIB/Music.000", music);
  }
  testsupport::ProgramRig r;
  r.m.dos.mount('C', dir, false);
  r.s.programDir = "C:\\QUIB\\";
  quib::FillTuneTable(r.s);
  quib::MusicInit(r.s, 1);

  // Ten seconds of the idle loop of a screen, the number box looked at
  // every tenth of a second.
  int loads = 0, boxChanges = 0;
  std::vector<uint8_t> box = r.region(167, 455, 190, 469);
  for (int ms = 1; ms <= 10000; ++ms) {
    const int before = r.s.tuneNumber;
    quib::MusicService(r.s);
    loads += r.s.tuneNumber != before;
    r.m.idle();
    if (ms % 100 == 0) {
      std::vector<uint8_t> now = r.region(167, 455, 190, 469);
      boxChanges += now != box;
      box = std::move(now);
    }
  }
  EXPECT_GE(loads, 9);
  EXPECT_LE(loads, 11) << "one try a second";
  EXPECT_LE(boxChanges, 11);
  EXPECT_GE(boxChanges, 9) << "the box shows each tune that is tried";
  int note = 0, velocity = 0, percussive = 0;
  int32_t position = 0;
  EXPECT_EQ(quib::MusicStatus(r.s, 0, note, velocity, percussive, position), 0) << "nothing plays";
  quib::MusicShutdown(r.s);
  testsupport::RemoveTree(dir);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedMusic,
                         ::testing::Values(DamageCase{"Empty", 0}, DamageCase{"CutShort", 3000},
                                           DamageCase{"Missing", -1}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
