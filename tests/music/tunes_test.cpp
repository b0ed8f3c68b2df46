// The tune library: Music.000 loaded tune by tune, the number box, the
// music service.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "flow/state.h"
#include "music/music.h"
#include "support/process.h"
#include "support/program_rig.h"

namespace {

namespace fs = std::filesystem;
using testsupport::GlyphBit;
using testsupport::ProgramRig;

std::string BuiltMusic() { return (fs::path(QUIB_DATA_DIR) / "QUIB" / "Music.000").string(); }

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// A program rig with drive C at a temporary folder holding C:\QUIB, the
// program's folder, and the tables and players started as start-up does.
struct Library {
  std::string dir;
  ProgramRig r;
  explicit Library(bool withMusic = true, pc::MachineConfig config = {})
      : dir(testsupport::MakeTempDir("music")), r(config) {
    fs::create_directories(fs::path(dir) / "QUIB");
    if (withMusic) fs::copy_file(BuiltMusic(), fs::path(dir) / "QUIB" / "Music.000");
    r.m.dos.mount('C', dir, false);
    r.s.programDir = "C:\\QUIB\\";
    quib::FillTuneTable(r.s);
    quib::MusicInit(r.s, 1);
  }
  ~Library() { testsupport::RemoveTree(dir); }
  int playing() {
    int note = 0, vel = 0, perc = 0;
    int32_t pos = 0;
    return quib::MusicStatus(r.s, 0, note, vel, perc, pos);
  }
};

TEST(TuneTable, TunesLieBackToBack) {
  Library lib(false);
  const auto& t = lib.r.s.tuneTable;
  EXPECT_EQ(t[1].start, 1);
  EXPECT_EQ(t[1].length, 46651);
  EXPECT_EQ(t[12].length, 3681);
  for (int i = 2; i <= 38; ++i) EXPECT_EQ(t[i].start, t[i - 1].start + t[i - 1].length) << i;
  EXPECT_EQ(t[38].start + t[38].length - 1, 705932);
}

TEST(NextTune, ReadsWholeBlocks) {
  struct Case {
    int tune;
    size_t blocks;
  } cases[] = {{12, 1}, {29, 6}, {1, 6}, {3, 1}, {19, 5}};
  std::vector<uint8_t> file = ReadAll(BuiltMusic());
  ASSERT_EQ(file.size(), 705932u);
  for (const Case& c : cases) {
    Library lib;
    lib.r.s.tuneNumber = c.tune;
    quib::NextTune(lib.r.s);
    const auto& buf = lib.r.s.musicBuffer;
    ASSERT_EQ(buf.size(), c.blocks * 8192) << c.tune;
    size_t start = static_cast<size_t>(lib.r.s.tuneTable[c.tune].start) - 1;
    for (size_t i = 0; i < buf.size() && start + i < file.size(); ++i)
      ASSERT_EQ(buf[i], file[start + i]) << c.tune << " byte " << i;
    EXPECT_EQ(lib.r.s.player.tuneSize, static_cast<size_t>(lib.r.s.tuneTable[c.tune].length));
    EXPECT_EQ(lib.r.s.tuneNumber, c.tune + 1);
    EXPECT_EQ(lib.playing(), 1) << c.tune;
  }
}

TEST(NextTune, NumbersOutOfRangeStartTuneOne) {
  for (int n : {0, 39, 100, -3}) {
    Library lib;
    lib.r.s.tuneNumber = n;
    quib::NextTune(lib.r.s);
    EXPECT_EQ(lib.r.s.tuneNumber, 2) << n;
    EXPECT_EQ(lib.r.s.musicBuffer.size(), 6u * 8192) << n;
  }
}

// The sunken box at the bottom left with the tune's number in it.
void ExpectBox(const ProgramRig& r, const std::string& number) {
  struct Probe {
    int x, y, colour;
  } probes[] = {
      {169, 450, 7},  {195, 450, 7},  {169, 474, 7},  {182, 450, 7}, {169, 462, 7},  // light outer edge
      {195, 474, 15}, {195, 462, 15}, {182, 474, 15},                                // white outer fill
      {173, 454, 0},  {190, 454, 0},  {173, 469, 0},  {182, 454, 0}, {173, 462, 0},  // dark inner top, left
      {191, 470, 7},  {182, 470, 7},  {191, 462, 7},  {173, 470, 7}, {191, 454, 7},  // light inner bottom, right
      {171, 452, 15}, {193, 472, 15},
  };
  for (const Probe& p : probes) EXPECT_EQ(r.px(p.x, p.y), p.colour) << p.x << "," << p.y;
  // The number, a blank first, in colour 14 from (167, 455), 8 pixels a
  // character, over the white inner field.
  const uint8_t* font = r.m.vga.font8x16();
  std::string text = " " + number;
  int lit = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    int x0 = 167 + 8 * static_cast<int>(i);
    for (int row = 0; row < 15; ++row)
      for (int col = 0; col < 8; ++col) {
        int x = x0 + col, y = 455 + row;
        if (x < 174 || x > 190) continue;  // the frame around the field
        if (GlyphBit(font, 16, static_cast<uint8_t>(text[i]), col, row)) {
          EXPECT_EQ(r.px(x, y), 14) << text << " at " << x << "," << y;
          ++lit;
        } else {
          EXPECT_EQ(r.px(x, y), 15) << text << " at " << x << "," << y;
        }
      }
  }
  EXPECT_GT(lit, 10);
}

