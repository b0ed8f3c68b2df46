// The 38 background tunes, in their order in Music.000: public-domain
// melodies (folk songs, and classical themes long out of copyright) and a
// few of our own, each with its chord chart and arrangement.
#include "songs.h"

namespace musicgen {

namespace {

using B = Bass;
using A = Accomp;
using D = Drums;

// Position is the tune number: entry n is tune n, and musicgen.cpp pairs it with the attenuation
// and byte budget of the same number, so reordering means moving those too. Bars are counted in
// beatTicks: with 144 (a dotted quarter) and two beats, "c4:4 c4:8 d4:4 d4:8" is 96+48+96+48 = 288
// ticks, matched by "C:2". Upbeats are padded with rests to a full bar. A T shift moves only the
// melody, so the chart names the shifted chords: under T4 in tune 21 the C tune stands over E.
// Entries without .melody leave it null.
const SongDef kSongs[38] = {
    // 1
    {.title = "The Blue Danube (J. Strauss II, 1866)",
     .bpm = 168,
     .beatsPerBar = 3,
     .melody = "r:2 d4:4 | d4:4 f#4:4 a4:4 | a4:2 r:4 | a5:4 r:4 a5:4 | r:4 f#5:4 r:4 | f#5:4 r:4 d4:4 | "
               "d4:4 f#4:4 a4:4 | a4:2 r:4 | a5:4 r:4 a5:4 | r:4 g5:4 r:4 | g5:4 r:4 c#4:4 | "
               "c#4:4 e4:4 b4:4 | b4:2 r:4 | b5:4 r:4 b5:4 | r:4 g5:4 r:4 | g5:4 r:4 c#4:4 | "
               "c#4:4 e4:4 b4:4 | b4:2 r:4 | b5:4 r:4 b5:4 | r:4 f#5:4 r:4 | f#5:4 r:4 d4:4 | "
               "d4:4 f#4:4 a4:4 | d5:2 r:4 | d6:4 r:4 d6:4 | r:4 a5:4 r:4 | a5:4 r:4 d4:4 | "
               "d4:4 f#4:4 a4:4 | d5:2 r:4 | d6:4 r:4 d6:4 | r:4 b5:4 r:4 | b5:4 r:4 e4:4 | "
               "e4:4 g4:4 b4:4 | b4:2. | g#4:4 a4:4 f#5:4 | f#5:2. | e5:4 b4:4 a4:4 | d5:2. | d5:2 r:4",
     .chords = "D:3 | D:3 D:3 D:3 D:3 D:3 D:3 D:3 A7:3 A7:3 A7:3 A7:3 A7:3 A7:3 A7:3 A7:3 A7:3 A7:3 A7:3 "
               "D:3 D:3 D:3 D:3 D:3 D:3 D:3 D:3 D:3 G:3 G:3 G:3 Em:3 Em:3 E7:3 D:3 A7:3 D:3 D:3",
     .bass = B::Waltz,
     .accomp = A::Afterbeat,
     .drums = D::Waltz,
     .pal =
         {.lead = kStrings, .lead2 = kFlute, .harmony = kClarinet, .bass = kBass, .pad = kEPiano, .arp = kHarpsichord},
     .seed = 1},
    // 2
    {.title = "Greensleeves (traditional)",
     .bpm = 100,
     .beatsPerBar = 3,
     .melody = "r:2 a4:4 | c5:2 d5:4 | e5:4. f5:8 e5:4 | d5:2 b4:4 | g4:4. a4:8 b4:4 | c5:2 a4:4 | "
               "a4:4. g#4:8 a4:4 | b4:2 g#4:4 | e4:2 a4:4 | c5:2 d5:4 | e5:4. f5:8 e5:4 | d5:2 b4:4 | "
               "g4:4. a4:8 b4:4 | c5:4. b4:8 a4:4 | g#4:4. f#4:8 g#4:4 | a4:2. | "
               "g5:2. | g5:4. f#5:8 e5:4 | d5:2 b4:4 | g4:4. a4:8 b4:4 | c5:2 a4:4 | a4:4. g#4:8 a4:4 | "
               "b4:2 g#4:4 | e4:2. | g5:2. | g5:4. f#5:8 e5:4 | d5:2 b4:4 | g4:4. a4:8 b4:4 | "
               "c5:4. b4:8 a4:4 | g#4:4. f#4:8 g#4:4 | a4:2.",
     .chords = "Am:3 | Am:3 C:3 G:3 Em:3 Am:3 Am:3 E:3 E:3 Am:3 C:3 G:3 Em:3 Am:3 E:3 Am:3 "
               "C:3 C:3 G:3 Em:3 Am:3 Am:3 E:3 E:3 C:3 C:3 G:3 Em:3 Am:3 E:3 Am:3",
     .bass = B::Waltz,
     .accomp = A::Arp,
     .pal = {.lead = kFlute, .lead2 = kClarinet, .harmony = kStrings, .bass = kBass, .pad = kStrings, .arp = kPluck},
     .seed = 2},
    // 3
    {.title = "Frere Jacques (round)",
     .bpm = 112,
     .beatsPerBar = 4,
     .melody = "g4:4 a4:4 b4:4 g4:4 | g4:4 a4:4 b4:4 g4:4 | b4:4 c5:4 d5:2 | b4:4 c5:4 d5:2 | "
               "d5:8 e5:8 d5:8 c5:8 b4:4 g4:4 | d5:8 e5:8 d5:8 c5:8 b4:4 g4:4 | g4:4 d4:4 g4:2 | g4:4 d4:4 g4:2",
     .chords = "G:4 G:4 G:4 G:4 G:4 G:4 G:2 D:2 G:4",
     .bass = B::RootFifth,
     .accomp = A::Block,
     .pal = {.lead = kBell, .lead2 = kFlute, .harmony = kClarinet, .bass = kBass, .pad = kOrgan, .arp = kBell},
     .transpose = 12,
     .roundBars = 2,
     .seed = 3},
    // 4
    {.title = "Korobeiniki (Russian folk song)",
     .bpm = 144,
     .beatsPerBar = 4,
     .melody = "e5:4 b4:8 c5:8 d5:4 c5:8 b4:8 | a4:4 a4:8 c5:8 e5:4 d5:8 c5:8 | b4:4. c5:8 d5:4 e5:4 | "
               "c5:4 a4:4 a4:2 | r:8 d5:4 f5:8 a5:4 g5:8 f5:8 | e5:4. c5:8 e5:4 d5:8 c5:8 | "
               "b4:4 b4:8 c5:8 d5:4 e5:4 | c5:4 a4:4 a4:2",
     .chords = "Am:2 E:2 Am:4 E:4 Am:4 Dm:4 C:4 E:4 Am:4",
     .bass = B::Eighths,
     .accomp = A::Afterbeat,
     .drums = D::Rock,
     .pal = {.lead = kClarinet,
             .lead2 = kBrass,
             .harmony = kStrings,
             .bass = kSynthBass,
             .pad = kOrgan,
             .arp = kHarpsichord},
     .minor = true,
     .seed = 4},
    // 5
    {.title = "When the Saints Go Marching In (traditional)",
     .bpm = 132,
     .beatsPerBar = 4,
     .melody = "r:4 c5:4 e5:4 f5:4 | g5:1 | r:4 c5:4 e5:4 f5:4 | g5:1 | r:4 c5:4 e5:4 f5:4 | g5:2 e5:2 | "
               "c5:2 e5:2 | d5:1 | r:4 e5:4 e5:4 d5:4 | c5:2. c5:4 | e5:2 g5:4 g5:4 | f5:1 | "
               "r:4 e5:4 f5:4 g5:4 | e5:2 c5:2 | d5:1 | c5:1",
     .chords = "C:4 C:4 C:4 G7:4 C:4 C:4 C7:4 G7:4 C:4 C7:4 F:4 F:4 C:4 C:4 G7:4 C:4",
     .bass = B::Walk,
     .accomp = A::Afterbeat,
     .drums = D::Shuffle,
     .pal = {.lead = kBrass, .lead2 = kClarinet, .harmony = kBrass, .bass = kBass, .pad = kPiano, .arp = kPiano},
     .seed = 5},
    // 6
    {.title = "Pop Goes the Weasel (traditional)",
     .bpm = 120,
     .beatsPerBar = 2,
     .beatTicks = 144,
     .melody = "c4:4 c4:8 d4:4 d4:8 | e4:8 g4:8 e4:8 c4:4. | c4:4 c4:8 d4:4 d4:8 | e4:4. c4:4. | "
               "c4:4 c4:8 d4:4 d4:8 | e4:8 g4:8 e4:8 c4:4. | a4:4. d4:4 f4:8 | e4:4. c4:4.",
     .chords = "C:2 C:2 C:1 G:1 C:2 C:2 C:2 F:1 G7:1 C:2",
     .bass = B::Root,
     .accomp = A::Afterbeat,
     .pal = {.lead = kPluck, .lead2 = kBell, .harmony = kFlute, .bass = kBass, .pad = kPiano, .arp = kHarpsichord},
     .transpose = 12,
     .seed = 6},
    // 7
    {.title = "The Entertainer (S. Joplin, 1902)",
     .bpm = 84,
     .beatsPerBar = 4,
     .melody = "d4:16 d#4:16 e4:16 c5:8 e4:16 c5:8 e4:16 c5:4. r:16 | "
               "r:16 c5:16 d5:16 d#5:16 e5:16 c5:16 d5:16 e5:8 b4:16 d5:8 c5:4 | "
               "d4:16 d#4:16 e4:16 c5:8 e4:16 c5:8 e4:16 c5:4. r:16 | "
               "r:16 a4:16 g4:16 f#4:16 a4:16 c5:16 e5:8 d5:16 c5:16 a4:16 d5:4 r:16 | "
               "d4:16 d#4:16 e4:16 c5:8 e4:16 c5:8 e4:16 c5:4. r:16 | "
               "r:16 c5:16 d5:16 d#5:16 e5:16 c5:16 d5:16 e5:8 b4:16 d5:8 c5:4 | "
               "r:4 c5:8 d5:8 e5:8 c5:8 d5:8 e5:8 | c5:2 r:2",
     .chords = "C:4 C:2 G7:1 C:1 C:4 D7:2 G:2 C:4 C:2 G7:1 C:1 C:2 G7:2 C:4",
     .bass = B::Oompah,
     .accomp = A::Afterbeat,
     .drums = D::Polka,
     .pal = {.lead = kPiano, .lead2 = kHarpsichord, .harmony = kPiano, .bass = kBass, .pad = kPiano, .arp = kPluck},
     .seed = 7},
    // 8
    {.title = "Minuet in G (C. Petzold)",
     .bpm = 120,
     .beatsPerBar = 3,
     .melody = "d5:4 g4:8 a4:8 b4:8 c5:8 | d5:4 g4:4 g4:4 | e5:4 c5:8 d5:8 e5:8 f#5:8 | g5:4 g4:4 g4:4 | "
               "c5:4 d5:8 c5:8 b4:8 a4:8 | b4:4 c5:8 b4:8 a4:8 g4:8 | f#4:4 g4:8 a4:8 b4:8 g4:8 | a4:2. | "
               "d5:4 g4:8 a4:8 b4:8 c5:8 | d5:4 g4:4 g4:4 | e5:4 c5:8 d5:8 e5:8 f#5:8 | g5:4 g4:4 g4:4 | "
               "c5:4 d5:8 c5:8 b4:8 a4:8 | b4:4 c5:8 b4:8 a4:8 g4:8 | a4:4 b4:8 a4:8 g4:8 f#4:8 | g4:2.",
     .chords = "G:3 G:3 C:3 G:3 C:3 G:3 D:3 D:3 G:3 G:3 C:3 G:3 C:3 G:3 D7:3 G:3",
     .bass = B::Waltz,
     .accomp = A::Alberti,
     .pal = {.lead = kHarpsichord,
             .lead2 = kFlute,
             .harmony = kStrings,
             .bass = kBass,
             .pad = kStrings,
             .arp = kHarpsichord},
     .seed = 8},
    // 9
    {.title = "In the Hall of the Mountain King (E. Grieg, 1875)",
     .bpm = 100,
     .beatsPerBar = 4,
     .melody = "a3:8 b3:8 c4:8 d4:8 e4:8 c4:8 e4:4 | d#4:8 b3:8 d#4:4 d4:8 bb3:8 d4:4 | "
               "a3:8 b3:8 c4:8 d4:8 e4:8 c4:8 e4:8 a4:8 | g4:8 e4:8 c4:8 e4:8 g4:2 | "
               "e4:8 f#4:8 g4:8 a4:8 b4:8 g4:8 b4:4 | a#4:8 f#4:8 a#4:4 a4:8 f4:8 a4:4 | "
               "e4:8 f#4:8 g4:8 a4:8 b4:8 g4:8 b4:8 e5:8 | d5:8 b4:8 g4:8 b4:8 d5:2",
     .chords = "Am:4 B7:2 Bb:2 Am:4 C:4 Em:4 F#7:2 F:2 Em:4 G:4",
     .bass = B::Eighths,
     .accomp = A::Afterbeat,
     .drums = D::March,
     .pal =
         {.lead = kClarinet, .lead2 = kBrass, .harmony = kStrings, .bass = kSynthBass, .pad = kStrings, .arp = kPluck},
     .transpose = 12,
     .accelerando = true,
     .minor = true,
     .seed = 9},
    // 10
    {.title = "Ode to Joy (L. van Beethoven, 1824)",
     .bpm = 116,
     .beatsPerBar = 4,
     .melody = "f#5:4 f#5:4 g5:4 a5:4 | a5:4 g5:4 f#5:4 e5:4 | d5:4 d5:4 e5:4 f#5:4 | f#5:4. e5:8 e5:2 | "
               "f#5:4 f#5:4 g5:4 a5:4 | a5:4 g5:4 f#5:4 e5:4 | d5:4 d5:4 e5:4 f#5:4 | e5:4. d5:8 d5:2 | "
               "e5:4 e5:4 f#5:4 d5:4 | e5:4 f#5:8 g5:8 f#5:4 d5:4 | e5:4 f#5:8 g5:8 f#5:4 e5:4 | d5:4 e5:4 a4:2 | "
               "f#5:4 f#5:4 g5:4 a5:4 | a5:4 g5:4 f#5:4 e5:4 | d5:4 d5:4 e5:4 f#5:4 | e5:4. d5:8 d5:2",
     .chords = "D:4 A:4 D:2 G:2 A:4 D:4 A:4 D:2 G:2 A:2 D:2 A:2 D:2 A:2 D:2 A:2 Bm:2 E:2 A:2 "
               "D:4 A:4 D:2 G:2 A:2 D:2",
     .bass = B::RootFifth,
     .accomp = A::Pad,
     .drums = D::March,
     .pal = {.lead = kBrass, .lead2 = kStrings, .harmony = kBrass, .bass = kBass, .pad = kStrings, .arp = kHarpsichord},
     .seed = 10},
    // 11
    {.title = "Canon in D (J. Pachelbel)",
     .bpm = 72,
     .beatsPerBar = 4,
     .melody = "f#5:2 e5:2 d5:2 c#5:2 b4:2 a4:2 b4:2 c#5:2 | "
               "f#5:4 d5:4 e5:4 c#5:4 d5:4 b4:4 c#5:4 a4:4 b4:4 g4:4 a4:4 f#4:4 g4:4 b4:4 a4:4 c#5:4 | "
               "d5:8 f#5:8 a5:8 f#5:8 c#5:8 e5:8 a5:8 e5:8 b4:8 d5:8 f#5:8 d5:8 a4:8 c#5:8 f#5:8 c#5:8 "
               "b4:8 d5:8 g5:8 d5:8 a4:8 d5:8 f#5:8 d5:8 b4:8 d5:8 g5:8 d5:8 c#5:8 e5:8 a5:8 e5:8",
     .chords = "D:2 A:2 Bm:2 F#m:2 G:2 D:2 G:2 A:2 D:2 A:2 Bm:2 F#m:2 G:2 D:2 G:2 A:2 "
               "D:2 A:2 Bm:2 F#m:2 G:2 D:2 G:2 A:2",
     .bass = B::Long,
     .accomp = A::Pad,
     .pal = {.lead = kStrings, .lead2 = kFlute, .harmony = kStrings, .bass = kBass, .pad = kOrgan, .arp = kHarpsichord},
     .seed = 11},
    // 12
    {.title = "Twinkle, Twinkle, Little Star (traditional)",
     .bpm = 108,
     .beatsPerBar = 4,
     .melody = "c5:4 c5:4 g5:4 g5:4 | a5:4 a5:4 g5:2 | f5:4 f5:4 e5:4 e5:4 | d5:4 d5:4 c5:2 | "
               "g5:4 g5:4 f5:4 f5:4 | e5:4 e5:4 d5:2 | g5:4 g5:4 f5:4 f5:4 | e5:4 e5:4 d5:2 | "
               "c5:4 c5:4 g5:4 g5:4 | a5:4 a5:4 g5:2 | f5:4 f5:4 e5:4 e5:4 | d5:4 d5:4 c5:2",
     .chords = "C:4 F:2 C:2 F:2 C:2 G:2 C:2 C:2 F:2 C:2 G:2 C:2 F:2 C:2 G:2 C:4 F:2 C:2 F:2 C:2 G:2 C:2",
     .bass = B::RootFifth,
     .accomp = A::Block,
     .pal = {.lead = kBell, .lead2 = kBell, .harmony = kFlute, .bass = kBass, .pad = kEPiano, .arp = kBell},
     .seed = 12},
    // 13
    {.title = "Jingle Bells (J. Pierpont, 1857)",
     .bpm = 138,
     .beatsPerBar = 4,
     .melody = "b4:4 b4:4 b4:2 | b4:4 b4:4 b4:2 | b4:4 d5:4 g4:4. a4:8 | b4:1 | c5:4 c5:4 c5:4. c5:8 | "
               "c5:4 b4:4 b4:4 b4:8 b4:8 | b4:4 a4:4 a4:4 b4:4 | a4:2 d5:2 | b4:4 b4:4 b4:2 | b4:4 b4:4 b4:2 | "
               "b4:4 d5:4 g4:4. a4:8 | b4:1 | c5:4 c5:4 c5:4. c5:8 | c5:4 b4:4 b4:4 b4:8 b4:8 | "
               "d5:4 d5:4 c5:4 a4:4 | g4:1",
     .chords = "G:4 G:4 G:4 G:4 C:4 G:4 A7:4 D7:4 G:4 G:4 G:4 G:4 C:4 G:4 D7:4 G:4",
     .bass = B::Oompah,
     .accomp = A::Afterbeat,
     .drums = D::Polka,
     .pal = {.lead = kBell, .lead2 = kVibes, .harmony = kFlute, .bass = kBass, .pad = kPiano, .arp = kBell},
     .transpose = 12,
     .seed = 13},
    // 14
    {.title = "Oh! Susanna (S. Foster, 1848)",
     .bpm = 126,
     .beatsPerBar = 4,
     .melody = "r:2. c4:8 d4:8 | e4:4 g4:4 g4:4. a4:8 | g4:4 e4:4 c4:4. d4:8 | e4:4 e4:4 d4:4 c4:4 | "
               "d4:2. c4:8 d4:8 | e4:4 g4:4 g4:4. a4:8 | g4:4 e4:4 c4:4. d4:8 | e4:4 e4:4 d4:4 d4:4 | "
               "c4:2. r:4 | f4:2 a4:2 | a4:2. g4:4 | g4:4 e4:4 c4:4. d4:8 | e4:2. c4:8 d4:8 | "
               "e4:4 g4:4 g4:4. a4:8 | g4:4 e4:4 c4:4. d4:8 | e4:4 e4:4 d4:4 d4:4 | c4:2. r:4",
     .chords = "C:4 C:4 C:4 C:4 G:4 C:4 C:4 G:4 C:4 F:4 F:4 C:4 G:4 C:4 C:4 G:4 C:4",
     .bass = B::RootFifth,
     .accomp = A::Afterbeat,
     .drums = D::Polka,
     .pal = {.lead = kPluck, .lead2 = kClarinet, .harmony = kPluck, .bass = kBass, .pad = kPiano, .arp = kPluck},
     .transpose = 12,
     .seed = 14},
    // 15
    {.title = "Camptown Races (S. Foster, 1850)",
     .bpm = 138,
     .beatsPerBar = 4,
     .melody = "g4:8 g4:8 e4:8 g4:8 a4:8 g4:8 e4:4 | e4:8 d4:4. e4:8 d4:4. | "
               "g4:8 g4:8 e4:8 g4:8 a4:8 g4:8 e4:4 | d4:4 e4:8 d4:8 c4:2 | "
               "c4:4. c4:8 e4:8 g4:8 c5:4 | a4:4. a4:8 c5:8 a4:8 g4:4 | "
               "g4:8 g4:8 e4:8 e4:8 g4:8 g4:8 e4:4 | d4:8 e4:8 f4:8 e4:8 d4:8 d4:8 c4:4",
     .chords = "C:4 C:4 C:4 G7:2 C:2 C:4 F:4 C:4 G7:2 C:2",
     .bass = B::Oompah,
     .accomp = A::Afterbeat,
     .drums = D::Polka,
     .pal = {.lead = kPluck, .lead2 = kHarpsichord, .harmony = kPluck, .bass = kBass, .pad = kPiano, .arp = kPluck},
     .transpose = 12,
     .seed = 15},
    // 16
    {.title = "Fur Elise (L. van Beethoven)",
     .bpm = 80,
     .beatsPerBar = 3,
     .beatTicks = 48,
     .melody = "r:4 e5:16 d#5:16 | e5:16 d#5:16 e5:16 b4:16 d5:16 c5:16 | a4:8 r:16 c4:16 e4:16 a4:16 | "
               "b4:8 r:16 e4:16 g#4:16 b4:16 | c5:8 r:16 e4:16 e5:16 d#5:16 | "
               "e5:16 d#5:16 e5:16 b4:16 d5:16 c5:16 | a4:8 r:16 c4:16 e4:16 a4:16 | "
               "b4:8 r:16 e4:16 c5:16 b4:16 | a4:4.",
     .chords = "Am:3 E:3 Am:3 E:3 Am:3 E:3 Am:3 E:3 Am:3",
     .bass = B::Long,
     .accomp = A::Pad,
     .pal = {.lead = kPiano, .lead2 = kEPiano, .harmony = kStrings, .bass = kBass, .pad = kStrings, .arp = kPiano},
     .minor = true,
     .seed = 16},
    // 17
    {.title = "Quib Shuffle",
     .bpm = 132,
     .beatsPerBar = 4,
     .chords = "C7:4 C7:4 C7:4 C7:4 F7:4 F7:4 C7:4 C7:4 G7:4 F7:4 C7:4 G7:4 "
               "C7:4 F7:4 C7:4 C7:4 F7:4 F7:4 C7:4 A7:4 D7:4 G7:4 C7:2 A7:2 D7:2 G7:2",
     .bass = B::Walk,
     .accomp = A::Afterbeat,
     .drums = D::Shuffle,
     .pal = {.lead = kOrgan, .lead2 = kBrass, .harmony = kBrass, .bass = kBass, .pad = kEPiano, .arp = kPiano},
     .seed = 17},
    // 18
    {.title = "Scarborough Fair (traditional)",
     .bpm = 96,
     .beatsPerBar = 3,
     .melody = "d4:2 d4:4 | a4:2 a4:4 | e4:4. f4:8 e4:4 | d4:2. | r:4 a4:4 c5:4 | d5:2 c5:4 | a4:4 b4:4 g4:4 | "
               "a4:2. | r:2 d5:4 | d5:2 d5:4 | c5:2 a4:4 | a4:4 g4:4 f4:4 | e4:4 c4:2 | d4:2 a4:4 | g4:2 f4:4 | "
               "e4:4 d4:4 c4:4 | d4:2. | r:2.",
     .chords = "Dm:3 Dm:3 C:3 Dm:3 Dm:3 Dm:3 G:3 Dm:3 Dm:3 Dm:3 Am:3 F:3 C:3 Dm:3 C:3 C:3 Dm:3 Dm:3",
     .bass = B::Long,
     .accomp = A::Arp,
     .pal = {.lead = kFlute, .lead2 = kStrings, .harmony = kClarinet, .bass = kBass, .pad = kStrings, .arp = kPluck},
     .transpose = 12,
     .minor = true,
     .seed = 18},
    // 19
    {.title = "Dunk Tank",
     .bpm = 126,
     .beatsPerBar = 4,
     .chords = "Am:4 F:4 C:4 G:4 Am:4 F:4 C:4 E:4 F:4 G:4 Em:4 Am:4 Dm:4 G:4 C:2 E7:2 Am:4 "
               "F:4 G:4 C:4 Am:4 Dm:4 E:4 Am:4 Am:4",
     .bass = B::Eighths,
     .accomp = A::Afterbeat,
     .drums = D::Rock,
     .pal = {.lead = kBrass,
             .lead2 = kClarinet,
             .harmony = kStrings,
             .bass = kSynthBass,
             .pad = kOrgan,
             .arp = kHarpsichord},
     .minor = true,
     .seed = 19},
    // 20
    {.title = "William Tell Overture, finale (G. Rossini, 1829)",
     .bpm = 152,
     .beatsPerBar = 4,
     .melody = "g4:8 g4:16 g4:16 g4:8 g4:16 g4:16 g4:8 g4:16 g4:16 c5:8 d5:8 | e5:4 c5:4 g4:2 | "
               "g4:8 g4:16 g4:16 g4:8 g4:16 g4:16 g4:8 g4:16 g4:16 c5:8 d5:8 | e5:8 d5:8 c5:8 b4:8 c5:2 | "
               "T5 g4:8 g4:16 g4:16 g4:8 g4:16 g4:16 g4:8 g4:16 g4:16 c5:8 d5:8 | e5:4 c5:4 g4:2 | "
               "T0 g4:8 g4:16 g4:16 c5:8 g4:16 g4:16 d5:8 g4:16 g4:16 e5:8 f5:8 | g5:4 e5:4 c5:2",
     .chords = "C:4 C:4 C:4 G:2 C:2 F:4 F:4 C:2 G:2 C:4",
     .bass = B::Eighths,
     .accomp = A::Afterbeat,
     .drums = D::Gallop,
     .pal = {.lead = kBrass,
             .lead2 = kStrings,
             .harmony = kBrass,
             .bass = kSynthBass,
             .pad = kStrings,
             .arp = kHarpsichord},
     .seed = 20},
    // 21
    {.title = "Morning Mood (E. Grieg, 1875)",
     .bpm = 84,
     .beatsPerBar = 2,
     .beatTicks = 144,
     .melody = "g5:8 e5:8 d5:8 c5:8 d5:8 e5:8 | g5:8 e5:8 d5:8 c5:8 d5:16 e5:16 d5:16 e5:16 | "
               "g5:8 e5:8 g5:8 a5:8 e5:8 a5:8 | g5:8 e5:8 d5:8 c5:4. | "
               "T4 g5:8 e5:8 d5:8 c5:8 d5:8 e5:8 | g5:8 e5:8 d5:8 c5:8 d5:16 e5:16 d5:16 e5:16 | "
               "g5:8 e5:8 g5:8 a5:8 e5:8 a5:8 | g5:8 e5:8 d5:8 c5:4. | "
               "T0 g5:8 e5:8 d5:8 c5:8 d5:8 e5:8 | g5:8 e5:8 d5:8 c5:8 d5:16 e5:16 d5:16 e5:16 | "
               "g5:8 e5:8 g5:8 a5:8 e5:8 a5:8 | c6:8 g5:8 e5:8 c5:4.",
     .chords = "C:2 C:1 G:1 C:1 F:1 C:2 E:2 E:1 B:1 E:1 A:1 E:2 C:2 C:1 G:1 C:1 F:1 C:2",
     .bass = B::Long,
     .accomp = A::Pad,
     .pal =
         {.lead = kFlute, .lead2 = kClarinet, .harmony = kFlute, .bass = kBass, .pad = kStrings, .arp = kHarpsichord},
     .transpose = -12,
     .seed = 21},
    // 22
    {.title = "Sakura Sakura (Japanese folk song)",
     .bpm = 76,
     .beatsPerBar = 4,
     .melody = "a4:4 a4:4 b4:2 | a4:4 a4:4 b4:2 | a4:4 b4:4 c5:4 b4:4 | a4:4 b4:8 a4:8 f4:2 | "
               "e4:4 c4:4 e4:4 f4:4 | e4:4 e4:8 c4:8 b3:2 | a4:4 b4:4 c5:4 b4:4 | a4:4 b4:8 a4:8 f4:2 | "
               "e4:4 c4:4 e4:4 f4:4 | e4:4 e4:8 c4:8 b3:2 | a4:4 a4:4 b4:2 | a4:4 a4:4 b4:2 | "
               "e4:4 f4:4 b4:8 a4:8 f4:4 | e4:1",
     .chords = "Am:4 Am:4 Am:4 F:4 Am:2 F:2 E:4 Am:4 F:4 Am:2 F:2 E:4 Am:4 Am:4 F:4 E:4",
     .bass = B::Long,
     .accomp = A::Arp,
     .pal = {.lead = kPluck, .lead2 = kBell, .harmony = kFlute, .bass = kBass, .pad = kStrings, .arp = kPluck},
     .transpose = 12,
     .minor = true,
     .seed = 22},
    // 23
    {.title = "Auld Lang Syne (traditional)",
     .bpm = 96,
     .beatsPerBar = 4,
     .melody = "r:2. g4:4 | c5:4. c5:8 c5:4 e5:4 | d5:4. c5:8 d5:4 e5:8 d5:8 | c5:4. c5:8 e5:4 g5:4 | a5:2. a5:4 | "
               "g5:4. e5:8 e5:4 c5:4 | d5:4. c5:8 d5:4 e5:8 d5:8 | c5:4. a4:8 a4:4 g4:4 | c5:2. r:4",
     .chords = "C:4 C:4 G:4 C:4 F:4 C:4 G:4 F:2 G:2 C:4",
     .bass = B::RootFifth,
     .accomp = A::Pad,
     .pal =
         {.lead = kClarinet, .lead2 = kStrings, .harmony = kFlute, .bass = kBass, .pad = kOrgan, .arp = kHarpsichord},
     .seed = 23},
    // 24
    {.title = "Habanera from Carmen (G. Bizet, 1875)",
     .bpm = 76,
     .beatsPerBar = 4,
     .melody = "d5:4. c#5:8 c5:4 c5:4 | b4:4. bb4:8 a4:8 a4:8 a4:8 ab4:8 | g4:4. f4:8 e4:4 f4:8 e4:8 | d4:2 r:2 | "
               "d5:4. c#5:8 c5:4 c5:4 | b4:4. bb4:8 a4:8 a4:8 a4:8 ab4:8 | g4:4. f4:8 e4:8 f4:8 g4:8 e4:8 | d4:2. r:4",
     .chords = "Dm:4 Dm:4 A7:4 Dm:4 Dm:4 Dm:4 A7:4 Dm:4",
     .bass = B::Habanera,
     .accomp = A::Afterbeat,
     .drums = D::Latin,
     .pal = {.lead = kClarinet, .lead2 = kStrings, .harmony = kStrings, .bass = kBass, .pad = kPluck, .arp = kPluck},
     .minor = true,
     .seed = 24},
    // 25
    {.title = "Menu Waltz",
     .bpm = 160,
     .beatsPerBar = 3,
     .chords = "C:3 Am:3 Dm:3 G7:3 C:3 Am:3 F:3 G:3 E7:3 Am:3 D7:3 G:3 C:3 F:3 G7:3 C:3 "
               "F:3 F:3 C:3 C:3 D7:3 D7:3 G:3 G7:3 C:3 Am:3 Dm:3 G7:3 F:3 G7:3 C:3 C:3",
     .bass = B::Waltz,
     .accomp = A::Afterbeat,
     .pal = {.lead = kVibes, .lead2 = kFlute, .harmony = kClarinet, .bass = kBass, .pad = kEPiano, .arp = kHarpsichord},
     .seed = 25},
    // 26
    {.title = "Swan Lake, Scene (P. I. Tchaikovsky, 1876)",
     .bpm = 76,
     .beatsPerBar = 4,
     .melody = "e5:2. a4:8 b4:8 | c5:8 d5:8 e5:4. c5:8 e5:4 | r:8 c5:8 e5:4. a4:8 c5:8 a4:8 | f4:8 c5:8 a4:2. | "
               "d5:2. g4:8 a4:8 | b4:8 c5:8 d5:4. b4:8 d5:4 | r:8 b4:8 d5:4. g4:8 b4:8 g4:8 | e4:8 b4:8 g4:2. | "
               "e5:2. a4:8 b4:8 | c5:8 d5:8 e5:4. c5:8 e5:4 | r:8 c5:8 e5:4. a4:8 c5:8 a4:8 | f4:8 c5:8 a4:2. | a4:1",
     .chords = "Am:4 Am:4 Am:4 F:4 G:4 G:4 G:4 Em:4 Am:4 Am:4 Am:4 F:4 Am:4",
     .bass = B::Long,
     .accomp = A::Arp,
     .pal = {.lead = kClarinet, .lead2 = kStrings, .harmony = kStrings, .bass = kBass, .pad = kStrings, .arp = kPluck},
     .minor = true,
     .seed = 26},
    // 27
    {.title = "Rondo alla Turca (W. A. Mozart)",
     .bpm = 120,
     .beatsPerBar = 4,
     .melody = "b4:16 a4:16 g#4:16 a4:16 c5:8 r:8 d5:16 c5:16 b4:16 c5:16 e5:8 r:8 | "
               "f5:16 e5:16 d#5:16 e5:16 b5:16 a5:16 g#5:16 a5:16 b5:16 a5:16 g#5:16 a5:16 c6:4 | "
               "a5:8 c6:8 b5:8 a5:8 g5:8 a5:8 b5:8 a5:8 | g5:8 a5:8 b5:8 a5:8 g#5:8 f#5:8 e5:4 | "
               "b4:16 a4:16 g#4:16 a4:16 c5:8 r:8 d5:16 c5:16 b4:16 c5:16 e5:8 r:8 | "
               "f5:16 e5:16 d#5:16 e5:16 b5:16 a5:16 g#5:16 a5:16 b5:16 a5:16 g#5:16 a5:16 c6:4 | "
               "a5:8 c6:8 b5:8 a5:8 g#5:8 a5:8 e5:8 f5:8 | d5:8 c5:8 b4:8 c5:8 a4:2",
     .chords = "Am:4 Am:4 C:2 G:2 E:4 Am:4 Am:4 Am:2 Dm:2 E:2 Am:2",
     .bass = B::Root,
     .accomp = A::Afterbeat,
     .drums = D::March,
     .pal =
         {.lead = kHarpsichord, .lead2 = kPiano, .harmony = kPiano, .bass = kBass, .pad = kPiano, .arp = kHarpsichord},
     .minor = true,
     .seed = 27},
    // 28
    {.title = "London Bridge (traditional)",
     .bpm = 112,
     .beatsPerBar = 4,
     .melody = "g4:4. a4:8 g4:4 f4:4 | e4:4 f4:4 g4:2 | d4:4 e4:4 f4:2 | e4:4 f4:4 g4:2 | "
               "g4:4. a4:8 g4:4 f4:4 | e4:4 f4:4 g4:2 | d4:2 g4:2 | e4:4 c4:2.",
     .chords = "C:4 C:4 G:4 C:4 C:4 C:4 G:4 C:4",
     .bass = B::RootFifth,
     .accomp = A::Block,
     .pal = {.lead = kVibes, .lead2 = kVibes, .harmony = kFlute, .bass = kBass, .pad = kEPiano, .arp = kBell},
     .transpose = 12,
     .seed = 28},
    // 29
    {.title = "Tag Along March",
     .bpm = 116,
     .beatsPerBar = 4,
     .chords = "G:4 D7:4 G:4 C:4 G:4 D7:4 G:4 D:4 C:4 G:4 D7:4 G:4 Em:4 Am:4 D7:4 G:4 "
               "C:4 C:4 G:4 G:4 A7:4 A7:4 D7:4 D7:4 G:4 D7:4 G:4 C:4 G:4 D7:4 G:4 G:4",
     .bass = B::RootFifth,
     .accomp = A::Afterbeat,
     .drums = D::March,
     .pal = {.lead = kBrass, .lead2 = kFlute, .harmony = kBrass, .bass = kBass, .pad = kBrass, .arp = kHarpsichord},
     .seed = 29},
    // 30
    {.title = "Drunken Sailor (sea shanty)",
     .bpm = 152,
     .beatsPerBar = 4,
     .melody = "a4:4 a4:8 a4:8 a4:4 a4:8 a4:8 | a4:4 d4:4 f4:4 a4:4 | g4:4 g4:8 g4:8 g4:4 g4:8 g4:8 | "
               "g4:4 c4:4 e4:4 g4:4 | a4:4 a4:8 a4:8 a4:4 a4:8 a4:8 | a4:4 b4:4 c5:4 d5:4 | c5:4 a4:4 g4:4 e4:4 | "
               "d4:2 d4:2 | a4:2 a4:2 | a4:4 d4:4 f4:4 a4:4 | g4:2 g4:2 | g4:4 c4:4 e4:4 g4:4 | a4:2 a4:2 | "
               "a4:4 b4:4 c5:4 d5:4 | c5:4 a4:4 g4:4 e4:4 | d4:2 d4:2",
     .chords = "Dm:4 Dm:4 C:4 C:4 Dm:4 Dm:4 C:4 Dm:4 Dm:4 Dm:4 C:4 C:4 Dm:4 Dm:4 C:4 Dm:4",
     .bass = B::RootFifth,
     .accomp = A::Afterbeat,
     .drums = D::Polka,
     .pal = {.lead = kClarinet, .lead2 = kPluck, .harmony = kClarinet, .bass = kBass, .pad = kOrgan, .arp = kPluck},
     .transpose = 12,
     .minor = true,
     .seed = 30},
    // 31
    {.title = "Amazing Grace (traditional)",
     .bpm = 84,
     .beatsPerBar = 3,
     .melody = "r:2 d4:4 | g4:2 b4:8 g4:8 | b4:2 a4:4 | g4:2 e4:4 | d4:2 d4:4 | g4:2 b4:8 g4:8 | b4:2 a4:8 b4:8 | "
               "d5:2. | r:2 b4:4 | d5:4. b4:8 d5:8 b4:8 | g4:2 d4:4 | e4:4. g4:8 g4:8 e4:8 | d4:2 d4:4 | "
               "g4:2 b4:8 g4:8 | b4:2 a4:4 | g4:2.",
     .chords = "G:3 G:3 G:3 C:3 G:3 G:3 G:3 D:3 D:3 G:3 G:3 C:3 G:3 G:3 D:3 G:3",
     .bass = B::Waltz,
     .accomp = A::Pad,
     .pal = {.lead = kFlute, .lead2 = kOrgan, .harmony = kStrings, .bass = kBass, .pad = kOrgan, .arp = kHarpsichord},
     .transpose = 12,
     .seed = 31},
    // 32
    {.title = "Toreador Song from Carmen (G. Bizet, 1875)",
     .bpm = 108,
     .beatsPerBar = 4,
     .melody = "c5:4 d5:8. c5:16 a4:4 a4:4 | a4:8. g4:16 a4:8. bb4:16 a4:2 | bb4:4 g4:8. c5:16 a4:2 | "
               "f4:4 d4:8. g4:16 c4:2 | c5:4 d5:8. c5:16 a4:4 a4:4 | a4:8. g4:16 a4:8. bb4:16 a4:2 | "
               "bb4:4 g4:8. c5:16 a4:4 f4:4 | g4:4 c4:4 f4:2",
     .chords = "F:4 C7:2 F:2 C7:2 F:2 Dm:2 C:2 F:4 C7:2 F:2 C7:2 F:2 C7:2 F:2",
     .bass = B::RootFifth,
     .accomp = A::Afterbeat,
     .drums = D::March,
     .pal = {.lead = kBrass, .lead2 = kStrings, .harmony = kBrass, .bass = kBass, .pad = kStrings, .arp = kHarpsichord},
     .seed = 32},
    // 33
    {.title = "Page Turner",
     .bpm = 100,
     .beatsPerBar = 4,
     .chords = "Dm:4 Bb:4 C:4 F:4 Gm:4 A7:4 Dm:4 Dm:4 Bb:4 C:4 F:4 Dm:4 Gm:4 A7:4 Dm:4 A7:4 "
               "F:4 C:4 Dm:4 Bb:4 Gm:4 C:4 F:4 A7:4 Dm:4 Bb:4 Gm:4 A7:4 Dm:4 Gm:4 A7:4 Dm:4",
     .bass = B::RootFifth,
     .accomp = A::Arp,
     .drums = D::Rock,
     .pal = {.lead = kEPiano, .lead2 = kStrings, .harmony = kFlute, .bass = kBass, .pad = kStrings, .arp = kPluck},
     .minor = true,
     .seed = 33},
    // 34
    {.title = "Yankee Doodle (traditional)",
     .bpm = 132,
     .beatsPerBar = 4,
     .melody = "g4:8 g4:8 a4:8 b4:8 g4:8 b4:8 a4:8 d4:8 | g4:8 g4:8 a4:8 b4:8 g4:4 f#4:4 | "
               "g4:8 g4:8 a4:8 b4:8 c5:8 b4:8 a4:8 g4:8 | f#4:8 d4:8 e4:8 f#4:8 g4:4 g4:4 | "
               "e4:8. f#4:16 e4:8 d4:8 e4:8 f#4:8 g4:4 | d4:8. e4:16 d4:8 c4:8 b3:4 d4:4 | "
               "e4:8. f#4:16 e4:8 d4:8 e4:8 f#4:8 g4:8 e4:8 | d4:8 g4:8 f#4:8 a4:8 g4:4 g4:4",
     .chords = "G:2 D:2 G:2 D:2 G:2 C:2 D:2 G:2 C:4 G:4 C:4 D:2 G:2",
     .bass = B::RootFifth,
     .accomp = A::Afterbeat,
     .drums = D::March,
     .pal =
         {.lead = kFlute, .lead2 = kBrass, .harmony = kFlute, .bass = kBass, .pad = kHarpsichord, .arp = kHarpsichord},
     .transpose = 12,
     .seed = 34},
    // 35
    {.title = "La Cucaracha (Mexican folk song)",
     .bpm = 144,
     .beatsPerBar = 4,
     .melody = "c4:8 c4:8 c4:8 f4:4. a4:4 | c4:8 c4:8 c4:8 f4:4. a4:4 | f4:8 f4:8 e4:8 e4:8 d4:8 d4:8 c4:4 | "
               "c4:8 c4:8 c4:8 e4:4. g4:4 | c4:8 c4:8 c4:8 e4:4. g4:4 | c5:8 d5:8 c5:8 bb4:8 a4:8 g4:8 f4:4",
     .chords = "F:4 F:4 C7:4 C7:4 C7:4 C7:2 F:2",
     .bass = B::RootFifth,
     .accomp = A::Afterbeat,
     .drums = D::Latin,
     .pal = {.lead = kBrass, .lead2 = kPluck, .harmony = kBrass, .bass = kBass, .pad = kPluck, .arp = kPluck},
     .transpose = 12,
     .seed = 35},
    // 36
    {.title = "Eine kleine Nachtmusik (W. A. Mozart, 1787)",
     .bpm = 132,
     .beatsPerBar = 4,
     .melody = "g5:4 r:8 d5:8 g5:4 r:8 d5:8 | g5:8 d5:8 g5:8 b5:8 d6:4 r:4 | "
               "c6:4 r:8 a5:8 c6:4 r:8 a5:8 | c6:8 a5:8 f#5:8 a5:8 d5:4 r:4 | "
               "g5:2 g5:8. b5:16 a5:8. g5:16 | g5:8 f#5:8 f#5:2 a5:8. c6:16 | "
               "g5:2 g5:8. b5:16 a5:8. g5:16 | g5:8 f#5:8 e5:8 f#5:8 g5:2",
     .chords = "G:4 G:4 D7:4 D7:4 G:4 D7:4 G:4 D7:2 G:2",
     .bass = B::Root,
     .accomp = A::Alberti,
     .pal = {.lead = kStrings,
             .lead2 = kHarpsichord,
             .harmony = kStrings,
             .bass = kBass,
             .pad = kStrings,
             .arp = kHarpsichord},
     .transpose = -12,
     .seed = 36},
    // 37
    {.title = "Row, Row, Row Your Boat (round)",
     .bpm = 104,
     .beatsPerBar = 2,
     .beatTicks = 144,
     .melody = "c4:4. c4:4. | c4:4 d4:8 e4:4. | e4:4 d4:8 e4:4 f4:8 | g4:2. | "
               "c5:8 c5:8 c5:8 g4:8 g4:8 g4:8 | e4:8 e4:8 e4:8 c4:8 c4:8 c4:8 | g4:4 f4:8 e4:4 d4:8 | c4:2.",
     .chords = "C:2 C:2 C:2 C:2 C:2 C:2 G:2 C:2",
     .bass = B::Root,
     .accomp = A::Block,
     .pal = {.lead = kFlute, .lead2 = kClarinet, .harmony = kBell, .bass = kBass, .pad = kOrgan, .arp = kBell},
     .transpose = 12,
     .roundBars = 2,
     .seed = 37},
    // 38
    {.title = "Lullaby (J. Brahms, 1868)",
     .bpm = 84,
     .beatsPerBar = 3,
     .melody = "r:2 e4:8 e4:8 | g4:2 e4:8 e4:8 | g4:2 e4:8 g4:8 | c5:4 b4:4. a4:8 | a4:4 g4:4 d4:8 e4:8 | "
               "f4:4 d4:4 d4:8 e4:8 | f4:2 d4:8 f4:8 | b4:8 a4:8 g4:4 b4:4 | c5:2 c4:8 c4:8 | c5:2 a4:8 f4:8 | "
               "g4:2 e4:8 c4:8 | f4:4 g4:4 a4:4 | g4:2 c4:8 c4:8 | c5:2 a4:8 f4:8 | g4:2 e4:8 c4:8 | "
               "f4:4 e4:4 d4:4 | c4:2.",
     .chords = "C:3 C:3 C:3 C:3 G7:3 G7:3 G7:3 G7:3 C:3 F:3 C:3 F:3 C:3 F:3 C:3 G7:3 C:3",
     .bass = B::Waltz,
     .accomp = A::Arp,
     .pal = {.lead = kBell, .lead2 = kFlute, .harmony = kFlute, .bass = kBass, .pad = kStrings, .arp = kEPiano},
     .transpose = 12,
     .seed = 38},
};

}  // namespace

// Tune numbers start at 1, so tune 1 is kSongs[0], and there is no range check: the caller must
// stay within 1-38. The loop in main() runs to quib::kTuneCount, so that count and this table have
// to change together. The reference is to a constant that lives as long as the program; main()
// copies it before filling in the attenuation, and the copy's text pointers stay valid because
// they point at string literals.
const SongDef& Song(int tune) { return kSongs[tune - 1]; }

}  // namespace musicgen
