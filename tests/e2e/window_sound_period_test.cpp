// The window's sound device under Xvfb and SDL's dummy driver: the quick
// period on the main screen, the long one while the player plays a song
// the main screen handed over, the quick one again when the front end is
// back; the boundaries silent, the song without a gap.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_util.h"
#include "host/sound_margins.h"
#include "support/mod_file.h"
#include "support/process.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// A module of `rows` rows of a looped square wave struck every four rows,
// then a pattern break: 0.12 s a row.
std::string Song(int rows) {
  std::vector<int8_t> square;
  for (int i = 0; i < 32; ++i) square.push_back(static_cast<int8_t>(i < 16 ? 64 : -64));
  ModFile f("Periods");
  f.sample(1, "square", square, 64, 0, 16).emptySamplesLoopOneWord().restartByte(127);
  for (int r = 0; r < rows; r += 4) f.cell(r, 0, 1, 428);
  return f.breakAt(rows - 1, 1).str();
}

// The device's opens and closes the window reported, in order, and the
// sound rings' gap counts.
struct Report {
  std::vector<std::string> events;  // "open 1024", "close", ...
  std::vector<double> closedAt;     // of each close, s on CLOCK_MONOTONIC
  std::vector<double> gapsAt;       // of each hole the device found
  std::vector<int> peaks;           // of each close: what the device had not played
  std::vector<long> trims, gaps;    // of each ring, in frames
  std::vector<long> targets;        // of each ring: the fill it aimed at in the end
  std::vector<int> trimmedPeaks;    // of each ring: the loudest sample it trimmed
  std::vector<double> longestMs;    // of each ring: the machine's longest time between two writes
};

Report Read(const std::string& log) {
  Report r;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    int period = 0, peak = 0;
    long trimmed = 0, silent = 0;
    unsigned long long trims = 0, gaps = 0;
    double at = 0;
    if (std::sscanf(line.c_str(), "quib: sound device opened at %*f, period %d frames", &period) == 1) {
      r.events.push_back("open " + std::to_string(period));
    } else if (std::sscanf(line.c_str(),
                           "quib: sound device closed at %lf, the %*d frames it had not played peaked at %d", &at,
                           &peak) == 2) {
      r.events.push_back("close");
      r.peaks.push_back(peak);
      r.closedAt.push_back(at);
    } else if (std::sscanf(line.c_str(), "quib: sound gap at %lf,", &at) == 1) {
      r.gapsAt.push_back(at);
    } else if (line.rfind("quib: sound ring: ", 0) == 0) {
      long target = 0;
      if (std::sscanf(line.c_str(), "quib: sound ring: period %*d target %ld", &target) == 1)
        r.targets.push_back(target);
      const size_t at = line.find(" trims ");
      if (at != std::string::npos && std::sscanf(line.c_str() + at, " trims %llu (%ld frames) gaps %llu (%ld frames)",
                                                 &trims, &trimmed, &gaps, &silent) == 4) {
        r.trims.push_back(trimmed);
        r.gaps.push_back(silent);
      }
      const size_t peakAt = line.find(" trimmed peak "), longestAt = line.find(" longest between writes ");
      int trimmedPeak = 0;
      double longest = 0;
      if (longestAt != std::string::npos &&
          std::sscanf(line.c_str() + longestAt, " longest between writes %lf ms", &longest) == 1)
        r.longestMs.push_back(longest);
      if (peakAt != std::string::npos && std::sscanf(line.c_str() + peakAt, " trimmed peak %d", &trimmedPeak) == 1)
        r.trimmedPeaks.push_back(trimmedPeak);
    }
  }
  return r;
}

