// Placeholder until this part is written; delete this file when it is.
#include <cstdlib>

#include "flow/state.h"
#include "pc/machine.h"
#include "sfx/sfx.h"

namespace quib {

void LoadClips(State& s) {}
void PlayEffect(State& s, int n) {}
int VoiceInit(State& s, int& port, int& irq) { return {}; }
int VoicePlay(State& s, const uint8_t* data, size_t size) { return {}; }
void VoiceStop(State& s) {}

}  // namespace quib
