// The FM instrument palette of the tunes, as 28-byte AdLib instrument
// records: modulator parameters in bytes 0-12, carrier in 13-25, waveforms
// in 26-27. Attack, decay and release rates run 0 (slowest) to 15; sustain
// level and total level are attenuations (0 loudest); a sustaining envelope
// holds at its sustain level until key-off, a non-sustaining one decays on
// like a struck string.
#include "arrange.h"

namespace musicgen {

namespace {

struct Op {
  int ksl = 0, mult = 1, ar = 15, sl = 4, eg = 0, dr = 4, rr = 6, tl = 0, am = 0, vib = 0, ksr = 0, wave = 0;
};

Instrument Make(const Op& m, const Op& c, int feedback, bool fm) {
  return Instrument{static_cast<uint8_t>(m.ksl),      static_cast<uint8_t>(m.mult),
                    static_cast<uint8_t>(feedback),   static_cast<uint8_t>(m.ar),
                    static_cast<uint8_t>(m.sl),       static_cast<uint8_t>(m.eg),
                    static_cast<uint8_t>(m.dr),       static_cast<uint8_t>(m.rr),
                    static_cast<uint8_t>(m.tl),       static_cast<uint8_t>(m.am),
                    static_cast<uint8_t>(m.vib),      static_cast<uint8_t>(m.ksr),
                    static_cast<uint8_t>(fm ? 1 : 0), static_cast<uint8_t>(c.ksl),
                    static_cast<uint8_t>(c.mult),     0,
                    static_cast<uint8_t>(c.ar),       static_cast<uint8_t>(c.sl),
                    static_cast<uint8_t>(c.eg),       static_cast<uint8_t>(c.dr),
                    static_cast<uint8_t>(c.rr),       static_cast<uint8_t>(c.tl),
                    static_cast<uint8_t>(c.am),       static_cast<uint8_t>(c.vib),
                    static_cast<uint8_t>(c.ksr),      0,
                    static_cast<uint8_t>(m.wave),     static_cast<uint8_t>(c.wave)};
}

Instrument Single(const Op& o) {
  Instrument r{};
  r[0] = o.ksl;
  r[1] = o.mult;
  r[2] = 0;
  r[3] = o.ar;
  r[4] = o.sl;
  r[5] = o.eg;
  r[6] = o.dr;
  r[7] = o.rr;
  r[8] = o.tl;
  r[9] = o.am;
  r[10] = o.vib;
  r[11] = o.ksr;
  r[12] = 0;
  r[26] = o.wave;
  return r;
}

const Instrument kPalette[kInstCount] = {
    // Piano: a bright strike that fades.
    Make({.ksl = 1, .mult = 1, .ar = 15, .sl = 5, .eg = 0, .dr = 4, .rr = 5, .tl = 24, .ksr = 1},
         {.mult = 1, .ar = 15, .sl = 7, .eg = 0, .dr = 2, .rr = 5, .tl = 0, .ksr = 1}, 3, true),
    // Electric piano: soft bell-like tine.
    Make({.mult = 4, .ar = 15, .sl = 6, .eg = 0, .dr = 5, .rr = 5, .tl = 30},
         {.mult = 1, .ar = 15, .sl = 6, .eg = 0, .dr = 2, .rr = 5, .tl = 0}, 1, true),
    // Organ: two drawbars side by side (additive), held.
    Make({.mult = 2, .ar = 15, .sl = 0, .eg = 1, .dr = 0, .rr = 8, .tl = 10},
         {.mult = 1, .ar = 15, .sl = 0, .eg = 1, .dr = 0, .rr = 8, .tl = 0}, 3, false),
    // Bass: plucked, round.
    Make({.mult = 1, .ar = 15, .sl = 4, .eg = 0, .dr = 5, .rr = 8, .tl = 18},
         {.mult = 1, .ar = 15, .sl = 4, .eg = 1, .dr = 3, .rr = 9, .tl = 0}, 5, true),
    // Strings: slow bow, vibrato.
    Make({.mult = 1, .ar = 6, .sl = 2, .eg = 1, .dr = 1, .rr = 5, .tl = 28, .vib = 1},
         {.mult = 1, .ar = 6, .sl = 1, .eg = 1, .dr = 1, .rr = 5, .tl = 0, .vib = 1}, 4, true),
    // Brass: the modulator's swell brightens the attack.
    Make({.mult = 1, .ar = 8, .sl = 2, .eg = 1, .dr = 3, .rr = 7, .tl = 20},
         {.mult = 1, .ar = 10, .sl = 1, .eg = 1, .dr = 2, .rr = 7, .tl = 0}, 6, true),
    // Flute: nearly a sine, with a breath of feedback noise.
    Make({.mult = 1, .ar = 7, .sl = 2, .eg = 1, .dr = 2, .rr = 6, .tl = 40},
         {.mult = 1, .ar = 8, .sl = 1, .eg = 1, .dr = 1, .rr = 6, .tl = 0, .vib = 1}, 7, true),
    // Bell: 7:2 frequency ratio, inharmonic and long.
    Make({.mult = 7, .ar = 15, .sl = 9, .eg = 0, .dr = 4, .rr = 4, .tl = 22},
         {.mult = 2, .ar = 15, .sl = 8, .eg = 0, .dr = 2, .rr = 4, .tl = 0}, 0, true),
    // Pluck (banjo / koto): fast decay, a bright edge.
    Make({.mult = 3, .ar = 15, .sl = 8, .eg = 0, .dr = 6, .rr = 6, .tl = 26},
         {.mult = 1, .ar = 15, .sl = 9, .eg = 0, .dr = 4, .rr = 6, .tl = 0}, 2, true),
    // Harpsichord: thin and quick.
    Make({.mult = 4, .ar = 15, .sl = 6, .eg = 0, .dr = 4, .rr = 7, .tl = 22, .wave = 1},
         {.mult = 2, .ar = 15, .sl = 8, .eg = 0, .dr = 3, .rr = 7, .tl = 0}, 2, true),
    // Clarinet: hollow, odd harmonics from the half-sine modulator.
    Make({.mult = 1, .ar = 9, .sl = 1, .eg = 1, .dr = 2, .rr = 7, .tl = 24, .wave = 1},
         {.mult = 2, .ar = 9, .sl = 1, .eg = 1, .dr = 1, .rr = 7, .tl = 0}, 5, true),
    // Synth bass: punchy.
    Make({.mult = 0, .ar = 15, .sl = 6, .eg = 0, .dr = 6, .rr = 8, .tl = 14},
         {.mult = 1, .ar = 15, .sl = 3, .eg = 1, .dr = 4, .rr = 9, .tl = 0}, 6, true),
    // Vibraphone: struck, with tremolo.
    Make({.mult = 4, .ar = 15, .sl = 7, .eg = 0, .dr = 5, .rr = 4, .tl = 30, .am = 1},
         {.mult = 1, .ar = 15, .sl = 6, .eg = 0, .dr = 2, .rr = 4, .tl = 0, .am = 1}, 0, true),
};

const Instrument kDrums[5] = {
    // 6: bass drum, both operators
    Make({.mult = 0, .ar = 15, .sl = 4, .eg = 0, .dr = 8, .rr = 8, .tl = 12},
         {.mult = 0, .ar = 15, .sl = 5, .eg = 0, .dr = 6, .rr = 8, .tl = 0}, 4, true),
    // 7: snare drum
    Single({.mult = 2, .ar = 15, .sl = 7, .eg = 0, .dr = 7, .rr = 7, .tl = 0}),
    // 8: tom-tom
    Single({.mult = 2, .ar = 15, .sl = 6, .eg = 0, .dr = 6, .rr = 6, .tl = 0}),
    // 9: cymbal
    Single({.mult = 1, .ar = 15, .sl = 5, .eg = 0, .dr = 4, .rr = 4, .tl = 2}),
    // 10: hi-hat
    Single({.mult = 1, .ar = 15, .sl = 9, .eg = 0, .dr = 9, .rr = 9, .tl = 3}),
};

}  // namespace

const Instrument& PaletteInstrument(int which) { return kPalette[which]; }
const Instrument& DrumInstrument(int voice) { return kDrums[voice - 6]; }

}  // namespace musicgen
