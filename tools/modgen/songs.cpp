/*
 * Composes the demo modules in memory: strings of the note language go to Part with a channel and
 * an absolute start row, and the filled Song is returned. Samples are registered before any part
 * is written, because the text picks an instrument by the number AddSample returned, and the drum
 * map is set before drum letters are used. Voices are tied together only by arithmetic: the
 * lengths in a string must add up to the rows its section covers, or that channel drifts against
 * the others. Speed and tempo go in after the notes of their row, and DemoSongs pairs the results
 * with file names.
 */
#include "songs.h"

#include <map>
#include <sstream>

#include "synth.h"

namespace modgen {

namespace {

// Samples, rows and drums start empty. patternRows should hold whole bars: the songs with
// twelve-row bars pass 48 (four bars), those with sixteen-row bars keep 64. An empty tag selects
// the 15-sample layout.
Song NewSong(const std::string& title, const std::string& tag, int channels, int patternRows = 64) {
  Song s;
  s.title = title;
  s.tag = tag;
  s.channels = channels;
  s.patternRows = patternRows;
  return s;
}

// One figure per chord name: "Am G" with {"Am": "...", "G": "..."}.
std::string ByChord(const std::string& chords, const std::map<std::string, std::string>& figure) {
  // Splits on blanks, so a key may be longer than one chord, such as "GC" for a bar shared by two.
  // The result starts with a blank and can follow "@3" directly, while plain note text needs its
  // own blank there. A name missing from the map makes at() throw std::out_of_range. With "Am G"
  // and one-bar figures of 16 rows the text lasts 32 rows, so a map's figures must agree in
  // length.
  std::istringstream in(chords);
  std::string c, out;
  while (in >> c) out += " " + figure.at(c);
  return out;
}

// Both values use effect F, which players tell apart by size: below 32 sets the ticks per row,
// from 32 up the tempo. The row therefore needs two channels with a free effect slot, which is why
// the songs call this after their notes are in. At speed 6 a tempo of T gives 4T rows a minute, so
// a four-row beat runs at T beats per minute.
void SpeedTempo(Song& s, int row, int speed, int tempo) {
  Global(s, row, 0xF, speed);
  Global(s, row, 0xF, tempo);
}

// ---------------------------------------------------------------------------
// Pachelbel: the ground bass and its eight chords, two beats each.
Song Canon() {
  // One pass of the ground is eight notes of 8 rows, exactly one 64-row pattern, so a variation
  // can be placed by its pattern number alone. Every melodic string below also totals 64: 8 x 8,
  // 16 x 4, 32 x 2 or 64 x 1 rows.
  Song s = NewSong("Canon in D", "M.K.", 4);
  int bass = AddSample(s, Bass("cello - synth bass"));
  int pad = AddSample(s, Pad("strings - pad"));
  int harp = AddSample(s, Pluck("harp - plucked", 0.55, 1.5));
  int violin = AddSample(s, SawLead("violin - saw lead"));
  int flute = AddSample(s, Flute("flute - triangle"));
  // AddSample numbers from 1 and the vector from 0, hence the minus one here and in the other
  // songs. Samples not listed keep the volume they were made with.
  s.samples[pad - 1].volume = 36;
  s.samples[harp - 1].volume = 44;
  s.samples[violin - 1].volume = 48;
  s.samples[flute - 1].volume = 44;
  const std::string ground = "d3:8 a2:8 b2:8 f#2:8 g2:8 d2:8 g2:8 a2:8";
  const std::string broken =
      "l2 d4 f#4 a4 f#4 c#4 e4 a4 e4 b3 d4 f#4 d4 a3 c#4 f#4 c#4 "
      "b3 d4 g4 d4 a3 d4 f#4 d4 b3 d4 g4 d4 c#4 e4 a4 e4";
  const std::string halves = "f#5:8~ e5:8~ d5:8~ c#5:8~ b4:8~ a4:8~ b4:8~ c#5:8~";
  const std::string quarters = "l4 d5 f#5 a5 g5 f#5 d5 f#5 e5 d5 b4 d5 a5 g5 b5 a5 g5";
  const std::string quartersLow = "l4 d4 f#4 a4 g4 f#4 d4 f#4 e4 d4 b3 d4 a4 g4 b4 a4 g4";
  const std::string eighths =
      "l2 f#5 d5 e5 f#5 e5 c#5 d5 e5 d5 b4 c#5 d5 c#5 a4 b4 c#5 "
      "b4 g4 a4 b4 a4 f#4 g4 a4 b4 g4 a4 b4 c#5 a4 b4 c#5";
  const std::string eighthsLow =
      "l2 f#4 d4 e4 f#4 e4 c#4 d4 e4 d4 b3 c#4 d4 c#4 a3 b3 c#4 "
      "b3 g3 a3 b3 a3 f#3 g3 a3 b3 g3 a3 b3 c#4 a3 b3 c#4";
  // Each chord figure has four one-row notes and is played twice, filling the 8 rows of its bass
  // note. Rep puts blanks only between its copies, so the joins between chords add their own.
  const std::string sixteenths = "l1 " + Rep("d5 f#5 a5 f#5", 2) + " " + Rep("c#5 e5 a5 e5", 2) + " " +
                                 Rep("d5 f#5 b5 f#5", 2) + " " + Rep("c#5 f#5 a5 f#5", 2) + " " +
                                 Rep("d5 g5 b5 g5", 2) + " " + Rep("d5 f#5 a5 f#5", 2) + " " + Rep("d5 g5 b5 g5", 2) +
                                 " " + Rep("c#5 e5 a5 e5", 2);
  const std::string padLine = "a4:8 a4:8 f#4:8 f#4:8 g4:8 f#4:8 g4:8 e4:8";
  const std::string padHalves = "f#4:8 e4:8 d4:8 c#4:8 b3:8 a3:8 b3:8 c#4:8";
  for (int p = 0; p < 8; ++p) Part(s, 0, p * 64, "@" + std::to_string(bass) + " " + ground);
  for (int p = 0; p < 8; ++p) Part(s, 2, p * 64, "@" + std::to_string(harp) + " " + broken);
  // Places one variation at the start of pattern p. The instrument arrives as text because it is
  // pasted behind the "@".
  auto at = [&](int ch, int p, const std::string& inst, const std::string& text) {
    Part(s, ch, p * 64, "@" + inst + " " + text);
  };
  const std::string P = std::to_string(pad), V = std::to_string(violin), F = std::to_string(flute);
  // Channel 3 leads and channel 1 answers. In patterns 2 to 4 channel 1 repeats, an octave lower,
  // what the violin played one pattern earlier: halves, then quarters, then eighths. Moving a
  // violin entry therefore means moving its answer as well.
  at(1, 0, P, padLine);
  at(3, 1, V, halves);
  at(1, 1, P, padLine);
  at(3, 2, V, quarters);
  at(1, 2, P, padHalves);
  at(3, 3, V, eighths);
  at(1, 3, F, quartersLow);
  at(3, 4, V, sixteenths);
  at(1, 4, F, eighthsLow);
  at(3, 5, V, halves);
  at(1, 5, F, quarters);
  at(3, 6, V, eighths);
  at(1, 6, F, quartersLow);
  at(3, 7, V, quarters);
  at(1, 7, P, padHalves);
  // The last chord, held and faded.
  Part(s, 0, 8 * 64, "@" + std::to_string(bass) + " d2:24 -:16\\2 r:8");
  // The doubled backslash is C++ escaping; Part receives \2, a volume slide down on the held note.
  // The slide runs for 16 rows and the closing rest then sets volume 0. The chord takes 24 + 16 +
  // 8 = 48 rows, which SongRows rounds up to a ninth whole pattern.
  Part(s, 1, 8 * 64, "@" + P + " f#4:24 -:16\\2 r:8");
  Part(s, 2, 8 * 64, "@" + std::to_string(harp) + " l2 d4 f#4 a4 d5 a4:16");
  Part(s, 3, 8 * 64, "@" + V + " d5:24~ -:16\\2 r:8");
  SpeedTempo(s, 0, 6, 110);
  return s;
}

// ---------------------------------------------------------------------------
// Grieg, Peer Gynt: the flute's sunrise theme in 6/8, four bars a pattern.
Song MorningMood() {
  Song s = NewSong("Morning Mood", "6CHN", 6, 48);
  // A bar of 6/8 is twelve rows here, an eighth note being two, so the 48-row pattern holds four
  // bars.
  int flute = AddSample(s, Flute("flute - triangle", 16));
  int oboe = AddSample(s, SquareLead("oboe - narrow square", 0.3));
  int pad = AddSample(s, Pad("strings - pad"));
  int bass = AddSample(s, Bass("bass - synth"));
  int harp = AddSample(s, Pluck("harp - plucked", 0.5, 1.4));
  s.samples[oboe - 1].volume = 40;
  s.samples[pad - 1].volume = 30;
  s.samples[harp - 1].volume = 34;
  s.samples[flute - 1].volume = 56;
  // The theme: sol mi re do re mi, six bars of twelve rows.
  auto theme = [](const std::string& o1, const std::vector<std::string>& n) {
    // n: sol mi re do la (with octaves)
    (void)o1;
    // The list is read by position: sol, mi, re, do, la. Each name carries its own octave because
    // the octave number changes at C, so the caller must write out where the line crosses it, as
    // with b5 and c#6.
    const std::string& sol = n[0];
    const std::string& mi = n[1];
    const std::string& re = n[2];
    const std::string& doh = n[3];
    const std::string& la = n[4];
    // The six bars of twelve rows make 72, the distance between statements below. The first bar,
    // for instance, is 4 + 2 + 4 + 2. The rhythm is fixed here, and only the pitches come from the
    // caller.
    return sol + ":4~ " + mi + ":2 " + re + ":4 " + doh + ":2 | " + re + ":4 " + mi + ":2 " + sol + ":4~ " + mi +
           ":2 | " + re + ":4 " + doh + ":2 " + re + ":4 " + mi + ":2 | " + sol + ":4 " + mi + ":2 " + sol + ":4 " +
           la + ":2 | " + mi + ":4 " + la + ":2 " + sol + ":4 " + mi + ":2 | " + re + ":4 " + doh + ":8~";
  };
  const std::string inE5 = theme("", {"b5", "g#5", "f#5", "e5", "c#6"});
  const std::string inE4 = theme("", {"b4", "g#4", "f#4", "e4", "c#5"});
  const std::string inB5 = theme("", {"f#6", "d#6", "c#6", "b5", "g#6"});
  // Harmony by half bars (six rows).
  const std::string harmE = "E E E E E E E A A E B E";
  // The same progression as harmE moved up a fifth: E becomes B, A becomes E and B becomes F#.
  // Twelve half bars of 6 rows cover the 72 rows of one statement.
  const std::string harmB = "B B B B B B B E E B F# B";
  const std::map<std::string, std::string> harpFig = {
      {"E", "l2 e4 g#4 b4"}, {"B", "l2 b3 d#4 f#4"}, {"A", "l2 a3 c#4 e4"}, {"F#", "l2 f#3 a#3 c#4"}};
  const std::map<std::string, std::string> bassFig = {{"E", "e2:6"}, {"B", "b2:6"}, {"A", "a2:6"}, {"F#", "f#2:6"}};
  const std::map<std::string, std::string> padFig = {{"E", "g#4:6"}, {"B", "f#4:6"}, {"A", "a4:6"}, {"F#", "f#4:6"}};
  const std::string H = "@" + std::to_string(harp), B = "@" + std::to_string(bass), P = "@" + std::to_string(pad);
  // Bars 1-2: the morning haze; then four statements of the theme.
  int row = Part(s, 5, 0, H + ByChord("E E E E", harpFig));
  Part(s, 3, 0, P + " e4:24");
  Part(s, 4, 0, B + " e2:24");
  // The introduction is four half bars, so Part returns row 24, and the pad and bass notes of 24
  // rows end there too. Statements then start at 24, 96, 168 and 240; the harmony for the third is
  // in B to match inB5.
  const int start = row;
  const std::string harm[4] = {harmE, harmE, harmB, harmE};
  for (int k = 0; k < 4; ++k) {
    int at = start + k * 72;
    Part(s, 5, at, H + ByChord(harm[k], harpFig));
    Part(s, 4, at, B + ByChord(harm[k], bassFig));
    Part(s, 3, at, P + ByChord(harm[k], padFig));
  }
  Part(s, 0, start, "@" + std::to_string(flute) + " " + inE5);
  Part(s, 1, start + 72, "@" + std::to_string(oboe) + " " + inE4);
  // While the oboe has the theme, the flute rests for its first three bars (36 rows) and adds a
  // line over the other three, again 72 rows in all. The oboe does likewise in the third statement
  // with 60 + 12.
  Part(s, 0, start + 72, "@" + std::to_string(flute) + " r:36 b5:4 g#5:2 f#5:4 e5:2 f#5:12 e5:12~");
  Part(s, 0, start + 144, "@" + std::to_string(flute) + " " + inB5);
  Part(s, 1, start + 144, "@" + std::to_string(oboe) + " r:60 d#5:12");
  Part(s, 0, start + 216, "@" + std::to_string(flute) + " " + inE5);
  Part(s, 1, start + 216, "@" + std::to_string(oboe) + " " + inE4);
  Part(s, 2, start + 216, P + " e5:24 c#5:24 b4:24");
  // The ending: the tonic held and let go.
  int end = start + 288;
  // All six voices last 36 rows from here: 16 + 8 + 12 for the held notes, and 4 x 2 + 28 for the
  // harp.
  Part(s, 0, end, "@" + std::to_string(flute) + " e6:16~ -:8\\3 r:12");
  Part(s, 1, end, "@" + std::to_string(oboe) + " g#4:16 -:8\\3 r:12");
  Part(s, 2, end, P + " b4:16 -:8\\3 r:12");
  Part(s, 3, end, P + " g#4:16 -:8\\3 r:12");
  Part(s, 4, end, B + " e2:16 -:8\\3 r:12");
  Part(s, 5, end, H + " l2 e4 g#4 b4 e5 b4:28");
  SpeedTempo(s, 0, 6, 90);
  return s;
}

// ---------------------------------------------------------------------------
// Beethoven, Ninth Symphony: the 15-sample, effect-free way (old trackers
// knew no more).
Song OdeToJoy() {
  // The empty tag asks for the 15-sample layout, which the six samples fit. No part uses an effect
  // mark and no speed or tempo is set, so playback runs at the player's defaults, customarily
  // speed 6 and tempo 125.
  Song s = NewSong("Ode to Joy", "", 4);
  int lead = AddSample(s, SquareLead("lead - square"));
  int bass = AddSample(s, Bass("bass - synth"));
  int organ = AddSample(s, Organ("organ - drawbar"));
  int kick = AddSample(s, Kick("kick"));
  int snare = AddSample(s, Snare("snare"));
  int hat = AddSample(s, HiHat("hihat - closed", 0.06));
  s.samples[organ - 1].volume = 34;
  s.samples[hat - 1].volume = 30;
  s.samples[lead - 1].volume = 52;
  // The 60 replaces Drum's default note of 72; volume stays at its default of -1. Letters not in
  // this map have no drum to stand for, so extend it before using a new one in a part.
  s.drums = {{'k', {kick, 60}}, {'s', {snare, 60}}, {'h', {hat, 60}}};
  const std::string melody =
      "l4 e5 e5 f5 g5 | g5 f5 e5 d5 | c5 c5 d5 e5 | e5:6 d5:2 d5:8 | "
      "e5 e5 f5 g5 | g5 f5 e5 d5 | c5 c5 d5 e5 | d5:6 c5:2 c5:8 | "
      "d5 d5 e5 c5 | d5 e5:2 f5:2 e5 c5 | d5 e5:2 f5:2 e5 d5 | c5 d5 g4:8 | "
      "e5 e5 f5 g5 | g5 f5 e5 d5 | c5 c5 d5 e5 | d5:6 c5:2 c5:8";
  // Sixteen names for the melody's sixteen bars. "GC" is one key for a bar that changes chord
  // halfway, and its figures split 8 + 8 rows, so it still fills the same 16 rows as "C" or "G".
  const std::string chords = "C G C G C G C GC G C G C C G C GC";
  const std::map<std::string, std::string> bassFig = {
      {"C", "l4 c3 g2 c3 g2"}, {"G", "l4 g2 d3 g2 d3"}, {"GC", "l4 g2 d3 c3:8"}};
  const std::map<std::string, std::string> organHeld = {{"C", "e4:16"}, {"G", "d4:16"}, {"GC", "d4:8 e4:8"}};
  const std::map<std::string, std::string> organArp = {
      {"C", "l4 c4 e4 g4 e4"}, {"G", "l4 b3 d4 g4 d4"}, {"GC", "l4 b3 d4 c4 e4"}};
  const std::string L = "@" + std::to_string(lead), B = "@" + std::to_string(bass), O = "@" + std::to_string(organ);
  Part(s, 0, 0, L + " " + melody);
  Part(s, 1, 0, B + ByChord(chords, bassFig));
  Part(s, 2, 0, O + ByChord(chords, organHeld));
  Part(s, 3, 0, Rep("k:4 h:4 s:4 h:4", 16));
  // The second pass starts at row 256, after 16 bars of 16 rows. Melody and bass repeat unchanged;
  // the organ turns from held notes to broken chords and the drums double their pace. Fifteen bars
  // of the beat plus a fill of 2 + 2 + 2 + 2 + 8 rows make up the 256 again.
  Part(s, 0, 256, L + " " + melody);
  Part(s, 1, 256, B + ByChord(chords, bassFig));
  Part(s, 2, 256, O + ByChord(chords, organArp));
  Part(s, 3, 256, Rep("k:2 h:2 h:2 h:2 s:2 h:2 k:2 h:2", 15) + " k:2 h:2 s:2 s:2 k:8");
  return s;
}

// ---------------------------------------------------------------------------
// Greensleeves (English, 16th century): lute and recorder in 3/4.
Song Greensleeves() {
  Song s = NewSong("Greensleeves", "FLT4", 4, 48);
  int lute = AddSample(s, Pluck("lute - plucked", 0.6, 1.5));
  int recorder = AddSample(s, Flute("recorder - triangle"));
  int bass = AddSample(s, Bass("bass - synth"));
  int pad = AddSample(s, Pad("viols - pad"));
  s.samples[pad - 1].volume = 26;
  s.samples[recorder - 1].volume = 50;
  const std::string verse =
      "c5:8 d5:4 | e5:6 f5:2 e5:4 | d5:8 b4:4 | g4:6 a4:2 b4:4 | c5:8 a4:4 | a4:6 g#4:2 a4:4 | b4:8 g#4:4 | e4:8 a4:4 "
      "| "
      "c5:8 d5:4 | e5:6 f5:2 e5:4 | d5:8 b4:4 | g4:6 a4:2 b4:4 | c5:6 b4:2 a4:4 | g#4:6 f#4:2 g#4:4 | a4:12 | a4:12";
  const std::string chorus =
      "g5:12~ | g5:6 f#5:2 e5:4 | d5:8 b4:4 | g4:6 a4:2 b4:4 | c5:8 a4:4 | a4:6 g#4:2 a4:4 | b4:8 g#4:4 | e4:12 | "
      "g5:12~ | g5:6 f#5:2 e5:4 | d5:8 b4:4 | g4:6 a4:2 b4:4 | c5:6 b4:2 a4:4 | g#4:6 f#4:2 g#4:4 | a4:12~ | a4:12\\2";
  // Thirty-two chords of one bar each, 16 for the verse and 16 for the chorus. Each figure in the
  // three maps must last 12 rows: six notes of 2, or one of 12.
  const std::string harm =
      "Am Am G G Am E E Am Am Am G G Am E Am Am "
      "C G G Em Am E E E C G G Em Am E Am Am";
  const std::map<std::string, std::string> arp = {{"Am", "l2 a3 c4 e4 a4 e4 c4"},
                                                  {"G", "l2 g3 b3 d4 g4 d4 b3"},
                                                  {"E", "l2 e3 g#3 b3 e4 b3 g#3"},
                                                  {"C", "l2 c4 e4 g4 c5 g4 e4"},
                                                  {"Em", "l2 e3 g3 b3 e4 b3 g3"}};
  const std::map<std::string, std::string> roots = {
      {"Am", "a2:12"}, {"G", "g2:12"}, {"E", "e2:12"}, {"C", "c3:12"}, {"Em", "e2:12"}};
  const std::map<std::string, std::string> pads = {
      {"Am", "c4:12"}, {"G", "b3:12"}, {"E", "b3:12"}, {"C", "e4:12"}, {"Em", "g3:12"}};
  const std::string L = "@" + std::to_string(lute), R = "@" + std::to_string(recorder);
  // An introductory bar of Am, the melody's upbeat on its last beat.
  Part(s, 1, 0, L + ByChord("Am", arp));
  Part(s, 2, 0, "@" + std::to_string(bass) + " a2:12");
  // The upbeat fills rows 8 to 11, the last beat of the introductory bar, so the verse enters on
  // the downbeat at row 12. This shifts the whole tune by a bar: bar n of the verse, counted from
  // 0, starts at 12 + n * 12, and the chorus at 204.
  Part(s, 0, 8, L + " a4:4");
  Part(s, 0, 12, L + " " + verse);
  Part(s, 0, 12 + 16 * 12, R + " " + chorus);
  Part(s, 1, 12, L + ByChord(harm, arp));
  Part(s, 2, 12, "@" + std::to_string(bass) + ByChord(harm, roots));
  // The viols enter at the verse's second half, row 108, and play 8 + 16 = 24 chords to reach the
  // same end as the other voices, row 396. The list is separate from harm, so a changed chord must
  // be changed in both.
  Part(s, 3, 12 + 8 * 12,
       "@" + std::to_string(pad) + ByChord("Am Am G G Am E Am Am C G G Em Am E E E C G G Em Am E Am Am", pads));
  int end = 12 + 32 * 12;
  Part(s, 1, end, L + " l2 a3 c4 e4 a4 c5 e5:14");
  Part(s, 2, end, "@" + std::to_string(bass) + " a2:12 -:8\\4 r:4");
  Part(s, 3, end, "@" + std::to_string(pad) + " e4:12 -:8\\4 r:4");
  SpeedTempo(s, 0, 6, 110);
  return s;
}

// ---------------------------------------------------------------------------
// Grieg, Peer Gynt: In the Hall of the Mountain King, ever faster.
Song MountainKing() {
  // This title fills the 20 bytes a title may have; a longer one would not fit.
  Song s = NewSong("Hall of the Mtn King", "8CHN", 8);
  int bassoon = AddSample(s, Bass("bassoon - synth bass"));
  int pizz = AddSample(s, Pluck("strings - pizzicato", 0.5, 0.6));
  int lead = AddSample(s, SawLead("lead - saw"));
  int pad = AddSample(s, Pad("brass - pad"));
  int kick = AddSample(s, Kick("kick"));
  int snare = AddSample(s, Snare("snare"));
  int hat = AddSample(s, HiHat("hihat - closed", 0.05));
  int crash = AddSample(s, Crash("crash - cymbal"));
  s.samples[pad - 1].volume = 28;
  s.samples[hat - 1].volume = 28;
  s.samples[lead - 1].volume = 44;
  s.samples[crash - 1].volume = 40;
  s.drums = {{'k', {kick, 60}}, {'s', {snare, 60}}, {'h', {hat, 60}}, {'x', {crash, 60}}};
  // The theme in B minor, and a fifth up; eighths are two rows.
  auto theme = [](int shift, int octave) {
    // Names of the B minor theme, shifted by a fifth when asked.
    const char* b[] = {"b", "c#", "d", "e", "f#", "f", "c", "a"};
    // Same order of degrees as the row above, built on F#. At an equal octave argument this
    // version starts below the other, on f#2 against b2 for octave 2.
    const char* f[] = {"f#", "g#", "a", "b", "c#", "c", "g", "e"};
    // Only zero or non-zero matters: shift picks a table and is not a distance in semitones.
    const char** n = shift ? f : b;
    auto o = [&](int i, int up) {
      // Octave of each degree: in B minor, B and C# start low.
      static constexpr int kUpB[] = {0, 1, 1, 1, 1, 1, 1, 1};
      static constexpr int kUpF[] = {0, 0, 0, 0, 1, 1, 0, 1};
      // Octave numbers change at C, not at the root, so a degree whose name lies past that point
      // needs one more. With octave 2, unshifted, the theme opens b2 c#3 d3 e3 f#3; shifted, it
      // opens f#2 g#2 a2 b2 c#3. The up argument adds a further octave and is used for the high
      // root in the third bar. A changed note name needs its table entry checked too.
      int base = octave + (shift ? kUpF[i] : kUpB[i]) + up;
      return std::string(n[i]) + std::to_string(base);
    };
    // degrees: 0 root, 1 2nd, 2 3rd, 3 4th, 4 5th, 5 raised 4th, 6 flat 2nd, 7 7th
    return o(0, 0) + ":2 " + o(1, 0) + ":2 " + o(2, 0) + ":2 " + o(3, 0) + ":2 " + o(4, 0) + ":2 " + o(2, 0) + ":2 " +
           o(4, 0) + ":4 | " + o(5, 0) + ":2 " + o(1, 0) + ":2 " + o(5, 0) + ":4 " + o(3, 0) + ":2 " + o(6, 0) + ":2 " +
           o(3, 0) + ":4 | " + o(0, 0) + ":2 " + o(1, 0) + ":2 " + o(2, 0) + ":2 " + o(3, 0) + ":2 " + o(4, 0) + ":2 " +
           o(2, 0) + ":2 " + o(4, 0) + ":2 " + o(0, 1) + ":2 | " + o(7, 0) + ":2 " + o(4, 0) + ":2 " + o(2, 0) + ":2 " +
           o(4, 0) + ":2 " + o(7, 0) + ":8";
  };
  // One tempo for each of the eight patterns and a ninth for the final blows. They must stay from
  // 32 to 255: lower values would be read as a speed, and the effect has one byte. At speed 6 a
  // 64-row pattern lasts 9.6 seconds at tempo 100 but about 4.4 at 220.
  const int tempos[9] = {100, 112, 125, 140, 156, 175, 196, 220, 240};
  const bool fifth[8] = {false, false, true, false, false, true, false, false};
  const std::string Bs = "@" + std::to_string(bassoon), Pz = "@" + std::to_string(pizz),
                    Ld = "@" + std::to_string(lead), Pd = "@" + std::to_string(pad);
  // Every pass is one statement of the theme, four bars of 16 rows. Voices join by pattern number
  // and then stay, apart from the crash; a part not yet due is simply not written, and since start
  // rows are absolute this moves nothing else.
  for (int p = 0; p < 8; ++p) {
    int at = p * 64, sh = fifth[p] ? 1 : 0;
    Part(s, 0, at, Bs + " " + theme(sh, 2));
    if (p >= 1) Part(s, 1, at, Pz + " " + theme(sh, 3));
    // The lead rises an octave from the fifth pattern on, but stays at octave 3 in the shifted
    // pattern 5.
    if (p >= 2) Part(s, 2, at, Ld + " " + theme(sh, p >= 4 && !sh ? 4 : 3));
    if (p >= 3) Part(s, 3, at, Pd + (sh ? " a4:16 g#4:8 g4:8 a4:16 c#5:16" : " d4:16 c#4:8 c4:8 d4:16 f#4:16"));
    if (p >= 1) Part(s, 4, at, Rep("k:4", 16));
    if (p >= 3) Part(s, 5, at, Rep("r:4 s:4", 8));
    if (p >= 4) Part(s, 6, at, Rep("h:2", 32));
    if (p == 2 || p == 4 || p == 6) Part(s, 7, at, "x:64");
    // Comes after this pattern's parts, so that Global can look for a channel the notes have left
    // free.
    Global(s, at, 0xF, tempos[p]);
  }
  // The final blows.
  int end = 8 * 64;
  Part(s, 0, end, Bs + " b2:4 r:4 f#2:4 r:4 b2:4 r:44");
  Part(s, 1, end, Pz + " b3:4 r:4 f#3:4 r:4 b3:4 r:44");
  Part(s, 2, end, Ld + " b4:4 r:4 f#4:4 r:4 b4:12 -:8\\8 r:28");
  Part(s, 3, end, Pd + " d4:4 r:4 c#4:4 r:4 d4:12 -:8\\8 r:28");
  Part(s, 4, end, "k:4 r:4 k:4 r:4 k:4 r:44");
  Part(s, 5, end, "s:4 r:4 s:4 r:4 s:4 r:44");
  Part(s, 7, end, "x:64");
  Global(s, end, 0xF, tempos[8]);
  // The speed shares row 0 with the first tempo and so needs a second free channel; only the
  // bassoon has notes on that row. It holds for the whole song, as the later F effects all change
  // the tempo.
  Global(s, 0, 0xF, 6);
  return s;
}

// ---------------------------------------------------------------------------
// Minuet in G (from the Notebook for Anna Magdalena Bach).
Song Minuet() {
  Song s = NewSong("Minuet in G", "M.K.", 4, 48);
  int harpsi = AddSample(s, Pluck("harpsichord - pluck", 0.8, 1.0));
  int bass = AddSample(s, Pluck("harpsichord - bass", 0.7, 1.2, 64));
  int flute = AddSample(s, Flute("flute - triangle"));
  s.samples[flute - 1].volume = 34;
  s.samples[bass - 1].volume = 48;
  // The four melody strings are joined without separators further down, so the trailing blank
  // after the bar line matters: without it the last word of one would run into the first of the
  // next. Each holds eight bars of 12 rows, and the whole tune is 384 rows, exactly eight
  // patterns.
  const std::string a1 =
      "d5:4 g4:2 a4:2 b4:2 c5:2 | d5:4 g4:4 g4:4 | e5:4 c5:2 d5:2 e5:2 f#5:2 | g5:4 g4:4 g4:4 | "
      "c5:4 d5:2 c5:2 b4:2 a4:2 | b4:4 c5:2 b4:2 a4:2 g4:2 | f#4:4 g4:2 a4:2 b4:2 g4:2 | a4:12 | ";
  const std::string a2 =
      "d5:4 g4:2 a4:2 b4:2 c5:2 | d5:4 g4:4 g4:4 | e5:4 c5:2 d5:2 e5:2 f#5:2 | g5:4 g4:4 g4:4 | "
      "c5:4 d5:2 c5:2 b4:2 a4:2 | b4:4 c5:2 b4:2 a4:2 g4:2 | a4:4 b4:2 a4:2 g4:2 f#4:2 | g4:12 | ";
  const std::string b1 =
      "b5:4 g5:2 a5:2 b5:2 g5:2 | a5:4 d5:2 e5:2 f#5:2 d5:2 | g5:4 e5:2 f#5:2 g5:2 d5:2 | c#5:4 b4:2 c#5:2 a4:4 | "
      "a4:2 b4:2 c#5:2 d5:2 e5:2 f#5:2 | g5:4 f#5:4 e5:4 | f#5:4 a4:4 c#5:4 | d5:12 | ";
  const std::string b2 =
      "d5:4 g4:2 f#4:2 g4:4 | e5:4 g4:2 f#4:2 g4:4 | d5:4 c5:4 b4:4 | a4:2 g4:2 f#4:2 g4:2 a4:4 | "
      "d4:2 e4:2 f#4:2 g4:2 a4:2 b4:2 | c5:4 b4:4 a4:4 | b4:2 d5:2 g4:4 f#4:4 | g4:12\\1";
  const std::string bassA =
      "g3:8 a3:4 | b3:12 | c4:12 | b3:12 | a3:12 | g3:12 | d4:4 b3:4 g3:4 | d4:4 d3:4 c4:4 | "
      "b3:8 a3:4 | b3:4 g3:8 | c4:12 | b3:4 c4:4 b3:4 | a3:4 g3:4 a3:4 | d3:4 b3:4 g3:4 | c4:4 d4:4 d3:4 | g3:8 g2:4 "
      "| ";
  const std::string bassB =
      "g3:12 | f#3:12 | e3:8 g3:4 | a3:8 a2:4 | a3:12 | b3:4 a3:4 g3:4 | a3:4 a2:4 c#3:4 | d3:4 a2:4 d3:4 | "
      "b3:12 | c4:12 | b3:4 a3:4 g3:4 | d4:4 d3:4 f#3:4 | e3:12 | c3:4 d3:4 d2:4 | g2:4 d3:4 d2:4 | g2:12";
  const std::string H = "@" + std::to_string(harpsi), Bs = "@" + std::to_string(bass);
  Part(s, 0, 0, H + " " + a1 + a2 + b1 + b2);
  Part(s, 1, 0, Bs + " " + bassA + bassB);
  // The flute doubles the second half an octave down.
  Part(s, 2, 16 * 12,
       "@" + std::to_string(flute) + " r:1 " +
           "b4:4 g4:2 a4:2 b4:2 g4:2 | a4:4 d4:2 e4:2 f#4:2 d4:2 | g4:4 e4:2 f#4:2 g4:2 d4:2 | c#4:4 b3:2 c#4:2 a3:4 | "
           "a3:2 b3:2 c#4:2 d4:2 e4:2 f#4:2 | g4:4 f#4:4 e4:4 | f#4:4 a3:4 c#4:4 | d4:11");
  // The closing chord.
  Part(s, 2, 31 * 12, H + " b3:12");
  // Channel 3 sounds only in this last bar. Together with the melody's g4, the bass's g2 and the
  // b3 on channel 2 it completes a G major chord.
  Part(s, 3, 31 * 12, H + " d4:12");
  SpeedTempo(s, 0, 6, 120);
  return s;
}

// ---------------------------------------------------------------------------
// What Shall We Do with the Drunken Sailor (sea shanty), with a backbeat.
Song DrunkenSailor() {
  Song s = NewSong("Drunken Sailor", "M.K.", 4);
  int saw = AddSample(s, SawLead("lead - saw"));
  int bass = AddSample(s, Bass("bass - synth"));
  int square = AddSample(s, SquareLead("chords - square"));
  int kick = AddSample(s, Kick("kick"));
  int snare = AddSample(s, Snare("snare"));
  int hat = AddSample(s, HiHat("hihat - closed", 0.05));
  s.samples[square - 1].volume = 30;
  s.samples[hat - 1].volume = 30;
  s.drums = {{'k', {kick, 60}}, {'s', {snare, 60}}, {'h', {hat, 60}}};
  const std::string verse =
      "a4:4 a4:2 a4:2 a4:4 a4:2 a4:2 | a4:4 d4:4 f4:4 a4:4 | g4:4 g4:2 g4:2 g4:4 g4:2 g4:2 | g4:4 c4:4 e4:4 g4:4 | "
      "a4:4 a4:2 a4:2 a4:4 a4:2 a4:2 | a4:4 b4:4 c5:4 d5:4 | c5:4 a4:4 g4:4 e4:4 | d4:8 d4:8 | ";
  const std::string chorus =
      "a4:8~ a4:8~ | a4:4 d4:4 f4:4 a4:4 | g4:8~ g4:8~ | g4:4 c4:4 e4:4 g4:4 | "
      "a4:8~ a4:8~ | a4:4 b4:4 c5:4 d5:4 | c5:4 a4:4 g4:4 e4:4 | d4:8 d4:8 | ";
  const std::string harm = "Dm Dm C C Dm Dm C Dm Dm Dm C C Dm Dm C Dm";
  const std::map<std::string, std::string> bassFig = {{"Dm", "l4 d3 a2 d3 a2"}, {"C", "l4 c3 g2 c3 g2"}};
  // The rest comes first, so the stabs fall between the beats. The arpeggio digits are semitones
  // above the note: 3 and 7 make a minor triad (d, f, a), 4 and 7 a major one (c, e, g), so one
  // channel can carry a whole chord.
  const std::map<std::string, std::string> stabs = {{"Dm", Rep("r:2 d4:2^37", 4)}, {"C", Rep("r:2 c4:2^47", 4)}};
  const std::string beat = "k:2 h:2 s:2 h:2 k:2 h:2 s:2 h:2";
  const std::string Sw = "@" + std::to_string(saw), Sq = "@" + std::to_string(square), B = "@" + std::to_string(bass);
  // A bar of drums and bass to get going.
  Part(s, 3, 0, Rep(beat, 3) + " k:2 h:2 s:2 s:2 s:2 s:2 s:2 s:2");
  // Four chords of 16 rows match the drums' three bars and a fill, and the tune starts at row 64.
  Part(s, 1, 0, B + ByChord("Dm Dm C Dm", bassFig));
  for (int pass = 0; pass < 2; ++pass) {
    int at = 64 + pass * 256;
    // The two instruments trade places on the second pass. The square sample was given volume 30
    // for accompaniment, so it is raised to 52 as the lead, and the saw goes down to 30 behind it.
    // Verse and chorus are eight bars each, 256 rows together, the step between passes.
    Part(s, 0, at, (pass ? Sq + " v52 " : Sw + " ") + verse + chorus);
    Part(s, 1, at, B + ByChord(harm, bassFig));
    Part(s, 2, at, (pass ? Sw + " v30" : Sq) + ByChord(harm, stabs));
    Part(s, 3, at, Rep(beat, 15) + " k:2 h:2 s:2 s:2 k:2 s:2 s:2 s:2");
  }
  int end = 64 + 512;
  // Starts at 576, after the introduction and two passes. The lead's last note slides to d4 and is
  // then faded over 16 rows; each of the three closing parts fills a 64-row pattern.
  Part(s, 0, end, Sw + " d5:8 a4:4 d4:4>20 -:16\\4 r:32");
  Part(s, 1, end, B + " d3:8 r:8 d2:16 r:32");
  Part(s, 3, end, "k:8 s:8 k:16 r:32");
  SpeedTempo(s, 0, 6, 140);
  return s;
}

// ---------------------------------------------------------------------------
// Beethoven: the bagatelle "Fur Elise", in 3/8 (a bar of twelve rows).
Song FurElise() {
  Song s = NewSong("Fur Elise", "M.K.", 4, 48);
  int piano = AddSample(s, Pluck("piano - plucked", 0.6, 1.6));
  int low = AddSample(s, Pluck("piano - left hand", 0.5, 1.6, 64));
  int pad = AddSample(s, Pad("strings - pad"));
  s.samples[pad - 1].volume = 24;
  s.samples[low - 1].volume = 44;
  const std::string head =
      "e5:2 d#5:2 e5:2 b4:2 d5:2 c5:2 | a4:4 r:2 c4:2 e4:2 a4:2 | b4:4 r:2 e4:2 g#4:2 b4:2 | c5:4 r:2 e4:2 e5:2 d#5:2 "
      "| "
      "e5:2 d#5:2 e5:2 b4:2 d5:2 c5:2 | a4:4 r:2 c4:2 e4:2 a4:2 | b4:4 r:2 e4:2 c5:2 b4:2 | ";
  // The head has only seven bars, and the eighth depends on what follows. This ending holds the
  // two upbeat notes that lead back into the head, while end2 climbs through b4, c5 and d5 to the
  // middle section.
  const std::string end1 = "a4:4 r:2 r:2 e5:2 d#5:2 | ";
  const std::string end2 = "a4:4 r:2 b4:2 c5:2 d5:2 | ";
  const std::string middle =
      "e5:6 g4:2 f5:2 e5:2 | d5:6 f4:2 e5:2 d5:2 | c5:6 e4:2 d5:2 c5:2 | b4:4 r:2 e4:2 e5:2 r:2 | "
      "e5:2 d#5:2 e5:2 d#5:2 e5:2 d#5:2 | ";
  const std::string lhHead =
      "r:12 | a2:2 e3:2 a3:2 r:6 | e2:2 e3:2 g#3:2 r:6 | a2:2 e3:2 a3:2 r:6 | r:12 | a2:2 e3:2 a3:2 r:6 | "
      "e2:2 e3:2 g#3:2 r:6 | a2:2 e3:2 a3:2 r:6 | ";
  const std::string lhMiddle =
      "c3:2 g3:2 c4:2 r:6 | g2:2 g3:2 b3:2 r:6 | a2:2 e3:2 a3:2 r:6 | e2:2 e3:2 e4:2 r:6 | r:12 | ";
  const std::string P = "@" + std::to_string(piano), L = "@" + std::to_string(low);
  // Upbeat bar, the theme twice, the middle, the theme again.
  Part(s, 0, 0, P + " r:8 e5:2 d#5:2 | " + head + end1 + head + end2 + middle + head + "a4:12 | r:12");
  // Starts at bar 1, because the right hand plays the upbeat bar alone. Unlike head, lhHead is a
  // full eight bars, as the left hand's eighth bar does not vary. The sum is 8 + 8 + 5 + 8 bars,
  // ending at row 360.
  Part(s, 1, 12, L + " " + lhHead + lhHead + lhMiddle + lhHead);
  // Strings join the last statement.
  int last = 12 + 8 * 12 * 2 + 5 * 12;
  Part(s, 2, last, "@" + std::to_string(pad) + " e4:12 c4:12 b3:12 c4:12 e4:12 c4:12 b3:12 a3:12\\2 r:12");
  // And hold the harmony under the middle part.
  Part(s, 3, 12 + 16 * 12, "@" + std::to_string(pad) + " e4:12 d4:12 c4:12 b3:12 b3:12\\3");
  SpeedTempo(s, 0, 6, 150);
  return s;
}

// ---------------------------------------------------------------------------
// Our own: a four-chord groove with arpeggios, slides and a breakdown.
Song QuibGroove() {
  Song s = NewSong("Quib Groove", "6CHN", 6);
  int kick = AddSample(s, Kick("kick - deep"));
  int snare = AddSample(s, Snare("snare - tight"));
  int hat = AddSample(s, HiHat("hihat - closed", 0.05));
  int open = AddSample(s, HiHat("hihat - open", 0.3));
  int bass = AddSample(s, Bass("bass - synth"));
  int arp = AddSample(s, SquareLead("arp - square", 0.25));
  int lead = AddSample(s, SawLead("lead - saw"));
  int pad = AddSample(s, Pad("pad - warm"));
  s.samples[hat - 1].volume = 28;
  s.samples[open - 1].volume = 24;
  s.samples[arp - 1].volume = 30;
  s.samples[pad - 1].volume = 30;
  s.samples[lead - 1].volume = 46;
  // The closed and open hats share a channel with the snare in this song, so the next hit on that
  // channel cuts the open hat short.
  s.drums = {{'k', {kick, 60}}, {'s', {snare, 60}}, {'h', {hat, 60}}, {'o', {open, 60}}};
  const std::string chords = "Am F C G";
  const std::map<std::string, std::string> bassFig = {{"Am", "l2 a2 a2 a3 a2 e3 a2 g3 a2"},
                                                      {"F", "l2 f2 f2 f3 f2 c3 f2 e3 f2"},
                                                      {"C", "l2 c3 c3 c4 c3 g3 c3 b3 c3"},
                                                      {"G", "l2 g2 g2 g3 g2 d3 g2 f3 g2>20"}};
  // One bar of 16 rows with hits at rows 0, 4, 6, 10 and 14. The parameter gives the chord's
  // semitone steps, so "a4" with "37" sounds as a, c and e.
  auto stab = [](const std::string& n, const std::string& arpParam) {
    std::string x = n + ":2^" + arpParam;
    return x + " r:2 " + x + " " + x + " r:2 " + x + " r:2 " + x;
  };
  const std::map<std::string, std::string> arpFig = {
      {"Am", stab("a4", "37")}, {"F", stab("f4", "47")}, {"C", stab("c5", "47")}, {"G", stab("g4", "47")}};
  // The pad stays on c5, a note shared by Am, F and C, and steps down to b4 only for G.
  const std::map<std::string, std::string> padFig = {{"Am", "c5:16"}, {"F", "c5:16"}, {"C", "c5:16"}, {"G", "b4:16"}};
  const std::string leadA = "e5:4 d5:2 c5:2 a4:4 c5:4 | d5:6 c5:2 a4:8~ | g4:4 c5:4 e5:4 g5:4 | f5:4 e5:2 d5:2 b4:8~";
  const std::string leadB = "a5:8~ g5:4 e5:4 | f5:8~ e5:4 c5:4 | e5:4 d5:4 c5:4 e5:4 | d5:12~ g5:4>10";
  const std::string beat = "h:2 h:2 s:2 h:2 h:2 h:2 s:2 o:2";
  const std::string B = "@" + std::to_string(bass), A = "@" + std::to_string(arp), L = "@" + std::to_string(lead),
                    P = "@" + std::to_string(pad);
  for (int p = 0; p < 8; ++p) {
    int at = p * 64;
    // Pattern 5 drops kick, beat and bass, leaving the arpeggio and pad, as neither lead phrase is
    // placed there either. The drop lasts one pattern, and pattern 6 brings everything back with
    // leadA.
    bool breakdown = p == 5;
    if (!breakdown) Part(s, 0, at, Rep("k:4", 16));
    if (p >= 0 && !breakdown) Part(s, 1, at, Rep(beat, 4));
    if (p >= 1 && !breakdown) Part(s, 2, at, B + ByChord(chords, bassFig));
    if (p >= 2) Part(s, 3, at, A + ByChord(chords, arpFig));
    if (p == 3 || p == 6) Part(s, 4, at, L + " " + leadA);
    if (p == 4 || p == 7) Part(s, 4, at, L + " " + leadB);
    if (p >= 4) Part(s, 5, at, P + ByChord(chords, padFig));
  }
  int end = 8 * 64;
  // The closing pattern repeats one plan in four channels: 32 rows of sound, then a rest of 32 so
  // that nothing rings on to the end.
  Part(s, 0, end, "k:4 k:4 k:4 k:4 k:16 r:32");
  Part(s, 2, end, B + " a2:16 -:16\\2 r:32");
  Part(s, 5, end, P + " c5:16 a4:16\\2 r:32");
  Part(s, 4, end, L + " a4:8~ e5:8~ a5:16\\2 r:32");
  SpeedTempo(s, 0, 6, 128);
  return s;
}

}  // namespace

// Builds all nine songs afresh on each call, so callers should keep the result instead of asking
// again. The songs are not turned into file bytes here; the format's limits on notes and length
// are tested when WriteMod is given them. A chord name missing from a figure map, however, throws
// already during this call.
std::vector<DemoFile> DemoSongs() {
  return {
      {"CANON.MOD", Canon()},           {"Morning Mood (Grieg) - demo.mod", MorningMood()},
      {"ODE.MOD", OdeToJoy()},          {"GREENSL.MOD", Greensleeves()},
      {"HALLKING.MOD", MountainKing()}, {"MINUET.MOD", Minuet()},
      {"SAILOR.MOD", DrunkenSailor()},  {"ELISE.MOD", FurElise()},
      {"QUIBGROV.MOD", QuibGroove()},
  };
}

}  // namespace modgen
