/*
 * Turns a song definition, a chord chart with an optional written melody, into the bytes of a
 * music file and its playing time. Render parses the chart, parses or composes the tune, and lays
 * the passes out on one chord timeline from which the bass, accompaniment and descant are drawn.
 * The parts collect their notes in Score by channel, while instruments, bends, pressure and tempo
 * go straight to the track. EmitParts must run after the last note is added and before the file is
 * made, since only then can overlaps within a channel be settled. Equal input gives equal output,
 * as every variation comes from seeded generators.
 */
#include "arrange.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace musicgen {

namespace {

// The middle of the 14-bit pitch bend range: no bend.
constexpr int kCentre = 8192;

struct Note {
  uint32_t start = 0, dur = 0;
  int pitch = -1;  // -1: rest
};

// The iv list holds semitones above the root. Entry 1 is used as the third throughout, and in a
// sus4 chord it is the fourth. The chords need at least three entries, as the voicings are indexed
// up to three voices.
struct Chord {
  uint32_t start = 0, dur = 0;
  int root = 0;  // pitch class
  std::vector<int> iv;
  int repeat = 0;  // which pass of the tune it belongs to (-1 intro, repeats: ending)
};

struct PartNote {
  uint32_t start = 0, dur = 0;
  int pitch = 0, vel = 100;
};

// A deterministic generator for the small variations of the arrangement.
struct Lcg {
  uint32_t s;
  uint32_t next() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  }
  // Needs n above zero. Each call moves the sequence on, so an added or dropped call changes every
  // later choice.
  int range(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

// Reads a note value at t[i]: 4 is a quarter, 8 an eighth, with '.' for half as long again or 't'
// for a triplet. Both i and dur change only on success, and values that do not divide a whole note
// evenly are refused.
bool ParseDuration(const std::string& t, size_t& i, uint32_t& dur) {
  size_t j = i;
  while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j]))) ++j;
  if (j == i) return false;
  int n = std::atoi(t.substr(i, j - i).c_str());
  if (n <= 0 || (kDivision * 4) % n != 0) return false;
  dur = static_cast<uint32_t>(kDivision * 4 / n);
  if (j < t.size() && t[j] == '.') {
    dur = dur * 3 / 2;
    ++j;
  } else if (j < t.size() && t[j] == 't') {
    dur = dur * 2 / 3;
    ++j;
  }
  i = j;
  return true;
}

