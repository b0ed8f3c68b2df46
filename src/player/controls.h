// The keys WOWII answers while a song plays: pause, a step through the
// song's orders, the volume, the end of the song.
#pragma once
#include "pc/bios.h"

namespace pc {
class Machine;
}

namespace player {

struct Wowii;

// The volume's steps, in decibels, and how far it goes either way.
constexpr int kVolumeStepDb = 1;
constexpr int kMinVolumeDb = -40;
constexpr int kMaxVolumeDb = 10;

enum class KeyOutcome { Play, EndSong };

// What the key asks, done.
KeyOutcome AnswerKey(Wowii& w, const pc::Key& k);

// The volume the last run left, kept in the machine for the runs after it
// (0 dB when none has been set since the machine started).
int KeptVolumeDb(pc::Machine& m);
void KeepVolumeDb(pc::Machine& m, int db);

// The gain on the output for a volume.
double VolumeGain(int db);

}  // namespace player
