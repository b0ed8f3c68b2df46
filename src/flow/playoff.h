// The play hand-off: play list, batch file, the pause between songs, and
// the player's command line.
#pragma once
#include <optional>
#include <string>

namespace quib {

struct State;
struct SettingsState;

// A new play run of the tagged files, in list order: the play list written,
// the first song handed over (the program ends). Returns when nothing is
// tagged, or when the run cannot go on.
void StartPlayRun(State& s);
// The run from song `next` of `count` on: a pause before each song but the
// first, then the song handed over (the program ends). Returns when Esc
// ends the run in a pause, when J skips past the last song, or when the run
// cannot go on.
void ContinuePlayRun(State& s, int next, int count);
// The settings a play run began with, kept beside the play list in the
// seven lines of QUIB.CFG: a restarted program plays the rest of the run
// with them, so that the run stays as it began even when the settings could
// not be saved and QUIB.CFG holds the old ones. Loading leaves the settings
// as they are when there is no whole record.
void WriteRunSettings(State& s);
void LoadRunSettings(State& s);
// The record's name in `ProgramDir`; QuitProgram removes it with the play
// list.
constexpr char kRunSettingsFile[] = "QuibRun.Cfg";
// Parses a ResumeTail into its four numbers; false when the tail does not
// hold four numbers separated by ".".
bool ParseResumeTail(const std::string& tail, int& tune, int& cursor, int& next, int& count);
// "Wowii " + path + song + ".MOD " + options + " >nul"; none when the MOD
// directory, the song or the options hold a redirection, a pipe or a
// control character, so that no data can add one to the batch file.
std::optional<std::string> PlayerCommandLine(const SettingsState& s, const std::string& song);

}  // namespace quib