TEST(WindowSoundPeriod, QuickOnTheMainScreenLongForTheSongQuickAfter) {
  e2e::Xvfb x;
  if (!x.start()) GTEST_SKIP() << "Xvfb or xdotool not installed";
  const std::string dir = MakeTempDir("quibe2eperiod");
  fs::create_directories(dir + "/C");
  WriteFile(dir + "/C/PERIODS.MOD", Song(24));  // 2.9 s
  const std::string shots = dir + "/shots";
  fs::create_directories(shots);
  e2e::Window w(x, shots);
  std::string why;
  // The main screen at once (a play run's last resume), the module listed first.
  ASSERT_TRUE(w.start({"--scale", "1", "--screenshot-dir", shots, "--drive-c", dir + "/C", "--report-latency",
                       "--report-first-frame", "S.0.1.2.1"},
                      dir + "/window.log", why))
      << why;
  auto waitForEvents = [&](size_t n, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (Read(ReadFile(dir + "/window.log")).events.size() < n && std::chrono::steady_clock::now() < end)
      e2e::SleepMs(100);
    return Read(ReadFile(dir + "/window.log"));
  };
  ASSERT_EQ(waitForEvents(1, 60).events, std::vector<std::string>{"open 1024"}) << ReadFile(dir + "/window.log");
  // The main screen is up once it first waits for input.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (ReadFile(dir + "/window.log").find("quib: first input poll at ") == std::string::npos &&
         std::chrono::steady_clock::now() < end)
    e2e::SleepMs(100);
  ASSERT_NE(ReadFile(dir + "/window.log").find("quib: first input poll at "), std::string::npos)
      << ReadFile(dir + "/window.log");
  e2e::SleepMs(300);
  // Tag the song, then Play Song.
  ASSERT_TRUE(w.xdotool("mousemove --window WID 30 45"));
  ASSERT_TRUE(w.xdotool("click 1"));
  e2e::SleepMs(500);
  ASSERT_TRUE(w.xdotool("mousemove --window WID 40 410"));
  ASSERT_TRUE(w.xdotool("click 1"));
  // The song, then the main screen again.
  const Report during = waitForEvents(5, 60);
  EXPECT_EQ(during.events, (std::vector<std::string>{"open 1024", "close", "open 8192", "close", "open 1024"}))
      << ReadFile(dir + "/window.log");
  e2e::SleepMs(1000);
  w.signal(SIGTERM);
  EXPECT_EQ(w.wait(30000), 0);
  const Report r = Read(ReadFile(dir + "/window.log"));
  // Where the song's device was closed, what it had not played yet was
  // silence: the song had been heard to its end. (What the main screen's
  // device had not played goes on in the song's ring.)
  ASSERT_EQ(r.peaks.size(), 2u) << ReadFile(dir + "/window.log");
  EXPECT_LE(r.peaks[1], 64) << ReadFile(dir + "/window.log");
  // The song's ring went without a gap and without dropping anything.
  ASSERT_GE(r.gaps.size(), 2u) << ReadFile(dir + "/window.log");
  EXPECT_EQ(r.gaps[1], 0) << ReadFile(dir + "/window.log");
  EXPECT_EQ(r.trims[1], 0) << ReadFile(dir + "/window.log");
  // The main screen's ring after the song did not start by trimming away
  // the half second the old device took to close (what the machine owed
  // for it is dropped as it comes). A loaded machine's stalls may still
  // cost it a trim of a period or two, as on any quick ring.
  ASSERT_EQ(r.trims.size(), 3u) << ReadFile(dir + "/window.log");
  EXPECT_LT(r.trims[2], 44100 / 4) << ReadFile(dir + "/window.log");
  RemoveTree(dir);
}

// What a song's ring holds beyond its period, in ms: the longest the
// machine may stand still without a gap.
constexpr double kLongMarginMs = 60;
// The most a quick ring aims at: its period and its margin at the ceiling
// (200 ms).
constexpr long kMostQuickTarget = static_cast<long>(host::kWholeMsQuickSound.periodFrames) + 44100 / 5;

