/*
 * Keeps the keyboard ring and the tick count in one 256-byte array, so raw pokes and the key
 * routines work on the same bytes. The key routines re-read head and tail through pointer() at
 * each use, while the tick count is refreshed only when ticks() is called.
 */
#include "pc/bios.h"

#include "pc/clock.h"

namespace pc {

Bios::Bios(const Clock& clock) : clock_(clock) {
  poke16(kHeadPtr, kBufferStart);
  poke16(kTailPtr, kBufferStart);
  poke16(0x80, kBufferStart);  // buffer start and end, as the BIOS keeps them
  poke16(0x82, kBufferEnd);
}

uint16_t Bios::peek16(uint16_t off) const {
  return static_cast<uint16_t>(data_[off & 0xFF] | data_[(off + 1) & 0xFF] << 8);
}

void Bios::poke16(uint16_t off, uint16_t v) {
  data_[off & 0xFF] = static_cast<uint8_t>(v);
  data_[(off + 1) & 0xFF] = static_cast<uint8_t>(v >> 8);
}

uint16_t Bios::pointer(uint16_t at) const {
  uint16_t p = peek16(at);
  if (p < kBufferStart || p >= kBufferEnd) return kBufferStart;
  // An odd offset drops back to the start of its word: 21h becomes 20h.
  return static_cast<uint16_t>(kBufferStart + ((p - kBufferStart) & ~1u));
}

bool Bios::storeKey(Key k) {
  uint16_t tail = pointer(kTailPtr);
  uint16_t n = next(tail);
  if (n == pointer(kHeadPtr)) return false;
  poke16(tail, k.word());
  poke16(kTailPtr, n);
  return true;
}

bool Bios::peekKey(Key& k) const {
  uint16_t head = pointer(kHeadPtr);
  if (head == pointer(kTailPtr)) return false;
  k = Key::fromWord(peek16(head));
  return true;
}

bool Bios::takeKey(Key& k) {
  if (!peekKey(k)) return false;
  poke16(kHeadPtr, next(pointer(kHeadPtr)));
  return true;
}

int Bios::keysWaiting() const {
  int head = pointer(kHeadPtr), tail = pointer(kTailPtr);
  // Negative once the tail has wrapped behind the head: head 3Ch and tail 20h give -14, and adding
  // the ring's 16 words gives 2.
  int n = (tail - head) / 2;
  return n < 0 ? n + 16 : n;
}

// Only the head moves; the old words stay in the area.
void Bios::flushKeys() { poke16(kHeadPtr, pointer(kTailPtr)); }

uint32_t Bios::ticks() {
  // The real count wraps at midnight (1 573 040 ticks); no session is that long
  // in practice, but keep the BIOS's behaviour.
  uint32_t t = static_cast<uint32_t>(Clock::tickAt(clock_.now()) % 1573040u);
  poke16(kTickCount, static_cast<uint16_t>(t));
  poke16(kTickCount + 2, static_cast<uint16_t>(t >> 16));
  return t;
}

}  // namespace pc
