// Building ProTracker-style modules: samples, a grid of rows, a small note
// language for writing parts, and the writer of the file layout.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace modgen {

struct Sample {
  std::string name;          // at most 22 bytes
  std::vector<int8_t> data;  // even length
  int volume = 64;
  int loopStart = 0, loopLength = 0;  // in bytes; 0 length: plays once
  // The MIDI note that sounds when the sample is played at period 428
  // (ProTracker's C-2).
  int baseNote = 60;
};

struct Cell {
  int period = 0, sample = 0, effect = 0, param = 0;
  bool hasEffect() const { return effect != 0 || param != 0; }
};

// A drum letter of the note language: which sample, at which note.
struct Drum {
  int sample = 0, note = 72, volume = -1;
};

struct Song {
  std::string title;  // at most 20 bytes
  std::string tag;    // "M.K.", "FLT4", "6CHN", "8CHN"; empty: 15 samples
  int channels = 4;
  int patternRows = 64;                 // fewer: a pattern break ends each pattern early
  std::vector<Sample> samples;          // sample 1 is samples[0]
  std::vector<std::vector<Cell>> rows;  // [row][channel], the whole song
  std::map<char, Drum> drums;
};

// Adds a sample; returns its number (1-based).
int AddSample(Song& s, Sample sample);

// Writes a part into channel `ch` from row `at` in the note language;
// returns the row after its end. Words, separated by blanks:
//   c4 d#4 eb4 ...  a note (octave optional: the last one given), with
//                   ":n" its length in rows (else the current length)
//   r  -            a rest (volume 0) / holding on, also with ":n"
//   @n  vN  lN      sample n, volume N (0..64), default length N
//   k s h o x ...   a drum from the song's drum map
//   |               ignored (bar lines)
// and after a note: ^xy arpeggio, ~ vibrato, >xx slide to the note,
// \y volume slide down, /y volume slide up (on the rows after the first).
int Part(Song& s, int ch, int at, const std::string& text);

// A global effect (speed, tempo) at `row` in whichever channel is free.
void Global(Song& s, int row, int effect, int param);
// The song's total rows, rounded up to whole patterns.
int SongRows(const Song& s);

// The file's bytes. Throws std::runtime_error on a note out of range or a
// song too long for the format.
std::vector<uint8_t> WriteMod(const Song& s);

// Repeats text n times, with a blank between.
std::string Rep(const std::string& text, int n);

}  // namespace modgen
