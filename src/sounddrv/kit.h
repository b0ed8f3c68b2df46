// The sound-driver kit: FM (FMMUSIC), digitized sound (SBVOC) and timer
// (TIMETRAP) operations over the machine's ports. Arguments are 16-bit
// values by value, as the kit's own interface has them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace quib {

struct State;

// The kit's own state, part of the program-wide state.
struct KitState {
  // FMMUSIC
  bool fmPresent = false;
  bool percussive = false;
  uint8_t fmShadow[256] = {};  // last value written to each OPL register
  bool fmKeyed = false;        // a key went on since the last FmReset
  // SBVOC
  bool sbReady = false;
  uint16_t sbPort = 0x220;
  int sbIrq = 7;
  // PLAYVOC: VoiceInit found a card; without one the voice player stays
  // silent and never touches the DSP.
  bool voiceFound = false;
  // TIMETRAP
  bool timerHooked = false;
  bool raiseEvent = false;
  uint32_t divisor = 0;     // 0 = 65 536
  int16_t countdown = 0;
  bool due = false;
  bool eventPending = false;
};

// ---- FMMUSIC ----
int FmReset(State& s);
void FmSetPercussive(State& s, int on);
void FmSetWaveEnable(State& s, int on);
void FmSetCsm(State& s, int on);
void FmSetNoteSelect(State& s, int on);
void FmSetAmDepth(State& s, int on);
void FmSetVibDepth(State& s, int on);
// Operator fields: value = modulator + 256 x carrier; a byte with bit 7 set
// leaves its operator alone; percussive voices 7-10 use the low byte only.
void FmSetAm(State& s, int v, int value);
void FmSetVib(State& s, int v, int value);
void FmSetEgType(State& s, int v, int value);
void FmSetKsr(State& s, int v, int value);
void FmSetMult(State& s, int v, int value);
void FmSetKsl(State& s, int v, int value);
void FmSetLevel(State& s, int v, int value);
void FmSetAttack(State& s, int v, int value);
void FmSetDecay(State& s, int v, int value);
void FmSetSustain(State& s, int v, int value);
void FmSetRelease(State& s, int v, int value);
void FmSetWave(State& s, int v, int value);
void FmSetFeedback(State& s, int v, int n);
void FmSetConnection(State& s, int v, int n);
void FmKey(State& s, int v, int on);
void FmSetPitch(State& s, int v, int note, int key, int bend, int range);

// ---- SBVOC ----
int SbSetPort(State& s, int port);
int SbSetIrq(State& s, int irq);
int SbInit(State& s);
void SbSpeaker(State& s, int on);
void SbStop(State& s);
// Plays the voice-file block chain at `data` (`size` bytes available there)
// in the background; 1 busy, 0 started.
int SbPlay(State& s, const uint8_t* data, size_t size);
int SbStatus(State& s, int& blockType, int& rate);

// ---- TIMETRAP ----
void TimerInstall(State& s, int on, int raiseEvent);
void TimerSetRate(State& s, int divisor);
void TimerSetCount(State& s, int n);
void TimerAddCount(State& s, int n);
int TimerPoll(State& s, int& remaining);
// A check point of the music modules: brings the countdown up to the
// present (timer interrupts that fell due since the last check) and returns
// true once when the music event was raised since then. The event's handler
// then runs in the foreground, at the check point.
bool TimerEventPending(State& s);

}  // namespace quib