// Reads tokens such as "c4:8", "bb3" or "r:4". A length holds until another is given, starting
// from a quarter, and rests are kept as notes of pitch -1. On failure err is set, and out may
// already hold the notes before the bad token.
bool ParseMelody(const char* text, int transpose, std::vector<Note>& out, uint32_t& length, std::string& err) {
  std::istringstream in(text);
  std::string tok;
  uint32_t t = 0, dur = kDivision;
  int shift = 0;
  static const int kPc[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
  while (in >> tok) {
    if (tok == "|") continue;
    if (tok[0] == 'T') {
      // Replaces the earlier shift rather than adding to it, and holds for the following notes;
      // "T0" ends it.
      shift = std::atoi(tok.c_str() + 1);
      continue;
    }
    size_t i = 0;
    int pitch = -1;
    if (tok[0] == 'r') {
      i = 1;
    } else if (tok[0] >= 'a' && tok[0] <= 'g') {
      // The first letter is the note name and a 'b' after it is a flat, so "bb3" gives 11 - 1 = 10
      // and pitch 58.
      int pc = kPc[tok[0] - 'a'];
      i = 1;
      if (i < tok.size() && tok[i] == '#') {
        ++pc;
        ++i;
      } else if (i < tok.size() && tok[i] == 'b') {
        --pc;
        ++i;
      }
      if (i >= tok.size() || !std::isdigit(static_cast<unsigned char>(tok[i]))) {
        err = "note without octave: " + tok;
        return false;
      }
      int octave = tok[i] - '0';
      ++i;
      // c4 becomes (4 + 1) * 12 + 0 = 60. A flat c or sharp b crosses the octave correctly, since
      // pc may be -1 or 12: cb4 is 59.
      pitch = (octave + 1) * 12 + pc + transpose + shift;
    } else {
      err = "bad token: " + tok;
      return false;
    }
    if (i < tok.size()) {
      if (tok[i] != ':') {
        err = "bad token: " + tok;
        return false;
      }
      ++i;
      // The second test refuses anything left over after the duration.
      if (!ParseDuration(tok, i, dur) || i != tok.size()) {
        err = "bad duration: " + tok;
        return false;
      }
    }
    out.push_back(Note{t, dur, pitch});
    t += dur;
  }
  length = t;
  return true;
}

// Reads tokens such as "Am7:2", a chord with its length in beats. Unlike in the melody, every
// chord must state its length. Fractions of a beat are rounded to the nearest tick.
bool ParseChords(const char* text, int beatTicks, std::vector<Chord>& out, uint32_t& length, std::string& err) {
  std::istringstream in(text);
  std::string tok;
  uint32_t t = 0;
  static const int kPc[7] = {9, 11, 0, 2, 4, 5, 7};
  static const std::map<std::string, std::vector<int>> kQualities = {
      {"", {0, 4, 7}},         {"m", {0, 3, 7}},   {"7", {0, 4, 7, 10}},   {"m7", {0, 3, 7, 10}},
      {"maj7", {0, 4, 7, 11}}, {"dim", {0, 3, 6}}, {"dim7", {0, 3, 6, 9}}, {"sus4", {0, 5, 7}},
      {"6", {0, 4, 7, 9}},     {"aug", {0, 4, 8}}, {"m6", {0, 3, 7, 9}},
  };
  while (in >> tok) {
    if (tok == "|") continue;
    size_t colon = tok.find(':');
    if (colon == std::string::npos || tok[0] < 'A' || tok[0] > 'G') {
      err = "bad chord: " + tok;
      return false;
    }
    int root = kPc[tok[0] - 'A'];
    size_t i = 1;
    if (i < colon && tok[i] == '#') {
      ++root;
      ++i;
    } else if (i < colon && tok[i] == 'b') {
      --root;
      ++i;
    }
    auto q = kQualities.find(tok.substr(i, colon - i));
    if (q == kQualities.end()) {
      err = "bad chord quality: " + tok;
      return false;
    }
    double beats = std::atof(tok.c_str() + colon + 1);
    uint32_t dur = static_cast<uint32_t>(std::lround(beats * beatTicks));
    // Also catches text that is not a number, which atof reads as 0.
    if (dur == 0) {
      err = "bad chord length: " + tok;
      return false;
    }
    // Brings the root into 0 to 11: Cb is -1 and becomes 11, B# is 12 and becomes 0.
    out.push_back(Chord{t, dur, (root + 12) % 12, q->second, 0});
    t += dur;
  }
  length = t;
  return true;
}

bool InChord(const Chord& c, int pitch) {
  // The remainder of a negative number is negative in C++, so 12 is added and the remainder taken
  // again. Pitches below the root then work too.
  int pc = ((pitch - c.root) % 12 + 12) % 12;
  return std::find(c.iv.begin(), c.iv.end(), pc) != c.iv.end();
}

// Chord tones voiced upwards from `low`, one per interval, within an octave.
std::vector<int> Voicing(const Chord& c, int low, int count) {
  // The result is sorted by pitch, so entry 0 is the lowest tone and not necessarily the root. C7
  // from 57 in two voices keeps E and B flat and returns 58, 64. It has fewer than count notes if
  // the chord does.
  std::vector<int> iv = c.iv;
  if (static_cast<int>(iv.size()) > count) {
    // Few voices: a four-note chord keeps third, seventh and root, a
    // triad third and fifth.
    std::vector<int> order = iv.size() >= 4 ? std::vector<int>{1, 3, 0, 2} : std::vector<int>{1, 2, 0};
    std::vector<int> keep;
    for (int i : order)
      if (static_cast<int>(keep.size()) < count) keep.push_back(iv[static_cast<size_t>(i)]);
    iv = keep;
  }
  std::vector<int> notes;
  for (int x : iv) {
    int pc = (c.root + x) % 12;
    int n = low + ((pc - low) % 12 + 12) % 12;
    notes.push_back(n);
  }
  std::sort(notes.begin(), notes.end());
  return notes;
}

int BassRoot(const Chord& c) { return 33 + ((c.root - 9) % 12 + 12) % 12; }  // A1 .. G#2

// A melody composed from a chord chart: rhythms from a small stock, chord
// tones on the beats, scale steps between, motifs repeated by phrase.
std::vector<Note> Compose(const std::vector<Chord>& chords, uint32_t length, const SongDef& def) {
  // Lengths are in eighths, and each row must fill its bar: 8 for four beats, 6 for three.
  static const std::vector<std::vector<int>> k4 = {{2, 2, 2, 2}, {1, 1, 2, 2, 2},    {3, 1, 2, 2}, {2, 1, 1, 4},
                                                   {4, 2, 2},    {1, 1, 1, 1, 2, 2}, {2, 2, 4},    {3, 3, 2}};
  static const std::vector<std::vector<int>> k3 = {{2, 2, 2}, {3, 1, 2}, {4, 2}, {1, 1, 2, 2}, {2, 1, 1, 2}};
  const auto& stock = def.beatsPerBar == 3 ? k3 : k4;
  const std::vector<int> major = {0, 2, 4, 5, 7, 9, 11}, minor = {0, 2, 3, 5, 7, 8, 10};
  const auto& scale = def.minor ? minor : major;
  // The first chord's root is taken as the key, so a chart to be composed on should open on its
  // tonic.
  int key = chords.empty() ? 0 : chords[0].root;
  // Separate from the generator in Score, so changes to the velocities leave the composed tune
  // alone.
  Lcg rng{def.seed * 7919u + 17u};
  uint32_t bar = static_cast<uint32_t>(def.beatsPerBar * def.beatTicks);
  uint32_t eighth = static_cast<uint32_t>(def.beatTicks / 2);
  // Whole bars only: a remainder shorter than a bar gets no notes.
  int bars = static_cast<int>(length / bar);
  // Rhythm of each bar by its place in a four-bar phrase: a motif, its
  // answer, the motif again and a long closing note.
  std::vector<int> motif = {rng.range(static_cast<int>(stock.size())), rng.range(static_cast<int>(stock.size()))};
  std::vector<int> motifB = {rng.range(static_cast<int>(stock.size())), rng.range(static_cast<int>(stock.size()))};
  auto chordAt = [&](uint32_t t) -> const Chord& {
    for (const Chord& c : chords)
      if (t >= c.start && t < c.start + c.dur) return c;
    return chords.back();
  };
  auto inScale = [&](int p) {
    int pc = ((p - key) % 12 + 12) % 12;
    return std::find(scale.begin(), scale.end(), pc) != scale.end();
  };
  std::vector<Note> out;
  int prev = 67 + key % 5;
  // The intervals of a phrase's first bar, sung again in its third bar
  // from a new chord tone: the motif that holds the phrase together.
  std::vector<int> motifSteps;
  for (int b = 0; b < bars; ++b) {
    int inPhrase = b % 4;
    bool second = (b / 4) % 4 == 2;  // the third phrase of sixteen bars contrasts
    // The phrase rises through its first half and falls back in the second.
    int contour = inPhrase < 2 ? 1 : -1;
    std::vector<int> rhythm;
    if (inPhrase == 3) {
      static const std::vector<int> kClose3 = {6}, kClose4 = {4, 4}, kHalfClose4 = {2, 2, 4};
      if (def.beatsPerBar == 3)
        rhythm = kClose3;
      else
        rhythm = (b / 4) % 2 == 0 ? kHalfClose4 : kClose4;
    } else {
      // Bars one and three of a phrase take the same row, so the steps stored from the first line
      // up with the notes of the third.
      rhythm = stock[(second ? motifB : motif)[inPhrase == 1 ? 1 : 0]];
    }
    uint32_t t = static_cast<uint32_t>(b) * bar;
    int barFirst = 0;
    if (inPhrase == 0) motifSteps.clear();
    for (size_t k = 0; k < rhythm.size(); ++k) {
      uint32_t dur = static_cast<uint32_t>(rhythm[k]) * eighth;
      const Chord& c = chordAt(t);
      bool strong = (t % static_cast<uint32_t>(def.beatTicks)) == 0;
      int target = prev;
      // The first note of this bar is picked as a chord tone below; the rest repeat the stored
      // distances from it, moved up to the next scale tone and held within 62 to 81.
      if (inPhrase == 2 && k > 0 && k - 1 < motifSteps.size()) {
        // The motif again, its notes pulled onto the scale.
        int p = barFirst + motifSteps[k - 1];
        while (!inScale(p)) ++p;
        target = std::clamp(p, 62, 81);
      } else if (strong || k == 0) {
        // A chord tone a step or a leap away, the way the contour goes.
        int best = prev, bestScore = 1 << 20;
        // Aims two to four semitones along the contour. From 67 going up over a C chord with aim
        // 70, 72 scores 8 and 64 and 76 score 24 before the random part, so 72 wins.
        int aim = prev + contour * (2 + rng.range(3));
        for (int p = 62; p <= 81; ++p) {
          // Leaving out the previous pitch makes the line move on every strong beat.
          if (!InChord(c, p) || p == prev) continue;
          // The distance counts four times and the random part is at most 2, so chance decides
          // only between tones equally far from the aim.
          int score = std::abs(p - aim) * 4 + rng.range(3);
          if (score < bestScore) {
            bestScore = score;
            best = p;
          }
        }
        target = best;
        if (inPhrase == 3 && k + 1 == rhythm.size()) {
          // Close on the chord's root.
          int r = 60 + ((c.root - 60) % 12 + 12) % 12;
          // Puts the closing root in 64 to 75: G closes on 67, C on 72.
          if (r < 64) r += 12;
          target = r;
        }
      } else {
        // One weak note in four steps against the contour. Near the edges of the range the
        // direction is forced back inwards.
        int dir = rng.range(4) == 0 ? -contour : contour;
        if (prev > 79) dir = -1;
        if (prev < 64) dir = 1;
        int p = prev + dir;
        while (!inScale(p)) p += dir;
        target = p;
      }
      if (k == 0) barFirst = target;
      // Stored as distances from the bar's first note, so the motif can start again from another
      // tone.
      if (inPhrase == 0 && k > 0) motifSteps.push_back(target - barFirst);
      out.push_back(Note{t, dur, target});
      prev = target;
      t += dur;
    }
  }
  return out;
}

// Everything of one rendering.
struct Score {
  // Held by reference, so the definition must outlive the score.
  const SongDef& def;
  int level;
  bool perc;
  std::map<int, std::vector<PartNote>> parts;  // by channel
  Track track;
  // A second copy of every tempo change, from which Render works out the playing time. Changes
  // must go through tempo() to be counted.
  std::vector<std::pair<uint32_t, uint32_t>> tempi;  // tick, us per quarter
  Lcg rng{1};

  // At 120 beats a minute a quarter lasts 500000 us.
  void tempo(uint32_t tick, double bpm) {
    uint32_t us = static_cast<uint32_t>(std::lround(60000000.0 / bpm));
    track.tempo(tick, us);
    tempi.emplace_back(tick, us);
  }
  void note(int ch, uint32_t start, uint32_t dur, int pitch, int vel) {
    // Drops out-of-range pitches and empty notes here, so callers need not check after
    // transposing.
    if (pitch <= 12 || pitch > 127 || dur == 0) return;
    parts[ch].push_back(PartNote{start, dur, pitch, std::clamp(vel, 1, 127)});
  }
};

// The lowest pad tone. Voicing stays within the octave above it: 57 to 68 with drums, 55 to 66
// without.
int PadLow(bool perc) { return perc ? 57 : 55; }

void RenderBass(Score& sc, const std::vector<Chord>& chords) {
  const SongDef& d = sc.def;
  uint32_t beat = static_cast<uint32_t>(d.beatTicks);
  for (const Chord& c : chords) {
    int root = BassRoot(c);
    // Keeps the fifth at or below 47 by taking it under the root when needed: root 36 gives 43,
    // root 43 gives 38.
    int fifth = root + 7 > 47 ? root - 5 : root + 7;
    int third = root + c.iv[1];
    uint32_t end = c.start + c.dur;
    switch (d.bass) {
      case Bass::Long:
        sc.note(2, c.start, c.dur, root, 112);
        break;
      case Bass::Eighths:
        for (uint32_t t = c.start; t < end; t += beat / 2) sc.note(2, t, beat / 2 * 3 / 4, root, t % beat ? 96 : 112);
        break;
      case Bass::Habanera:
        for (uint32_t t = c.start; t < end; t += beat * 2) {
          // With a beat of 96 ticks the notes start at 0, 3/4, 1 and 1 1/2 beats of a two-beat
          // cell. Those past the chord's end are left out.
          static const int off[4] = {0, 72, 96, 144}, len[4] = {72, 24, 48, 48};
          const int pitch[4] = {root, root, fifth, root};
          for (int k = 0; k < 4; ++k)
            if (t + off[k] < end) sc.note(2, t + off[k], static_cast<uint32_t>(len[k]) * beat / 96, pitch[k], 108);
        }
        break;
      default: {
        int k = 0;
        for (uint32_t t = c.start; t < end; t += beat, ++k) {
          // Counted from tick 0 and not from the chord, so accents follow the bar lines as long as
          // the introduction and passes fill whole bars.
          uint32_t barPos = (t / beat) % static_cast<uint32_t>(d.beatsPerBar);
          switch (d.bass) {
            case Bass::Root:
              sc.note(2, t, beat * 4 / 5, root, barPos == 0 ? 116 : 104);
              break;
            case Bass::RootFifth:
            case Bass::Oompah:
              // The k == 0 case gives a chord that enters on a weak beat its root at once. Over
              // four beats from a bar line the bass plays root, then fifth on the third beat.
              if (barPos % 2 == 0 || k == 0) sc.note(2, t, beat * 9 / 10, (k / 2) % 2 ? fifth : root, 114);
              break;
            case Bass::Waltz:
              if (barPos == 0 || k == 0)
                sc.note(2, t, beat * 9 / 10, (t / beat / d.beatsPerBar) % 2 ? fifth : root, 116);
              break;
            case Bass::Walk: {
              static const int steps[4] = {0, 1, 2, 3};
              int s = steps[k % 4];
              // Root, third, fifth, then the minor seventh on the fourth beat and the sixth on the
              // eighth.
              int p = s == 0 ? root : s == 1 ? third : s == 2 ? fifth : root + (k % 8 == 3 ? 10 : 9);
              sc.note(2, t, beat * 9 / 10, p, barPos == 0 ? 116 : 106);
              break;
            }
            default:
              break;
          }
        }
      }
    }
  }
}

void RenderAccomp(Score& sc, const std::vector<Chord>& chords, Accomp style, int velocity, bool swell) {
  const SongDef& d = sc.def;
  uint32_t beat = static_cast<uint32_t>(d.beatTicks);
  int padVoices = sc.perc ? 2 : 3;
  // Rhythm mode gives voices 6 to 10 to the drums, so the pads shrink to channels 3 and 4 and the
  // arpeggio moves down to 5.
  int arpCh = sc.perc ? 5 : 6;
  for (const Chord& c : chords) {
    uint32_t end = c.start + c.dur;
    std::vector<int> v = Voicing(c, PadLow(sc.perc), padVoices);
    switch (style) {
      case Accomp::Pad:
        for (int i = 0; i < padVoices; ++i) {
          sc.note(3 + i, c.start, c.dur, v[i], velocity);
          // A swell through the chord, by channel pressure.
          if (swell && c.dur >= 2 * beat) {
            // The pressure rises by 10 at a third of the chord and returns at two thirds. Chords
            // under two beats have no room for it.
            sc.track.channelPressure(c.start + c.dur / 3, 3 + i, velocity + 10);
            sc.track.channelPressure(c.start + c.dur * 2 / 3, 3 + i, velocity);
          }
        }
        break;
      case Accomp::Block:
        // Struck once per chord and held for two beats at most.
        for (int i = 0; i < padVoices; ++i) sc.note(3 + i, c.start, std::min(c.dur, 2 * beat), v[i], velocity);
        break;
      case Accomp::Afterbeat:
        for (uint32_t t = c.start; t < end; t += beat) {
          uint32_t barPos = (t / beat) % static_cast<uint32_t>(d.beatsPerBar);
          if (barPos == 0) continue;
          for (int i = 0; i < padVoices; ++i) sc.note(3 + i, t, beat / 2, v[i], velocity);
        }
        break;
      case Accomp::Arp:
      case Accomp::Alberti: {
        // Three sorted tones from middle C up, so pattern entry 0 is the lowest tone of this
        // voicing.
        std::vector<int> a = Voicing(c, 60, 3);
        static const int up[4] = {0, 1, 2, 1}, alb[4] = {0, 2, 1, 2};
        const int* pat = style == Accomp::Arp ? up : alb;
        int k = 0;
        uint32_t step = beat / 2;
        for (uint32_t t = c.start; t < end; t += step, ++k) {
          int p = a[pat[k % 4]];
          // Every second group of four lifts its lowest tone an octave: 0 1 2 1, then 0+12 1 2 1.
          if (style == Accomp::Arp && k % 8 >= 4) p = a[pat[k % 4]] + (pat[k % 4] == 0 ? 12 : 0);
          // Every second note is 8 softer, which marks the beat.
          sc.note(arpCh, t, step, p, velocity - (k % 2) * 8);
        }
        break;
      }
    }
  }
}

// Plays the song's pattern bar by bar over from to to. Channel 6 is the bass drum, 7 the snare, 8
// the toms, 9 the cymbal and 10 the hi-hat. An empty range gives no pattern, which is how a
// missing introduction is passed over.
void RenderDrums(Score& sc, uint32_t from, uint32_t to, bool fill, bool crash) {
  const SongDef& d = sc.def;
  uint32_t beat = static_cast<uint32_t>(d.beatTicks);
  uint32_t bar = beat * static_cast<uint32_t>(d.beatsPerBar);
  bool hats = sc.level >= 3;
  auto bd = [&](uint32_t t, int v) { sc.note(6, t, 24, 36, v); };
  auto sd = [&](uint32_t t, int v) { sc.note(7, t, 24, 60, v); };
  auto hh = [&](uint32_t t, int v) { sc.note(10, t, 16, 60, v); };
  if (crash) sc.note(9, from, beat, 60, 110);
  for (uint32_t b0 = from; b0 < to; b0 += bar) {
    bool last = b0 + bar >= to;
    for (int k = 0; k < d.beatsPerBar; ++k) {
      uint32_t t = b0 + static_cast<uint32_t>(k) * beat;
      // Stops a pattern at the end of the range when the last bar is cut short.
      if (t >= to) break;
      if (fill && last && k == d.beatsPerBar - 1) {
        static const int toms[4] = {55, 52, 48, 45};
        for (int i = 0; i < 4; ++i) sc.note(8, t + static_cast<uint32_t>(i) * beat / 4, beat / 4, toms[i], 112 - i * 4);
        // The falling toms take the place of the pattern on this beat.
        continue;
      }
      switch (d.drums) {
        case Drums::Rock:
          if (k % 2 == 0)
            bd(t, 120);
          else
            sd(t, 112);
          if (sc.level >= 4) {
            for (int q = 0; q < 4; ++q) hh(t + static_cast<uint32_t>(q) * beat / 4, q == 0 ? 96 : q == 2 ? 86 : 70);
            // A soft extra snare stroke on the last sixteenth of the first and third beats.
            if (k % 2 == 0) sd(t + beat * 3 / 4, 64);
          } else if (hats) {
            hh(t, 96);
            hh(t + beat / 2, 80);
          }
          if (sc.level >= 3 && k == 2) bd(t + beat / 2, 100);
          break;
        case Drums::Shuffle:
          if (k % 2 == 0)
            bd(t, 120);
          else
            sd(t, 110);
          if (hats) {
            hh(t, 96);
            hh(t + beat * 2 / 3, 80);
          }
          break;
        case Drums::March:
          if (k % 2 == 0)
            bd(t, 118);
          else
            sd(t, 108);
          if (sc.level >= 3 && k == d.beatsPerBar - 1) {
            sd(t + beat / 2, 90);
            sd(t + beat * 3 / 4, 96);
          }
          break;
        case Drums::Waltz:
          if (k == 0)
            bd(t, 118);
          else if (hats)
            hh(t, 92);
          else
            sd(t, 80);
          break;
        case Drums::Polka:
          bd(t, k % 2 ? 100 : 118);
          sd(t + beat / 2, 100);
          break;
        case Drums::Latin:
          if (k % 2 == 0) {
            bd(t, 118);
            bd(t + beat * 3 / 4, 100);
          }
          if (k % 2 == 1) sd(t + beat / 2, 96);
          if (hats) hh(t + beat / 2, 84);
          break;
        case Drums::Gallop:
          bd(t, 116);
          sd(t + beat / 2, 100);
          // The hi-hat fills the sixteenths between drum and snare, adding the last one at level
          // 4.
          if (hats) hh(t + beat / 4, 76);
          if (sc.level >= 4) hh(t + beat * 3 / 4, 70);
          break;
        case Drums::None:
          break;
      }
    }
  }
}

// Emits the notes of one-voice parts: each note ends where the next starts
// at the latest, so the voice's key goes off before it strikes again.
void EmitParts(Score& sc) {
  for (auto& [ch, notes] : sc.parts) {
    // The sort has to be stable: the next step keeps the last of equal starts, which must be the
    // one added last.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const PartNote& a, const PartNote& b) { return a.start < b.start; });
    // Of two notes on the same tick keep the later one (the higher layer).
    std::vector<PartNote> clean;
    for (const PartNote& n : notes) {
      if (!clean.empty() && clean.back().start == n.start)
        clean.back() = n;
      else
        clean.push_back(n);
    }
    for (size_t i = 0; i < clean.size(); ++i) {
      const PartNote& n = clean[i];
      uint32_t off = n.start + n.dur;
      // A note is only ever shortened here. Two layers sharing a channel therefore cut each other
      // off instead of sounding together.
      if (i + 1 < clean.size()) off = std::min(off, clean[i + 1].start);
      if (off <= n.start) continue;
      sc.track.noteOn(n.start, ch, n.pitch, n.vel);
      sc.track.noteOff(off, ch);
    }
  }
}

}  // namespace

