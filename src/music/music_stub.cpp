// Placeholder until this part is written; delete this file when it is.
#include <cstdlib>

#include "flow/state.h"
#include "pc/machine.h"
#include "music/music.h"

namespace quib {

// Gives the tune library, player and voice calls empty bodies, so callers link and run without
// touching State or sounding a note.
void NextTune(State& s) {}
void MusicService(State& s) {}
void DrawTuneBox(State& s) {}
int MusicInit(State& s, int eventMode) { return {}; }
void MusicShutdown(State& s) {}
// Returns 0, the same result playmus.cpp gives for a refused tune.
int PlayMusic(State& s, const uint8_t* data, size_t size) { return {}; }
// Leaves all four reference arguments unwritten, so callers must initialise them before reading
// them back.
int MusicStatus(State& s, int channel, int& note, int& velocity, int& percussive, int32_t& position) { return {}; }
int VoicesInit(State& s) { return {}; }
void VoicesReset(State& s) {}
void VoiceMode(State& s, int percussive) {}
void VoiceInstrument(State& s, int v, const uint8_t* record28) {}
void VoiceOn(State& s, int v, int midiNote) {}
void VoiceOff(State& s, int v) {}
void VoiceVolume(State& s, int v, int level) {}
void VoiceBendTo(State& s, int v, int bend) {}
void VoiceBendRange(State& s, int n) {}

}  // namespace quib
