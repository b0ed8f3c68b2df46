// Sound effects: the clip bank (Sounds.000) and the voice-file player
// (PLAYVOC).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/file_piece.h"

namespace quib {

struct State;

// The clip bank: the clips' places in Sounds.000 (1..8) and the six effects'
// clips in memory (1..6).
struct ClipBank {
  std::array<FilePiece, 9> clipTable{};
  std::array<std::vector<uint8_t>, 7> clipBuffers;
};

// The bank's layout: start (1-based) and length of clips 1..8 in
// Sounds.000. Called once at start-up, before LoadClips.
void FillClipTable(ClipBank& s);
void LoadClips(State& s);
// Reads clip `clip` (1..8) from the open bank file `handle` into `buffer` as
// whole 8192-byte blocks. A clip the file does not hold in full leaves the
// buffer empty, which plays as silence.
void ReadClip(State& s, int handle, int clip, std::vector<uint8_t>& buffer);
// The six sound effects by when they play.
enum Effect : int {
  kEffectOpen = 1,      // a file tagged, a window or dialog opening
  kEffectPlaySong = 2,  // the play hand-off
  kEffectRefused = 3,   // a directory without MOD files
  kEffectClose = 4,     // a file untagged, a page turned, a dialog done
  kEffectWelcome = 5,   // start-up, the About window
  kEffectQuit = 6,
};
// Stops the clip playing and starts effect `n`; other numbers play nothing.
void PlayEffect(State& s, int n);
int VoiceInit(State& s, int& port, int& irq);
// Starts the voice data at `data` (`size` bytes there); 0 when it started,
// else the status of the clip still playing.
int VoicePlay(State& s, const uint8_t* data, size_t size);
void VoiceStop(State& s);

}  // namespace quib
