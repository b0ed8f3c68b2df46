// The BIOS data area at segment 40h: the keyboard type-ahead buffer and the
// clock tick count.
//
// The keyboard buffer is the PC's: 16 words at 40:1E-40:3D, a head pointer
// at 40:1A (next word to read) and a tail pointer at 40:1C (next word to
// write), both offsets from segment 40h that wrap from 3Eh back to 1Eh. One
// word always stays free so that head == tail means empty: 15 keys at most.
// Each word is a keystroke: ASCII code in the low byte, scan code in the high
// byte (ASCII 0 for extended keys). Programs may write the area directly
// (that is how a keystroke is left for the next program); the BIOS routines
// below then see exactly what was written.
#pragma once
#include <cstdint>

namespace pc {

class Clock;

struct Key {
  uint8_t ascii = 0, scan = 0;
  uint16_t word() const { return static_cast<uint16_t>(scan << 8 | ascii); }
  static Key fromWord(uint16_t w) { return Key{static_cast<uint8_t>(w & 0xFF), static_cast<uint8_t>(w >> 8)}; }
};

class Bios {
 public:
  static constexpr uint16_t kBufferStart = 0x1E;
  static constexpr uint16_t kBufferEnd = 0x3E;  // one past the last word
  static constexpr uint16_t kHeadPtr = 0x1A;
  static constexpr uint16_t kTailPtr = 0x1C;
  static constexpr uint16_t kTickCount = 0x6C;

  explicit Bios(const Clock& clock);

  // Raw access to the data area (segment 40h, offsets 0-255).
  uint8_t peek8(uint16_t off) const { return data_[off & 0xFF]; }
  uint16_t peek16(uint16_t off) const;
  void poke8(uint16_t off, uint8_t v) { data_[off & 0xFF] = v; }
  void poke16(uint16_t off, uint16_t v);

  // The keyboard interrupt's part: store a keystroke at the tail. False
  // (the key is lost, as a real BIOS would beep) when the buffer is full.
  bool storeKey(Key k);
  // Interrupt 16h AH=01h: the next keystroke without removing it.
  bool peekKey(Key& k) const;
  // Interrupt 16h AH=00h without the wait: remove the next keystroke.
  bool takeKey(Key& k);
  int keysWaiting() const;
  void flushKeys();

  // The tick count at 40:6C, brought up to the clock's present first.
  uint32_t ticks();

 private:
  // A head or tail pointer read from the area, forced into the buffer so
  // that a program's stray value can never index outside it.
  uint16_t pointer(uint16_t at) const;
  uint16_t next(uint16_t p) const { return p + 2 >= kBufferEnd ? kBufferStart : p + 2; }

  const Clock& clock_;
  uint8_t data_[256] = {};
};

}  // namespace pc