// Three songs given on the command line: each plays on the long period, a
// short main screen on the quick one before each of them. Every switch of
// the device keeps the sound: no ring has a gap or drops music, the songs
// are heard to their ends, and no ring plays off pitch.
TEST(WindowSoundPeriod, ThreeSongsKeepTheirSoundAcrossEverySwitch) {
  e2e::Xvfb x;
  if (!x.start()) GTEST_SKIP() << "Xvfb or xdotool not installed";
  const std::string dir = MakeTempDir("quibe2ethree");
  fs::create_directories(dir + "/C");
  fs::create_directories(dir + "/M");
  const std::vector<std::string> songs = {dir + "/M/ONE.MOD", dir + "/M/TWO.MOD", dir + "/M/THREE.MOD"};
  for (const std::string& song : songs) WriteFile(song, Song(24));  // 2.9 s each
  const std::string shots = dir + "/shots";
  fs::create_directories(shots);
  e2e::Window w(x, shots);
  std::string why;
  std::vector<std::string> args = {"--scale",   "1",        "--screenshot-dir", shots,
                                   "--drive-c", dir + "/C", "--report-latency"};
  args.insert(args.end(), songs.begin(), songs.end());
  ASSERT_TRUE(w.start(args, dir + "/window.log", why)) << why;
  // Quick, long, three times over, and the quick one of the main screen after.
  const std::vector<std::string> want = {"open 1024", "close",     "open 8192", "close",     "open 1024",
                                         "close",     "open 8192", "close",     "open 1024", "close",
                                         "open 8192", "close",     "open 1024"};
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (Read(ReadFile(dir + "/window.log")).events.size() < want.size() && std::chrono::steady_clock::now() < end)
    e2e::SleepMs(100);
  e2e::SleepMs(1000);
  w.signal(SIGTERM);
  EXPECT_EQ(w.wait(30000), 0);
  const std::string log = ReadFile(dir + "/window.log");
  const Report r = Read(log);
  ASSERT_EQ(r.events, want) << log;
  ASSERT_EQ(r.gaps.size(), 7u) << log;
  ASSERT_EQ(r.targets.size(), 7u) << log;
  ASSERT_EQ(r.trimmedPeaks.size(), 7u) << log;
  ASSERT_EQ(r.longestMs.size(), 7u) << log;
  for (size_t i = 0; i < r.gaps.size(); ++i) {
    SCOPED_TRACE(i % 2 ? "a song's ring" : "a main screen's ring");
    SCOPED_TRACE(i);
    // Only silence is ever trimmed.
    EXPECT_EQ(r.trimmedPeaks[i], 0) << log;
    if (i % 2 == 0) {
      // A main screen's quick ring: its latency its own, not what the
      // machine stood still for while the device was replaced. (Its holes
      // are not checked: on a loaded machine a late wake still leaves one
      // its 15 ms of margin cannot cover.)
      EXPECT_LE(r.targets[i], kMostQuickTarget) << log;
      continue;
    }
    // A song's ring, opened while the main screen's sound goes on into it,
    // never trims, and runs dry only when the machine stood still longer
    // than its margin covers (a loaded machine's, here 0.3 to 0.75 s once
    // in a while). (The main screens' quick rings may still run dry while
    // the machine is behind, taking the batch's steps.)
    EXPECT_EQ(r.trims[i], 0) << log;
    if (r.longestMs[i] < kLongMarginMs) {
      EXPECT_EQ(r.gaps[i], 0) << log;
    }
  }
  // The hand-off to the player: the song's loading does not leave the main
  // screen's quick ring to run dry (its device goes as the player asks for
  // the long one, before it loads).
  ASSERT_EQ(r.closedAt.size(), 6u) << log;
  for (size_t i = 0; i < r.closedAt.size(); i += 2)
    for (double gap : r.gapsAt) EXPECT_FALSE(gap <= r.closedAt[i] && gap > r.closedAt[i] - 0.2) << i << "\n" << log;
  // Each song heard to its end: what its device had not played when it was
  // closed was silence.
  ASSERT_EQ(r.peaks.size(), 6u) << log;
  for (size_t i = 1; i < r.peaks.size(); i += 2) EXPECT_LE(r.peaks[i], 64) << i << "\n" << log;
  RemoveTree(dir);
}

}  // namespace
