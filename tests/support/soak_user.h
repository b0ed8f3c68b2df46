// The soak: a seeded random user at the main screen for hours of emulated
// time, session after session on the same drives, and the checks made on the
// way and afterwards (files kept, QUIB.CFG valid and as set, memory flat, the
// music still playing at the end).
//
// The user is a model of the main screen: it knows the drives it was given
// (how many modules each folder holds), which cells it has tagged, which
// page is shown and what it typed into Setup, so that every action is one a
// user could make there - cells, page arrows, Title, the name box, Help,
// "New background tune", Setup with values, Change Directory with good and
// bad paths or Esc, play runs, clicks anywhere, stray keys, idle spells -
// and it waits out what it started (a window, a play run). Now and then it
// quits; the next session starts on the same drives.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A short ProTracker module: one pattern of `rows` rows at speed 6 (0.12 s
// a row) that ends with a pattern break, so it plays for rows * 0.12 s and
// ends.
std::vector<uint8_t> SoakModule(const std::string& title, int rows, int firstNote);
// How long SoakModule(..., rows, ...) plays, in seconds.
double SoakModuleSeconds(int rows);

struct SoakOptions {
  uint64_t seed = 1;
  double seconds = 1800;   // emulated time to run, over all sessions
  std::string root;        // an empty host folder for the drives (C and D below it)
  double probeEvery = 30;  // emulated seconds between memory samples
  std::string dataDir;     // generated data files (empty: the build's)
  // Progress lines (bench); may be empty.
  std::function<void(const std::string&)> log;
};

struct SoakReport {
  int sessions = 0;
  int quits = 0;     // sessions the user ended by quitting
  int offPlan = 0;   // probes that found the prompt where the main screen should be
  int late = 0;      // probes that found the player still running
  long actions = 0;  // script lines of input (moves, clicks, keys, typed texts)
  double emulatedSeconds = 0;
  double wallSeconds = 0;
  std::map<std::string, int> counts;         // user actions by kind
  std::vector<std::pair<double, long>> rss;  // (emulated s, resident bytes)
  std::vector<std::string> problems;         // everything that went wrong
  // The last seconds, the user idle at the main screen.
  double endLevel = 0;     // RMS of the machine's sound output (full scale 32768)
  int endProbes = 0;       // probes taken then
  int endKeysOn = 0;       // of which the FM chip had a key down
  int endKeyChanges = 0;   // probes at which the FM keys differed from the one before
  std::string lastScript;  // the last session's script (for a failure message)
};

// Runs the soak. The drives are made under options.root: C (the program's
// folder seeded from the data files, a few modules in C:\, 130 in C:\MANY,
// none in C:\EMPTY) and D (100 modules, mounted read-only).
SoakReport RunSoak(const SoakOptions& options);

// Resident memory of this process in bytes (/proc/self/statm).
long ResidentBytes();

}  // namespace testsupport
