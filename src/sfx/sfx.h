// Sound effects: the clip bank (Sounds.000) and the voice-file player
// (PLAYVOC).
#pragma once
#include <cstddef>
#include <cstdint>

namespace quib {

struct State;

void LoadClips(State& s);
void PlayEffect(State& s, int n);
int VoiceInit(State& s, int& port, int& irq);
// Starts the voice data at `data` (`size` bytes there); 0 when it started,
// else the status of the clip still playing.
int VoicePlay(State& s, const uint8_t* data, size_t size);
void VoiceStop(State& s);

}  // namespace quib
