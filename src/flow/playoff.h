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

void PlayTagged(State& s, int& cursor, int& tune, int& songIndex, int& songCount, int& fileCount, int& highestPage);
// Parses a ResumeTail into its four numbers; false when the tail does not
// hold four numbers separated by ".".
bool ParseResumeTail(const std::string& tail, int& tune, int& cursor, int& next, int& count);
// "Wowii " + path + song + ".MOD " + options + " >nul"
std::string PlayerCommandLine(const State& s, const std::string& song);

}  // namespace quib
