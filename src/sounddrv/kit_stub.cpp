// Placeholder until this part is written; delete this file when it is.
#include <cstdlib>

#include "flow/state.h"
#include "pc/machine.h"
#include "sounddrv/kit.h"

namespace quib {

// Gives the kit's operations bodies that touch no port and change no state; those with a result
// return {}, which is 0 for int and false for bool. Here 0 is what the FMMUSIC reset returns when
// the chip answered its timer test, so a caller sees a chip present.
int FmReset(State& s) { return {}; }
void FmSetPercussive(State& s, int on) {}
void FmSetWaveEnable(State& s, int on) {}
void FmSetCsm(State& s, int on) {}
void FmSetNoteSelect(State& s, int on) {}
void FmSetAmDepth(State& s, int on) {}
void FmSetVibDepth(State& s, int on) {}
void FmSetAm(State& s, int v, int value) {}
void FmSetVib(State& s, int v, int value) {}
void FmSetEgType(State& s, int v, int value) {}
void FmSetKsr(State& s, int v, int value) {}
void FmSetMult(State& s, int v, int value) {}
void FmSetKsl(State& s, int v, int value) {}
void FmSetLevel(State& s, int v, int value) {}
void FmSetAttack(State& s, int v, int value) {}
void FmSetDecay(State& s, int v, int value) {}
void FmSetSustain(State& s, int v, int value) {}
void FmSetRelease(State& s, int v, int value) {}
void FmSetWave(State& s, int v, int value) {}
void FmSetFeedback(State& s, int v, int n) {}
void FmSetConnection(State& s, int v, int n) {}
void FmKey(State& s, int v, int on) {}
void FmSetPitch(State& s, int v, int note, int key, int bend, int range) {}
int SbSetPort(State& s, int port) { return {}; }
int SbSetIrq(State& s, int irq) { return {}; }
int SbInit(State& s) { return {}; }
void SbSpeaker(State& s, int on) {}
void SbStop(State& s) {}
// The 0 means started, as in kit.h, though data is never read.
int SbPlay(State& s, const uint8_t* data, size_t size) { return {}; }
// blockType and rate are not assigned, so the caller keeps whatever it had in them.
int SbStatus(State& s, int& blockType, int& rate) { return {}; }
void TimerInstall(State& s, int on, int raiseEvent) {}
void TimerSetRate(State& s, int divisor) {}
void TimerSetCount(State& s, int n) {}
void TimerAddCount(State& s, int n) {}
// remaining is left as passed in; set it before the call.
int TimerPoll(State& s, int& remaining) { return {}; }
// {} is false: no music event is ever reported as pending.
bool TimerEventPending(State& s) { return {}; }

}  // namespace quib
