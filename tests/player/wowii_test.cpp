// WOWII run on a headless machine: its command line, its failures, playing
// a demo module to its end in emulated time, its keys, its sound options and
// its screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <set>
#include <sstream>

#include "common/host_path.h"
#include "player/options.h"
#include "player_rig.h"

namespace {

using playertest::Rig;

const std::string kCanon = "C:\\MODS\\CANON.MOD";
const std::string kElise = "C:\\MODS\\ELISE.MOD";

std::string ScreenText(const pc::Machine& m) {
  std::string all;
  for (int r = 0; r < 25; ++r) all += m.vga.rowText(r) + "\n";
  return all;
}

// ---- The command line ----

struct GoodLine {
  std::string tail;
  int rate, irq, buffer;
  bool stereo, filter, spectrum;
};

TEST(WowiiOptions, AcceptsTheFrontEndsLinesInAnyOrderAndCase) {
  const GoodLine cases[] = {
      {" C:\\MODS\\SONG.MOD /H:22000 /I:7 /B:31000 /PRO", 22000, 7, 31000, true, false, false},
      {"C:\\MODS\\SONG.MOD /H:44100 /I:5 /B:8000 /SB", 44100, 5, 8000, false, false, false},
      {"C:\\MODS\\SONG.MOD /H:22000 /I:7 /B:31000 /PRO /FLT /S", 22000, 7, 31000, true, true, true},
      {"/s /flt /pro /b:4096 /i:10 /h:8000 C:\\MODS\\SONG.MOD", 8000, 10, 4096, true, true, true},
      {"C:\\MODS\\SONG.MOD  /H:4000   /I:2 /B:256 /Sb ", 4000, 2, 256, false, false, false},
      {"C:\\MODS\\SONG.MOD /H:48000 /I:3 /B:65536 /PRO", 48000, 3, 65536, true, false, false},
  };
  for (const GoodLine& c : cases) {
    player::Options o;
    std::string error;
    ASSERT_TRUE(player::ParseOptions(c.tail, o, error)) << c.tail << ": " << error;
    EXPECT_EQ(o.file, "C:\\MODS\\SONG.MOD") << c.tail;
    EXPECT_EQ(o.rate, c.rate) << c.tail;
    EXPECT_EQ(o.irq, c.irq) << c.tail;
    EXPECT_EQ(o.bufferBytes, c.buffer) << c.tail;
    EXPECT_EQ(o.stereo, c.stereo) << c.tail;
    EXPECT_EQ(o.filter, c.filter) << c.tail;
    EXPECT_EQ(o.spectrum, c.spectrum) << c.tail;
  }
}

struct BadLine {
  std::string tail, says;
};

// A line the player refuses: one message on the screen, even with standard
// output sent to NUL, a pause to read it, and a failing exit code.
TEST(WowiiOptions, RefusesBadLinesWithAMessageOnTheScreen) {
  const BadLine cases[] = {
      {"C:\\MODS\\CANON.MOD /H:2000 /I:7 /B:31000 /PRO", "Bad mixing rate /H:2000"},
      {"C:\\MODS\\CANON.MOD /H:96000 /I:7 /B:31000 /PRO", "Bad mixing rate"},
      {"C:\\MODS\\CANON.MOD /H:22,000 /I:7 /B:31000 /PRO", "Bad mixing rate"},
      {"C:\\MODS\\CANON.MOD /H: /I:7 /B:31000 /PRO", "Bad mixing rate"},
      {"C:\\MODS\\CANON.MOD /H:22000 /I:4 /B:31000 /PRO", "Bad interrupt /I:4"},
      {"C:\\MODS\\CANON.MOD /H:22000 /I:x /B:31000 /PRO", "Bad interrupt"},
      {"C:\\MODS\\CANON.MOD /H:22000 /I:7 /B:100 /PRO", "Bad buffer size /B:100"},
      {"C:\\MODS\\CANON.MOD /H:22000 /I:7 /B:99999999 /PRO", "Bad buffer size"},
      {"C:\\MODS\\CANON.MOD /H:22000 /I:7 /B:31000 /GUS", "Unknown switch /GUS"},
      {"C:\\MODS\\CANON.MOD /FLT:1", "Unknown switch /FLT:1"},
      {"/H:22000 /I:7 /B:31000 /PRO", "No module file given"},
      {"", "No module file given"},
      {"C:\\MODS\\CANON.MOD C:\\MODS\\ODE.MOD /PRO", "Only one module file"},
  };
  for (const BadLine& c : cases) {
    Rig rig;
    double t0 = rig.seconds();
    EXPECT_NE(rig.run(c.tail), 0) << c.tail;
    EXPECT_NE(ScreenText(rig.m).find("WOWII: " + c.says), std::string::npos) << c.tail << "\n" << ScreenText(rig.m);
    EXPECT_NEAR(rig.seconds() - t0, 2.0, 0.05) << c.tail;
    // Nothing was played.
    for (int16_t v : rig.sound) ASSERT_EQ(v, 0) << c.tail;
  }
}

TEST(Wowii, MissingOrUnreadableFileIsReportedAndRefused) {
  const BadLine cases[] = {
      {"C:\\MODS\\NOSUCH.MOD", "Cannot open C:\\MODS\\NOSUCH.MOD (file not found)"},
      {"C:\\NOWHERE\\SONG.MOD", "Cannot open C:\\NOWHERE\\SONG.MOD (path not found)"},
      {"C:\\MODS\\FOLDER.MOD", "Cannot open C:\\MODS\\FOLDER.MOD"},
      {"Q:\\SONG.MOD", "Cannot open Q:\\SONG.MOD"},
  };
  for (const BadLine& c : cases) {
    Rig rig;
    std::filesystem::create_directories(rig.dir / "MODS" / "FOLDER.MOD");
    EXPECT_EQ(rig.run(c.tail + " /H:22000 /I:7 /B:31000 /PRO"), 2) << c.tail;
    EXPECT_NE(ScreenText(rig.m).find("WOWII: " + c.says), std::string::npos) << ScreenText(rig.m);
  }
}

TEST(Wowii, HugeFileIsNotReadIntoMemory) {
  Rig rig;
  std::filesystem::resize_file((rig.put("MODS/HUGE.MOD", "x"), rig.dir / "MODS" / "HUGE.MOD"), 40ll << 20);
  EXPECT_EQ(rig.run("C:\\MODS\\HUGE.MOD /H:22000 /I:7 /B:31000 /PRO"), 2);
  EXPECT_NE(ScreenText(rig.m).find("is too large to be a module"), std::string::npos) << ScreenText(rig.m);
}

TEST(Wowii, FileThatIsNotAModuleIsRefused) {
  const std::string cases[] = {std::string("Just some text, not music at all.\r\n"), std::string(3000, '\0')};
  for (const std::string& bytes : cases) {
    Rig rig;
    rig.put("MODS/NOTMUSIC.MOD", bytes);
    EXPECT_EQ(rig.run("C:\\MODS\\NOTMUSIC.MOD /H:22000 /I:7 /B:31000 /PRO"), 3);
    EXPECT_NE(ScreenText(rig.m).find("WOWII: C:\\MODS\\NOTMUSIC.MOD is not a module that can be played"),
              std::string::npos)
        << ScreenText(rig.m);
  }
}

// A damaged module of another format: refused by name, and the message
// stays on the screen at least two seconds before the batch file goes on.
TEST(Wowii, ADamagedModuleOfAnotherFormatIsRefusedLongEnoughToRead) {
  Rig rig;
  rig.put("MODS/BROKEN.XM", "Extended Module: and nothing after it");
  const double start = rig.seconds();
  EXPECT_EQ(rig.run("C:\\MODS\\BROKEN.XM /H:22000 /I:7 /B:31000 /PRO"), 3);
  EXPECT_GE(rig.seconds() - start, 2.0);
  EXPECT_NE(ScreenText(rig.m).find("WOWII: C:\\MODS\\BROKEN.XM is not a module that can be played"), std::string::npos)
      << ScreenText(rig.m);
}

TEST(Wowii, EmptyFileIsRefused) {
  Rig rig;
  rig.put("MODS/EMPTY.MOD", "");
  EXPECT_NE(rig.run("C:\\MODS\\EMPTY.MOD /H:22000 /I:7 /B:31000 /PRO"), 0);
  EXPECT_NE(ScreenText(rig.m).find("is empty"), std::string::npos);
}

// ---- Playing ----

double Rms(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, s.size());
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
  return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

TEST(Wowii, PlaysADemoModuleToItsEndInEmulatedTime) {
  Rig rig;
  // The blank the front end leaves behind waits in the buffer.
  rig.m.bios.storeKey({' ', 0x39});
  double expected = playertest::ModuleSeconds(playertest::DemoDir() / "ELISE.MOD");
  double t0 = rig.seconds();
  EXPECT_EQ(rig.run(kElise + " /H:22000 /I:7 /B:31000 /PRO"), 0);
  double played = rig.seconds() - t0;
  // libopenmpt's mixing ends within a few ticks of its reckoning.
  EXPECT_NEAR(played, expected, 0.2);
  EXPECT_EQ(rig.m.bios.keysWaiting(), 0);  // the blank was taken, and ignored
  // The sound went into the mixer, and it is music, not silence.
  rig.m.mixer.catchUp();
  ASSERT_GE(rig.sound.size(), size_t(expected * 44100 * 2 * 0.98));
  EXPECT_GT(Rms(rig.sound), 500.0);
  // Each second of it sounds (the song has no gaps of silence that long).
  for (int sec = 1; sec + 2 < int(expected); ++sec)
    EXPECT_GT(Rms(rig.sound, size_t(sec) * 88200, size_t(sec + 1) * 88200), 50.0) << "second " << sec;
  // And the screen is left clear for the next program.
  EXPECT_EQ(rig.m.vga.rowText(2), "");
}

TEST(Wowii, EscStopsTheSongAtOnce) {
  Rig rig;
  rig.host.key(3000000, 27, 1);
  EXPECT_EQ(rig.run(kCanon + " /H:22000 /I:7 /B:31000 /PRO"), 0);
  EXPECT_LT(rig.seconds(), 3.1);
  EXPECT_GE(rig.seconds(), 3.0);
  rig.m.mixer.catchUp();
  EXPECT_GT(Rms(rig.sound, 44100 * 2, 44100 * 2 * 3), 200.0);
  // What the mixer got after the key is silence.
  size_t at = size_t(3.0 * 44100) * 2 + 2 * 1764;  // 40 ms later at most
  rig.m.sleepUntil(rig.m.clock.now() + 500000);
  for (size_t i = at; i < rig.sound.size(); ++i) ASSERT_EQ(rig.sound[i], 0) << "frame " << i / 2;
}

TEST(Wowii, OtherKeysDoNotStopIt) {
  Rig rig;
  // J is the front end's, in the pause between songs; the others mean nothing.
  for (uint64_t t : {500000, 1000000, 1500000}) rig.host.key(t, 'j', 0x24);
  rig.host.key(2000000, 'q', 0x10);
  rig.host.key(2500000, 0, 0x3B);  // F1
  rig.host.key(2700000, 0, 0x48);  // Up
  double expected = playertest::ModuleSeconds(playertest::DemoDir() / "ELISE.MOD");
  EXPECT_EQ(rig.run(kElise + " /H:11025 /I:5 /B:4000 /SB"), 0);
  EXPECT_NEAR(rig.seconds(), expected, 0.2);
}

TEST(Wowii, MonoCardGivesTheSameSignalOnBothSides) {
  for (bool mono : {true, false}) {
    Rig rig;
    rig.host.key(6000000, 27, 1);
    rig.run(kCanon + " /H:22000 /I:7 /B:31000 " + (mono ? "/SB" : "/PRO"));
    size_t differing = 0;
    for (size_t i = 0; i + 1 < rig.sound.size(); i += 2) differing += rig.sound[i] != rig.sound[i + 1];
    EXPECT_GT(Rms(rig.sound), 300.0);
    if (mono)
      EXPECT_EQ(differing, 0u);
    else
      EXPECT_GT(differing, rig.sound.size() / 4);  // the Amiga's hard left and right
  }
}

// How much treble there is.
double Treble(const std::vector<int16_t>& s) {
  // The third difference of the left channel: a high-pass that rises by
  // 18 dB an octave, so the treble decides it.
  double sum = 0;
  for (size_t i = 6; i < s.size(); i += 2)
    sum += std::pow(double(s[i]) - 3.0 * s[i - 2] + 3.0 * s[i - 4] - s[i - 6], 2);
  return sum;
}

TEST(Wowii, FilterTakesAwayTheTreble) {
  std::vector<int16_t> plain, filtered;
  for (bool flt : {false, true}) {
    Rig rig;
    rig.host.key(8000000, 27, 1);
    rig.run("C:\\MODS\\QUIBGROV.MOD /H:44100 /I:7 /B:31000 /PRO" + std::string(flt ? " /FLT" : ""));
    (flt ? filtered : plain) = rig.sound;
  }
  ASSERT_EQ(plain.size(), filtered.size());
  // The bass and the body stay; the highs (hi-hats, the edge of the saws) go.
  EXPECT_GT(Rms(filtered), Rms(plain) * 0.5);
  EXPECT_LT(Treble(filtered), Treble(plain) * 0.25);
}

TEST(Wowii, LowMixingRateSoundsDuller) {
  std::vector<int16_t> high, low;
  for (int rate : {44100, 8000}) {
    Rig rig;
    rig.host.key(8000000, 27, 1);
    rig.run("C:\\MODS\\QUIBGROV.MOD /H:" + std::to_string(rate) + " /I:7 /B:31000 /PRO");
    (rate == 8000 ? low : high) = rig.sound;
  }
  EXPECT_GT(Rms(low), 300.0);
  EXPECT_LT(Treble(low), Treble(high) * 0.5);
}

TEST(Wowii, BufferSizeNeverLeavesAGap) {
  // The smallest buffer still holds a frame's worth ahead, so it sounds
  // exactly as the largest.
  std::vector<int16_t> small, large;
  for (int bytes : {256, 65536}) {
    Rig rig;
    rig.host.key(5000000, 27, 1);
    rig.run(kElise + " /H:44100 /I:7 /B:" + std::to_string(bytes) + " /PRO");
    (bytes == 256 ? small : large) = rig.sound;
  }
  EXPECT_GT(Rms(small), 300.0);
  EXPECT_TRUE(small == large);
}

// ---- The screen ----

// Where libopenmpt stands after `seconds` of the module, as "Order nnn" and
// "Row nn" texts.
std::pair<std::string, std::string> PositionAfter(const std::string& file, double seconds, int rate) {
  std::ifstream in(playertest::DemoDir() / file, std::ios::binary);
  std::vector<char> data((std::istreambuf_iterator<char>(in)), {});
  std::ostringstream log;
  openmpt::module mod(data, log);
  std::vector<int16_t> buf(2 * 441);
  size_t frames = size_t(seconds * rate);
  while (frames > 0) {
    size_t n = std::min<size_t>(441, frames);
    mod.read_interleaved_stereo(rate, n, buf.data());
    frames -= n;
  }
  char order[16], row[16];
  std::snprintf(order, sizeof order, "Order %03d", mod.get_current_order());
  std::snprintf(row, sizeof row, "Row %02d", mod.get_current_row());
  return {order, row};
}

TEST(Wowii, ScreenFollowsWhatIsHeardNotWhatIsMixedAhead) {
  Rig rig;
  std::string seen;
  rig.host.watch = [&](pc::Machine& m) {
    if (m.clock.now() >= 5000000 && seen.empty()) seen = m.vga.rowText(5);
  };
  rig.host.key(5050000, 27, 1);
  // A large buffer: the mixing runs a whole second ahead.
  rig.run(kCanon + " /H:22000 /I:7 /B:65536 /SB");
  auto [order, row] = PositionAfter("CANON.MOD", 5.0, 22000);
  EXPECT_NE(seen.find(order), std::string::npos) << seen << " / " << order;
  EXPECT_NE(seen.find(row), std::string::npos) << seen << " / " << row;
}

TEST(Wowii, ScreenShowsTheSongAndItsPositionAdvancing) {
  Rig rig;
  std::set<std::string> positions;
  std::string title, format, options, keys, timeLine, shot;
  rig.host.watch = [&](pc::Machine& m) {
    if (m.clock.now() > 1000000 && title.empty()) {
      title = m.vga.rowText(2);
      format = m.vga.rowText(3);
      options = m.vga.rowText(22);
      keys = m.vga.rowText(23);
    }
    if (m.clock.now() > 4000000 && timeLine.empty()) timeLine = m.vga.rowText(6);
    if (m.clock.now() > 10000000 && shot.empty()) shot = rig.screenshot("wowii-stereo.png");
    std::string pos = m.vga.rowText(5);
    if (pos.find("Order") != std::string::npos) positions.insert(pos.substr(0, 40));
  };
  rig.host.key(12000000, 27, 1);
  rig.run(kCanon + " /H:22000 /I:7 /B:31000 /PRO");
  EXPECT_NE(title.find("Canon in D"), std::string::npos) << title;
  EXPECT_NE(format.find("ProTracker MOD (M.K.)"), std::string::npos) << format;
  EXPECT_NE(format.find("Channels 4"), std::string::npos) << format;
  EXPECT_NE(options.find("22000 Hz"), std::string::npos) << options;
  EXPECT_NE(options.find("IRQ 7"), std::string::npos) << options;
  EXPECT_NE(options.find("Buffer 31000"), std::string::npos) << options;
  // The status line: each key the player answers.
  for (const char* says : {"Space/P pause", "\x1B/\x1A order", "+/- volume 0 dB", "N/Enter next", "Esc stop"})
    EXPECT_NE(keys.find(says), std::string::npos) << keys << " / " << says;
  EXPECT_NE(timeLine.find("0:04 / 1:18"), std::string::npos) << timeLine;
  // 12 s of a song at 0.136 s a row: order 0 and 1, and many rows.
  EXPECT_GT(positions.size(), 60u);
  EXPECT_TRUE(std::any_of(positions.begin(), positions.end(),
                          [](const std::string& p) { return p.find("Order 000") != std::string::npos; }));
  EXPECT_TRUE(std::any_of(positions.begin(), positions.end(),
                          [](const std::string& p) { return p.find("Order 001") != std::string::npos; }));
}

TEST(Wowii, ScreenIsRedrawnAtLeastTwentyTimesASecond) {
  Rig rig;
  std::set<uint64_t> changes;
  uint64_t lastCount = 0;
  rig.host.watch = [&](pc::Machine& m) {
    if (m.vga.changeCount() != lastCount && m.clock.now() < 3000000) {
      changes.insert(m.clock.now() / 50000);  // which 50 ms slot saw a redraw
      lastCount = m.vga.changeCount();
    }
  };
  rig.host.key(3000000, 27, 1);
  rig.run(kCanon + " /H:22000 /I:7 /B:31000 /PRO");
  EXPECT_GE(changes.size(), 58u);  // every 50 ms slot of the three seconds
}

TEST(Wowii, SpectrumAnalyserAndMetersMove) {
  Rig rig;
  std::string shotPath;
  int litBars = 0, litMeters = 0;
  rig.host.watch = [&](pc::Machine& m) {
    if (m.clock.now() >= 30000000 && shotPath.empty()) {
      for (int r = 14; r <= 21; ++r)
        for (int c = 1; c < 79; ++c) litBars += m.vga.cell(c, r).ch == 219;
      for (int r = 8; r <= 12; ++r)
        for (int c = 1; c < 79; ++c) litMeters += m.vga.cell(c, r).ch == 219;
      shotPath = rig.screenshot("wowii-spectrum.png");
    }
  };
  rig.host.key(30500000, 27, 1);
  rig.run("C:\\MODS\\HALLKING.MOD /H:22000 /I:7 /B:31000 /PRO /S");
  EXPECT_FALSE(shotPath.empty());
  EXPECT_GT(litBars, 20);
  EXPECT_GT(litMeters, 10);
}

TEST(Wowii, LongFileNameIsShownAndPlayed) {
  Rig rig;
  std::string fileRow, shot, title;
  rig.host.watch = [&](pc::Machine& m) {
    if (m.clock.now() >= 20000000 && shot.empty()) {
      fileRow = m.vga.rowText(1);
      title = m.windowTitle();
      shot = rig.screenshot("wowii-mono.png");
    }
  };
  rig.host.key(20100000, 27, 1);
  // Given by the 8.3 alias DOS gives the long host name, shown by the long name.
  EXPECT_EQ(rig.run("C:\\MODS\\MORNIN~1.MOD /h:22000 /i:7 /b:31000 /sb"), 0);
  EXPECT_NE(fileRow.find("File    C:\\MODS\\Morning Mood (Grieg) - demo.mod"), std::string::npos) << fileRow;
  EXPECT_EQ(title, "Morning Mood (Grieg) - demo.mod");
}

// A long name beyond ASCII in the code page, so that it draws as its letters;
// cut to the line from its front when it is longer than the line.
TEST(Wowii, FileLineAndWindowTitleShowTheLongNameInTheCodePage) {
  Rig rig;
  const std::string folder = std::string(40, 'f');
  std::filesystem::create_directories(rig.dir / folder);
  std::filesystem::copy_file(playertest::DemoDir() / "CANON.MOD",
                             rig.dir / folder / common::HostPath("Caf\xc3\xa9 del Mar - a rather long name.mod"));
  std::string fileRow, title;
  rig.host.watch = [&](pc::Machine& m) {
    if (m.clock.now() >= 2000000 && fileRow.empty()) {
      fileRow = m.vga.rowText(1);
      title = m.windowTitle();
    }
  };
  rig.host.key(2100000, 27, 1);
  EXPECT_EQ(rig.run("C:\\FFFFFF~1\\CAFEDE~1.MOD /h:22000 /i:7 /b:31000 /sb"), 0);
  EXPECT_NE(fileRow.find("File    ..." + std::string(27, 'f') + "\\Caf\x82 del Mar - a rather long name.mod"),
            std::string::npos)
      << fileRow;
  EXPECT_EQ(title, "Caf\x82 del Mar - a rather long name.mod");
}

}  // namespace
