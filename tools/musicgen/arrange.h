// Arranging helpers for the background tunes: a melody written in a small
// note language, a chord chart, and patterns for the bass, the chords and
// the drums, rendered onto the FM voices as one MIDI track.
//
// Melody language: tokens separated by blanks. A note is a letter a-g, an
// optional # or b, an octave digit (c4 is middle C) and an optional
// ":duration" (1 2 4 8 16 32, then . for dotted or t for triplet); the
// duration carries over to the following notes. "r" is a rest, "|" a bar
// line (ignored), "T<n>" transposes the following notes by n semitones.
//
// Chord chart: tokens "Name:beats", Name a root (C, F#, Bb ...) and a
// quality ("", m, 7, m7, maj7, dim, dim7, sus4, 6, aug); beats in the song's
// beat unit.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "midi.h"

namespace musicgen {

enum class Bass { Root, RootFifth, Oompah, Walk, Waltz, Eighths, Long, Habanera };
enum class Accomp { Pad, Afterbeat, Arp, Alberti, Block };
enum class Drums { None, Rock, March, Waltz, Polka, Latin, Shuffle, Gallop };

// Instruments of the palette (see instruments.cpp).
enum Inst {
  kPiano,
  kEPiano,
  kOrgan,
  kBass,
  kStrings,
  kBrass,
  kFlute,
  kBell,
  kPluck,
  kHarpsichord,
  kClarinet,
  kSynthBass,
  kVibes,
  kInstCount
};
const Instrument& PaletteInstrument(int which);
// The drum kit of the percussive tunes, voices 6-10.
const Instrument& DrumInstrument(int voice);

struct Palette {
  int lead = kPiano, lead2 = kPiano, harmony = kStrings, bass = kBass, pad = kStrings, arp = kHarpsichord;
};

struct SongDef {
  const char* title = "";
  int bpm = 120;  // quarter notes a minute
  int beatsPerBar = 4;
  int beatTicks = kDivision;     // the beat unit of bars and chord charts
  const char* melody = nullptr;  // nullptr: a melody is composed from the chords
  const char* chords = "";
  Bass bass = Bass::Root;
  Accomp accomp = Accomp::Pad;
  Drums drums = Drums::None;  // anything else plays in percussive mode
  Palette pal;
  int transpose = 0;
  int roundBars = 0;  // > 0: the melody is sung as a round, voices this many bars apart
  bool accelerando = false;
  bool minor = false;  // composed melodies: minor scale
  uint32_t seed = 1;
  // How much softer every instrument of the tune sounds, in steps of
  // 0.75 dB of total level, so that the tunes play at one loudness.
  int attenuation = 0;
};

struct Rendered {
  std::vector<uint8_t> bytes;
  double seconds = 0;
  std::string error;
};

// level 0 (melody and bass) to 4 (everything); `repeats` times through the
// tune between a one-bar introduction and a closing chord.
Rendered Render(const SongDef& def, int level, int repeats);

}  // namespace musicgen