Rendered Render(const SongDef& def, int level, int repeats) {
  Rendered out;
  std::vector<Chord> section;
  uint32_t chordLen = 0;
  if (!ParseChords(def.chords, def.beatTicks, section, chordLen, out.error)) return out;
  std::vector<Note> melody;
  uint32_t melLen = chordLen;
  if (def.melody) {
    if (!ParseMelody(def.melody, def.transpose, melody, melLen, out.error)) return out;
    // Both loop as one section, so unequal lengths would drift further apart with every pass.
    if (melLen != chordLen) {
      out.error = "melody is " + std::to_string(melLen) + " ticks, chords " + std::to_string(chordLen);
      return out;
    }
  } else {
    melody = Compose(section, chordLen, def);
  }
  const uint32_t len = chordLen;
  const uint32_t beat = static_cast<uint32_t>(def.beatTicks);
  const uint32_t bar = beat * static_cast<uint32_t>(def.beatsPerBar);
  const bool perc = def.drums != Drums::None;
  // The second following voice plays on channel 7, which is the snare in rhythm mode.
  if (perc && def.roundBars > 0) {
    out.error = "a round needs the voices of melodic mode";
    return out;
  }

  Score sc{def, level, perc, {}, {}, {}};
  sc.rng.s = def.seed;
  Track& tr = sc.track;
  tr.setAttenuation(def.attenuation);
  const Palette& pal = def.pal;

  // Set-up at time 0: rhythm mode, bend range, the instruments, the tempo.
  tr.text(0, def.title);
  tr.adlibMode(0, perc ? 1 : 0);
  tr.adlibBendRange(0, 2);
  tr.adlibInstrument(0, 0, PaletteInstrument(pal.lead));
  tr.adlibInstrument(0, 2, PaletteInstrument(pal.bass));
  if (level >= 1) {
    int padVoices = perc ? 2 : 3;
    for (int i = 0; i < padVoices; ++i) tr.adlibInstrument(0, 3 + i, PaletteInstrument(pal.pad));
    tr.adlibInstrument(0, perc ? 5 : 6, PaletteInstrument(pal.arp));
  }
  // Channel 1 carries either the harmony line or the first following voice of a round, never both.
  if (level >= 2 || def.roundBars > 0)
    tr.adlibInstrument(0, 1, PaletteInstrument(def.roundBars ? pal.lead2 : pal.harmony));
  if (perc)
    for (int v = 6; v <= 10; ++v) tr.adlibInstrument(0, v, DrumInstrument(v));
  sc.tempo(0, def.bpm);

  // The chord timeline: a bar of introduction, the passes, a round's tail.
  const uint32_t intro = level >= 1 ? bar : 0;
  std::vector<Chord> timeline;
  // The last pass of a tune heard three times or more goes up a tone.
  const int lift = (level >= 2 && repeats >= 3 && def.roundBars == 0) ? 2 : 0;
  // Copies the part of the section between from and to so that it starts at tick at. Chords
  // crossing an edge are trimmed, which lets the introduction take just the first bar.
  auto addChords = [&](uint32_t at, uint32_t from, uint32_t to, int pass, int shift) {
    for (const Chord& c : section) {
      uint32_t s = std::max(c.start, from), e = std::min(c.start + c.dur, to);
      if (s >= e) continue;
      Chord x = c;
      x.start = at + s - from;
      x.dur = e - s;
      x.repeat = pass;
      x.root = (x.root + shift) % 12;
      timeline.push_back(x);
    }
  };
  if (intro) addChords(0, 0, bar, -1, 0);
  for (int r = 0; r < repeats; ++r)
    addChords(intro + static_cast<uint32_t>(r) * len, 0, len, r, r == repeats - 1 ? lift : 0);
  uint32_t bodyEnd = intro + static_cast<uint32_t>(repeats) * len;
  int roundVoices = def.roundBars > 0 ? (level >= 2 ? 2 : 1) : 0;
  uint32_t roundGap = static_cast<uint32_t>(def.roundBars) * bar;
  // The last voice ends this long after the leader: two voices entering 2 bars apart need 4 more
  // bars of chords.
  uint32_t tail = static_cast<uint32_t>(roundVoices) * roundGap;
  for (uint32_t t = 0; t < tail; t += len) addChords(bodyEnd + t, 0, std::min(len, tail - t), repeats, 0);
  uint32_t musicEnd = bodyEnd + tail;
  // The closing chord: the tune's last chord, one bar.
  Chord last = section.back();
  last.start = musicEnd;
  last.dur = bar;
  // Counts as a later pass, so the closing chord also gets the descant and the second
  // accompaniment.
  last.repeat = repeats;
  last.root = (last.root + lift) % 12;
  timeline.push_back(last);
  uint32_t songEnd = musicEnd + bar;

  // Melody, once per pass, with the pass's variations.
  int maxPitch = 0;
  for (const Note& n : melody) maxPitch = std::max(maxPitch, n.pitch);
  for (int r = 0; r < repeats; ++r) {
    uint32_t t0 = intro + static_cast<uint32_t>(r) * len;
    bool alt = level >= 2 && r % 2 == 1;
    // Odd passes switch to the second lead and even ones switch back, so the change is written at
    // every pass after the first.
    if (r > 0 && level >= 2 && pal.lead2 != pal.lead && def.roundBars == 0)
      tr.adlibInstrument(t0, 0, PaletteInstrument(alt ? pal.lead2 : pal.lead));
    // Goes up an octave only if the tune's top note is 72 or lower, so that it ends no higher than
    // 84 before any lift.
    int octave = (alt && maxPitch + 12 <= 84 && maxPitch < 74) ? 12 : 0;
    if (r == repeats - 1) octave += lift;
    // Each pass adds 14% of the opening tempo: the third runs at 1.28 times it.
    if (def.accelerando && r > 0) sc.tempo(t0, def.bpm * (1.0 + 0.14 * r));
    for (const Note& n : melody) {
      if (n.pitch < 0) continue;
      uint32_t s = t0 + n.start;
      bool down = n.start % bar == 0, onBeat = n.start % beat == 0;
      int vel = (down ? 118 : onBeat ? 110 : 102) - sc.rng.range(6);
      // An eighth of the note, but at least 4 ticks, is left silent so repeated notes stay apart.
      // The inner min leaves a sound of at least one tick: 48 gives 42, 3 gives 1.
      uint32_t gap = std::max<uint32_t>(n.dur / 8, 4);
      sc.note(0, s, n.dur - std::min(gap, n.dur - 1), n.pitch + octave, vel);
      // Long notes: a scoop up into the pitch on later passes, a little
      // vibrato by pitch bend on the richest, and a fall in pressure.
      if (level >= 1 && r >= 1 && n.dur >= 2 * beat) {
        tr.bend(s, 0, kCentre - 1536);
        tr.bend(s + 6, 0, kCentre - 512);
        tr.bend(s + 12, 0, kCentre);
        if (level >= 3 && n.dur >= 3 * beat) {
          // Vibrato starts a beat into the note, swings every 12 ticks and stops before the end.
          // The bend after it returns to the centre so the next note starts in tune.
          for (uint32_t v = s + beat; v + 24 < s + n.dur; v += 12)
            tr.bend(v, 0, kCentre + ((v - s) / 12 % 2 ? 160 : -160));
          tr.bend(s + n.dur - 12, 0, kCentre);
        }
        if (level >= 2) tr.keyPressure(s + n.dur / 2, 0, n.pitch + octave, vel - 20);
      }
      // Harmony a third to a sixth below, from the chord, on later passes.
      if (level >= 2 && r >= 1 && def.roundBars == 0 && n.dur >= beat / 2) {
        const Chord* c = nullptr;
        // Looks in the untransposed section, because n.start and n.pitch are relative to the pass
        // too. The octave and lift are added to the harmony only afterwards.
        for (const Chord& x : section)
          if (n.start >= x.start && n.start < x.start + x.dur) c = &x;
        if (c) {
          // Takes the nearest chord tone in reach: under E 76 over C major, 73 fails and C 72 is
          // used.
          for (int h = n.pitch - 3; h >= n.pitch - 9; --h) {
            if (InChord(*c, h)) {
              sc.note(1, s, n.dur - std::min(gap, n.dur - 1), h + octave, vel - 16);
              break;
            }
          }
        }
      }
    }
  }
  // The richest arrangements of melodic tunes add a high held descant on
  // the third of each chord from the second pass on.
  if (level >= 4 && !perc) {
    // Falls back to strings when the harmony sound is the lead's, so the descant stands out.
    // Channel 8 is free because there are no drums here.
    tr.adlibInstrument(0, 8, PaletteInstrument(pal.harmony == pal.lead ? kStrings : pal.harmony));
    for (const Chord& c : timeline) {
      if (c.repeat < 1 || c.dur < 2 * beat) continue;
      // Lies in 72 to 83. The root in the timeline already includes the lift, so none is added.
      int third = 72 + ((c.root + c.iv[1] - 72) % 12 + 12) % 12;
      sc.note(8, c.start, c.dur, third, 74);
    }
  }
  // A round: the other voices come in a few bars apart and go on with the
  // same passes.
  for (int v = 1; v <= roundVoices; ++v) {
    // Channel 7 is the first one clear of the pads and the arpeggio. This voice sings an octave
    // lower and, unlike the first, sets its instrument here.
    int ch = v == 1 ? 1 : 7;
    if (v == 2) tr.adlibInstrument(0, ch, PaletteInstrument(pal.harmony));
    for (int r = 0; r < repeats; ++r) {
      uint32_t t0 = intro + static_cast<uint32_t>(r) * len + static_cast<uint32_t>(v) * roundGap;
      for (const Note& n : melody) {
        if (n.pitch < 0) continue;
        uint32_t gap = std::max<uint32_t>(n.dur / 8, 4);
        sc.note(ch, t0 + n.start, n.dur - std::min(gap, n.dur - 1), n.pitch - (v == 2 ? 12 : 0), 100);
      }
    }
  }

  // Accompaniment over the whole timeline, by level and pass.
  std::vector<Chord> bassChords, primary, secondary;
  for (const Chord& c : timeline) {
    bassChords.push_back(c);
    if (level >= 1) primary.push_back(c);
    // The second layer enters with the second pass at the earliest, leaving the first one plainer.
    if (level >= 3 && c.repeat >= 1) secondary.push_back(c);
  }
  // Picks the style the song does not already use: sustained pads get an arpeggio, anything else
  // gets pads.
  Accomp second = def.accomp == Accomp::Pad ? Accomp::Arp : Accomp::Pad;
  RenderBass(sc, bassChords);
  RenderAccomp(sc, primary, def.accomp, def.accomp == Accomp::Pad ? 84 : 96, level >= 1);
  // Comes after the primary layer on purpose. Where both use the pad channels and start on the
  // same tick, EmitParts keeps the later note, which is this one.
  if (!secondary.empty()) RenderAccomp(sc, secondary, second, second == Accomp::Pad ? 76 : 90, false);

  // Drums: from the introduction to the end, a fill before each new pass.
  if (perc && level >= 1) {
    RenderDrums(sc, 0, intro, false, false);
    for (int r = 0; r < repeats; ++r) {
      uint32_t t0 = intro + static_cast<uint32_t>(r) * len;
      RenderDrums(sc, t0, t0 + len, level >= 2, level >= 2);
    }
    if (tail) RenderDrums(sc, bodyEnd, musicEnd, false, false);
    // The closing chord has no pattern, only a cymbal and one bass drum stroke.
    sc.note(9, musicEnd, bar, 60, 118);
    sc.note(6, musicEnd, beat, 36, 124);
  }

  // The last bar of the music slows down.
  if (level >= 1) {
    uint32_t lastBar = musicEnd >= bar ? musicEnd - bar : 0;
    // Starts from the tempo the last pass has reached, not from the opening one.
    double bpm = def.bpm * (def.accelerando ? 1.0 + 0.14 * (repeats - 1) : 1.0);
    // Each beat is 7% of that tempo slower: 120 in four beats gives 111.6, 103.2, 94.8 and 86.4.
    // The closing chord stays at the last value.
    for (int k = 1; k <= def.beatsPerBar; ++k)
      sc.tempo(lastBar + static_cast<uint32_t>(k - 1) * beat, bpm * (1.0 - 0.07 * k));
  }

  EmitParts(sc);
  // One beat is added after the closing chord, and the playing time below counts it too.
  out.bytes = tr.file(songEnd + beat);

  // Playing time from the tempo map.
  std::stable_sort(sc.tempi.begin(), sc.tempi.end());
  double us = 0;
  uint32_t at = 0, cur = 500000;
  for (auto [tick, t] : sc.tempi) {
    // The stretch up to a change is charged at the tempo before it. The first entry is at tick 0,
    // so the initial 500000 adds no time.
    us += static_cast<double>(tick - at) * cur / kDivision;
    at = tick;
    cur = t;
  }
  us += static_cast<double>(songEnd + beat - at) * cur / kDivision;
  out.seconds = us / 1e6;
  return out;
}

}  // namespace musicgen
