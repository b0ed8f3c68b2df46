// The play hand-off: play list, batch file, the pause between songs, and
// the player's command line.
#pragma once
#include <string>

namespace quib {

// The play run under way: the song to play next and how many there are.
struct PlayRunState {
  int songIndex = 0;
  int songCount = 0;
};

struct State;

void PlayTagged(State& s, int& cursor, int& tune, int& songIndex, int& songCount);
// A restarted program plays the rest of a run as the run began: with the MOD
// directory and player options of the batch file that ran the song before
// `songIndex` (which the program wrote itself), so that the run stays as it
// was even when the settings could not be saved and QUIB.CFG holds the old
// ones. Nothing changes when that batch file does not hold them.
void KeepRunSettings(State& s, int songIndex);
// Parses a ResumeTail into its four numbers; false when the tail does not
// hold four numbers separated by ".".
bool ParseResumeTail(const std::string& tail, int& tune, int& cursor, int& next, int& count);
// "Wowii " + path + song + ".MOD " + options + " >nul"
std::string PlayerCommandLine(const State& s, const std::string& song);

}  // namespace quib
