// TIMETRAP: the timer interrupt (PIT channel 0) as a countdown of ticks.
//
// The interrupt itself only counts: each one decrements the countdown, and
// the one that brings it to 0 sets the due flag and, when asked for, raises
// the music event. Interrupts are taken from the machine's PIT whenever a
// timer operation or a check point of the music modules runs; since they
// are counted exactly from emulated time it makes no difference when.
#include "pc/machine.h"
#include "sounddrv/kit.h"

namespace quib {

namespace {
constexpr uint16_t kPitModePort = 0x43, kPitChannel0 = 0x40;
// Channel 0, low byte then high byte, mode 3 (square wave), binary.
constexpr uint8_t kPitMode = 0x36;

// The interrupts that fell due since the last look, applied to the countdown.
void TakeTicks(SoundKit& s) {
  const uint64_t n = s.m.pit.takeInterrupts();
  KitState& k = s.kit;
  if (!k.timerHooked || n == 0) return;
  // The countdown is a 16-bit word: from 0 or below it comes round to 0
  // again only after wrapping.
  const int c = k.countdown;
  const uint64_t toZero = c > 0 ? static_cast<uint64_t>(c) : static_cast<uint64_t>(c + 65536);
  if (n >= toZero) {
    k.due = true;
    if (k.raiseEvent) k.eventPending = true;
  }
  k.countdown =
      static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(c) - static_cast<uint16_t>(n & 0xFFFF)));
}

void ProgramPit(SoundKit& s, uint32_t divisor) {
  s.m.out8(kPitModePort, kPitMode);
  s.m.out8(kPitChannel0, static_cast<uint8_t>(divisor & 0xFF));
  s.m.out8(kPitChannel0, static_cast<uint8_t>((divisor >> 8) & 0xFF));
  s.kit.divisor = divisor & 0xFFFF;
}
}  // namespace

void TimerInstall(SoundKit& s, int on, int raiseEvent) {
  TakeTicks(s);
  KitState& k = s.kit;
  k.due = false;
  k.eventPending = false;
  if (on) {
    k.timerHooked = true;
    k.raiseEvent = raiseEvent != 0;
    return;
  }
  k.timerHooked = false;
  k.raiseEvent = false;
  // Unhooking gives the BIOS its 18.2 Hz back.
  if (k.divisor != 0) ProgramPit(s, 0);
}

void TimerSetRate(SoundKit& s, int divisor) {
  // Ticks at the old rate count before the PIT starts over at the new one.
  TakeTicks(s);
  ProgramPit(s, static_cast<uint32_t>(divisor) & 0xFFFF);
}

void TimerSetCount(SoundKit& s, int n) {
  TakeTicks(s);
  s.kit.countdown = static_cast<int16_t>(n);
  s.kit.due = false;
}

void TimerAddCount(SoundKit& s, int n) {
  TakeTicks(s);
  int sum = s.kit.countdown + n;
  // Time lost while the event waited comes off the next delay; when it ate
  // the delay up, the next event follows on the next tick. A sum of exactly
  // 0 goes the same way: left at 0 the countdown would pass 0 and only come
  // back to it after wrapping round its 16 bits.
  if (sum <= 0) sum = 1;
  if (sum > 32767) sum = 32767;
  s.kit.countdown = static_cast<int16_t>(sum);
}

int TimerPoll(SoundKit& s, int& remaining) {
  TakeTicks(s);
  remaining = s.kit.countdown;
  if (!s.kit.due) return 0;
  s.kit.due = false;
  return 1;
}

bool TimerEventPending(SoundKit& s) {
  TakeTicks(s);
  const bool pending = s.kit.eventPending;
  s.kit.eventPending = false;
  return pending;
}

}  // namespace quib
