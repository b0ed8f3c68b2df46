// Small hand-made tunes and a machine to play them on.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "flow/state.h"
#include "music/music.h"
#include "pc/machine.h"

namespace musictest {

using Bytes = std::vector<uint8_t>;

// A format-0 file: "MThd", header length 6, `tracks`, `division`, then one
// "MTrk" chunk holding `events` (delta times included).
inline Bytes Smf(const Bytes& events, int division = 96, int tracks = 1) {
  Bytes b = {'M',
             'T',
             'h',
             'd',
             0,
             0,
             0,
             6,
             0,
             0,
             static_cast<uint8_t>(tracks >> 8),
             static_cast<uint8_t>(tracks),
             static_cast<uint8_t>(division >> 8),
             static_cast<uint8_t>(division)};
  uint32_t n = static_cast<uint32_t>(events.size());
  b.insert(b.end(), {'M', 'T', 'r', 'k', static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                     static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
  b.insert(b.end(), events.begin(), events.end());
  return b;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes EndOfTrack() { return {0xFF, 0x2F, 0x00}; }
inline Bytes Tempo(uint32_t us) {
  return {0xFF, 0x51, 0x03, static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8), static_cast<uint8_t>(us)};
}
// The AdLib sequencer-specific event with `code` and its arguments.
inline Bytes Adlib(int code, const Bytes& args) {
  Bytes b = {0xFF, 0x7F, static_cast<uint8_t>(5 + args.size()), 0x00,
             0x00, 0x3F, static_cast<uint8_t>(code >> 8),       static_cast<uint8_t>(code)};
  b.insert(b.end(), args.begin(), args.end());
  return b;
}

// A headless machine with sound, its program state, and the music player
// started as start-up starts it.
struct Player {
  pc::Machine m;
  quib::State s;
  Bytes tune;
  explicit Player(bool sound = true) : m(pc::MachineConfig{false, true, sound}, nullptr), s(m, "") {
    quib::MusicInit(s, 1);
  }
  int play(const Bytes& b) {
    tune = b;
    return quib::PlayMusic(s, tune.data(), tune.size());
  }
  int status() {
    int note = 0, vel = 0, perc = 0;
    int32_t pos = 0;
    return quib::MusicStatus(s, 0, note, vel, perc, pos);
  }
  // Lets emulated time pass in 1 ms steps, reaching a check point at each,
  // as the program's idle loops do.
  void run(double seconds) {
    uint64_t end = m.clock.now() + static_cast<uint64_t>(seconds * 1e6);
    while (m.clock.now() < end) {
      m.clock.advanceBy(1000);
      status();
    }
  }
  uint8_t reg(int r) const { return m.opl.reg(r); }
  bool keyOn(int channel) const { return (m.opl.reg(0xB0 + channel) & 0x20) != 0; }
};

}  // namespace musictest
