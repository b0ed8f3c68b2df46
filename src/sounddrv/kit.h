// The sound-driver kit: FM (FMMUSIC), digitized sound (SBVOC) and timer
// (TIMETRAP) operations over the machine's ports. Arguments are 16-bit
// values by value, as the kit's own interface has them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/machine_ref.h"
#include "pc/machine.h"

namespace quib {

// SBVOC's playback of a voice file's block chain: which block plays and
// where the next one begins. The interrupt at the end of each transfer
// walks on from here.
struct VoicePlayback {
  bool playing = false;
  const uint8_t* data = nullptr;
  size_t size = 0, pos = 0;  // pos: the next block's header
  int blockType = 0;         // the block sounding
  // What a sound block longer than one transfer has left to play.
  const uint8_t* rest = nullptr;
  size_t restLeft = 0;
  // Repeat: where the repeated part starts, how many more times it plays.
  bool repeating = false, endless = false, playedInLoop = false;
  size_t repeatPos = 0;
  uint32_t repeatLeft = 0;
  bool markerSeen = false;  // a marker block was passed in this playback
  uint16_t marker = 0;      // the last marker's value
};

// The kit's own state.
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
  uint8_t sbTimeConstant = 0;  // the time constant last given to the DSP
  uint8_t sbSoundRate = 0;     // the sound blocks' time constant, for continuations
  VoicePlayback voice;
  // PLAYVOC: VoiceInit found a card; without one the voice player stays
  // silent and never touches the DSP.
  bool voiceFound = false;
  // TIMETRAP
  bool timerHooked = false;
  bool raiseEvent = false;
  uint32_t divisor = 0;  // 0 = 65 536
  int16_t countdown = 0;
  bool due = false;
  bool eventPending = false;
};

// What the kit works on: the machine and its own state. The program-wide
// state is one.
struct SoundKit : virtual MachineRef {
  explicit SoundKit(pc::Machine& machine) : MachineRef(machine) {}
  KitState kit;
  // SBVOC's handler on the card's interrupt line, hooked by SbInit; it goes
  // before the state it works on.
  pc::IrqHook sbInterrupt;
};

// ---- FMMUSIC ----
int FmReset(SoundKit& s);
void FmSetPercussive(SoundKit& s, int on);
void FmSetWaveEnable(SoundKit& s, int on);
void FmSetCsm(SoundKit& s, int on);
void FmSetNoteSelect(SoundKit& s, int on);
void FmSetAmDepth(SoundKit& s, int on);
void FmSetVibDepth(SoundKit& s, int on);
// Operator fields: value = modulator + 256 x carrier; a byte with bit 7 set
// leaves its operator alone; percussive voices 7-10 use the low byte only.
void FmSetAm(SoundKit& s, int v, int value);
void FmSetVib(SoundKit& s, int v, int value);
void FmSetEgType(SoundKit& s, int v, int value);
void FmSetKsr(SoundKit& s, int v, int value);
void FmSetMult(SoundKit& s, int v, int value);
void FmSetKsl(SoundKit& s, int v, int value);
void FmSetLevel(SoundKit& s, int v, int value);
void FmSetAttack(SoundKit& s, int v, int value);
void FmSetDecay(SoundKit& s, int v, int value);
void FmSetSustain(SoundKit& s, int v, int value);
void FmSetRelease(SoundKit& s, int v, int value);
void FmSetWave(SoundKit& s, int v, int value);
void FmSetFeedback(SoundKit& s, int v, int n);
void FmSetConnection(SoundKit& s, int v, int n);
void FmKey(SoundKit& s, int v, int on);
void FmSetPitch(SoundKit& s, int v, int note, int key, int bend, int range);

// ---- SBVOC ----
int SbSetPort(SoundKit& s, int port);
int SbSetIrq(SoundKit& s, int irq);
int SbInit(SoundKit& s);
void SbSpeaker(SoundKit& s, int on);
void SbStop(SoundKit& s);
// Plays the voice-file block chain at `data` (`size` bytes available there)
// in the background: each block is a DMA transfer of the card, the next
// one programmed from the interrupt at the end of the last. 1 busy, 0
// started.
int SbPlay(SoundKit& s, const uint8_t* data, size_t size);
int SbStatus(SoundKit& s, int& blockType, int& rate);

// ---- TIMETRAP ----
void TimerInstall(SoundKit& s, int on, int raiseEvent);
void TimerSetRate(SoundKit& s, int divisor);
void TimerSetCount(SoundKit& s, int n);
void TimerAddCount(SoundKit& s, int n);
int TimerPoll(SoundKit& s, int& remaining);
// A check point of the music modules: brings the countdown up to the
// present (timer interrupts that fell due since the last check) and returns
// true once when the music event was raised since then. The event's handler
// then runs in the foreground, at the check point.
bool TimerEventPending(SoundKit& s);

}  // namespace quib