TEST(NextTune, ShowsTheNumberInItsBox) {
  Library lib;
  lib.r.s.tuneNumber = 7;
  quib::NextTune(lib.r.s);
  EXPECT_EQ(lib.r.s.tuneNumber, 8);
  ExpectBox(lib.r, "7");
}

TEST(NextTune, TwoDigitNumber) {
  Library lib;
  lib.r.s.tuneNumber = 23;
  quib::NextTune(lib.r.s);
  ExpectBox(lib.r, "23");
}

TEST(MusicService, StartsTheNextTuneWhenNothingPlays) {
  Library lib;
  quib::MusicService(lib.r.s);
  EXPECT_EQ(lib.r.s.tuneNumber, 2) << "tune 1 started";
  EXPECT_EQ(lib.playing(), 1);
  quib::MusicService(lib.r.s);
  EXPECT_EQ(lib.r.s.tuneNumber, 2) << "tune 1 still plays";
}

TEST(NextTune, NewTuneWhilePlayingSwitchesAtOnce) {
  Library lib;
  lib.r.s.tuneNumber = 3;
  quib::MusicService(lib.r.s);
  EXPECT_EQ(lib.r.s.tuneNumber, 4);
  for (int i = 0; i < 500; ++i) {
    lib.r.m.clock.advanceBy(1000);
    quib::MusicService(lib.r.s);
  }
  EXPECT_EQ(lib.playing(), 1);
  quib::NextTune(lib.r.s);  // the "New background tune" button
  EXPECT_EQ(lib.r.s.tuneNumber, 5);
  EXPECT_EQ(lib.playing(), 1);
  ExpectBox(lib.r, "4");
}

TEST(MusicService, WithoutTheChipEveryCallLoadsTheNextTune) {
  Library lib(true, pc::MachineConfig{false, true, false});
  EXPECT_EQ(lib.r.s.player.timerHooked, 0);
  for (int i = 1; i <= 40; ++i) {
    quib::MusicService(lib.r.s);
    EXPECT_EQ(lib.r.s.tuneNumber, (i - 1) % 38 + 2) << i;
  }
  ExpectBox(lib.r, "2");
}

// Mend: a Music.000 that is missing or cut short gives the tunes it does
// not hold in full no bytes at all; nothing plays, the box still shows the
// number, and the service moves on to the next tune.
TEST(NextTune, MissingOrShortFileIsSilent) {
  {
    Library lib(false);
    lib.r.s.tuneNumber = 5;
    quib::NextTune(lib.r.s);
    EXPECT_EQ(lib.playing(), 0);
    EXPECT_EQ(lib.r.s.player.tuneSize, 0u);
    ExpectBox(lib.r, "5");
    // A second of silence before the next tune is tried.
    quib::MusicService(lib.r.s);
    EXPECT_EQ(lib.r.s.tuneNumber, 6);
    lib.r.m.delayMicroseconds(1'100'000);
    quib::MusicService(lib.r.s);
    EXPECT_EQ(lib.r.s.tuneNumber, 7);
  }
  {
    Library lib(false);
    std::vector<uint8_t> file = ReadAll(BuiltMusic());
    // Cut in the middle of tune 3.
    file.resize(72248 - 1 + 3000);
    std::ofstream(fs::path(lib.dir) / "QUIB" / "Music.000", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    lib.r.s.tuneNumber = 2;
    quib::NextTune(lib.r.s);
    EXPECT_EQ(lib.playing(), 1) << "tune 2 is all there";
    quib::NextTune(lib.r.s);
    EXPECT_EQ(lib.playing(), 0) << "tune 3 is not";
    ExpectBox(lib.r, "3");
    quib::NextTune(lib.r.s);
    EXPECT_EQ(lib.playing(), 0) << "nor tune 4";
  }
}

// A whole tune through the player, in emulated time: the shortest one, to
// its end, after which the service starts the next.
TEST(MusicService, PlaysATuneToItsEndAndGoesOn) {
  Library lib;
  lib.r.s.tuneNumber = 12;
  quib::MusicService(lib.r.s);
  ASSERT_EQ(lib.r.s.tuneNumber, 13);
  int keyed = 0;
  double seconds = 0;
  while (lib.r.s.tuneNumber == 13 && seconds < 600) {
    lib.r.m.clock.advanceBy(1000);
    seconds += 0.001;
    quib::MusicService(lib.r.s);
    if (lib.r.m.opl.reg(0xB0) & 0x20) ++keyed;
  }
  EXPECT_GE(seconds, 45.0);
  EXPECT_LT(seconds, 120.0);
  EXPECT_GT(keyed, 10000) << "the melody's voice sounded a good part of the time";
  EXPECT_EQ(lib.r.s.tuneNumber, 14) << "tune 13 started after the end";
}

}  // namespace
