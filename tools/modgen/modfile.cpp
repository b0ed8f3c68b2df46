/*
 * Builds songs from a compact text notation and turns them into the bytes of a MOD file. Part
 * reads the words for one channel and fills cells, growing the song through At and finding periods
 * through Period, so samples and drums must be in place before the text that uses them. It
 * overwrites effects without looking, which is why Global, which searches for a free effect slot,
 * belongs after the parts. WriteMod works on a finished song and leaves it unchanged.
 */
#include "modfile.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <stdexcept>

namespace modgen {

namespace {

// ProTracker's periods for finetune 0, C-1 to B-3.
constexpr int kPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
                              302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// Rows are created on demand, with empty cells for all channels: asking for row 5 of an empty song
// makes six rows.
Cell& At(Song& s, int row, int ch) {
  if (static_cast<int>(s.rows.size()) <= row) s.rows.resize(row + 1, std::vector<Cell>(s.channels));
  return s.rows[row][ch];
}

// The sample's base note lands on index 12, period 428, so a sample can play from 12 semitones
// below its base note to 23 above. Sample numbers start at 1.
int Period(const Song& s, int sample, int note) {
  int base = s.samples.at(sample - 1).baseNote;
  int index = note - base + 12;
  if (index < 0 || index >= 36)
    throw std::runtime_error(s.title + ": note " + std::to_string(note) + " out of range for sample " +
                             s.samples[sample - 1].name);
  return kPeriods[index];
}

int Hex(const std::string& t) { return static_cast<int>(std::stoul(t, nullptr, 16)); }

}  // namespace

int AddSample(Song& s, Sample sample) {
  // The file gives sample lengths in 16-bit words, so an odd length gets a zero byte. The returned
  // number counts from 1 because 0 in a cell means no sample.
  if (sample.data.size() % 2) sample.data.push_back(0);
  s.samples.push_back(std::move(sample));
  return static_cast<int>(s.samples.size());
}

std::string Rep(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? " " : "") + text;
  return out;
}

// Sample, volume, length and octave carry over from word to word but start afresh with each call.
// The result is the row after the last word, ready as the next call's start: "c5:2 d r" from row 0
// puts c at 0, d in octave 5 at 2 and the rest at 6, and returns 10.
int Part(Song& s, int ch, int at, const std::string& text) {
  std::istringstream in(text);
  std::string w;
  int sample = 1, volume = -1, len = 4, octave = 4, row = at;
  while (in >> w) {
    if (w == "|") continue;
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(w[0])));
    if (c == '@') {
      sample = std::stoi(w.substr(1));
      // -1 means that no volume is written, so the sample's own applies.
      volume = -1;
      continue;
    }
    if (c == 'v' && w.size() > 1 && std::isdigit(static_cast<unsigned char>(w[1]))) {
      volume = std::stoi(w.substr(1));
      continue;
    }
    if (c == 'l' && w.size() > 1) {
      len = std::stoi(w.substr(1));
      continue;
    }
    // The length and effect suffixes.
    size_t p = 1;
    int note = -1, cellSample = sample, cellVolume = volume;
    bool rest = false, hold = false;
    if (c >= 'a' && c <= 'g') {
      static constexpr int kSemis[7] = {9, 11, 0, 2, 4, 5, 7};  // a..g
      note = kSemis[c - 'a'];
      // A b after the letter is a flat only if a digit, a colon or the end of the word follows.
      if (p < w.size() && w[p] == '#')
        note++, p++;
      else if (p < w.size() && w[p] == 'b' && p + 1 < w.size() && !std::isalpha(static_cast<unsigned char>(w[p + 1])) &&
               (std::isdigit(static_cast<unsigned char>(w[p + 1])) || w[p + 1] == ':'))
        note--, p++;
      else if (p + 1 == w.size() && w[p] == 'b')
        note--, p++;
      if (p < w.size() && std::isdigit(static_cast<unsigned char>(w[p]))) octave = w[p++] - '0';
      // Numbered as in MIDI: c4 is (4 + 1) * 12 = 60. The octave digit stays in force for later
      // notes.
      note += (octave + 1) * 12;
    } else if (c == 'r') {
      rest = true;
    } else if (c == '-') {
      // A hold writes no note, so the previous one sounds on while the row advances.
      hold = true;
    } else if (s.drums.count(c)) {
      // A drum brings its own sample, note and volume and leaves the running ones alone.
      const Drum& d = s.drums[c];
      cellSample = d.sample;
      note = d.note;
      cellVolume = d.volume;
    } else {
      throw std::runtime_error(s.title + ": bad word " + w);
    }
    int n = len;
    if (p < w.size() && w[p] == ':') {
      size_t q = p + 1;
      while (q < w.size() && std::isdigit(static_cast<unsigned char>(w[q]))) ++q;
      n = std::stoi(w.substr(p + 1, q - p - 1));
      p = q;
    }
    // The note's first row and the rows after it get separate effects. "c4:4~" leaves row 0 free
    // for a volume and puts vibrato on rows 1 to 3.
    int first = 0, firstParam = 0, restEffect = 0, restParam = 0;
    while (p < w.size()) {
      char e = w[p];
      if (e == '^') {
        first = restEffect = 0x0;
        firstParam = restParam = Hex(w.substr(p + 1, 2));
        p += 3;
      } else if (e == '~') {
        restEffect = 4;
        restParam = 0x34;
        p += 1;
      } else if (e == '>') {
        // The slide speed is given once; the parameter 0 on later rows continues with it.
        first = 3;
        firstParam = Hex(w.substr(p + 1, 2));
        restEffect = 3;
        restParam = 0;
        p += 3;
      } else if (e == '\\') {
        restEffect = 0xA;
        restParam = Hex(w.substr(p + 1, 1));
        p += 2;
      } else if (e == '/') {
        // Volume slides up use the high half of the parameter and slides down the low half: "/2"
        // gives 0x20, "\2" gives 0x02.
        restEffect = 0xA;
        restParam = Hex(w.substr(p + 1, 1)) << 4;
        p += 2;
      } else {
        throw std::runtime_error(s.title + ": bad suffix in " + w);
      }
    }
    if (note >= 0) {
      Cell& cell = At(s, row, ch);
      cell.period = Period(s, cellSample, note);
      cell.sample = cellSample;
      if (first == 3) cell.sample = 0;  // a slide keeps the sound going
      // A cell holds one effect, so one on the first row displaces the volume. Arpeggio is effect
      // 0, hence the test of the parameter as well.
      if (first || firstParam) {
        cell.effect = first;
        cell.param = firstParam;
      } else if (cellVolume >= 0) {
        cell.effect = 0xC;
        cell.param = cellVolume;
      }
    } else if (rest) {
      // Silence is made by setting the volume to 0.
      Cell& cell = At(s, row, ch);
      cell.effect = 0xC;
      cell.param = 0;
    }
    for (int k = 1; k < n && (restEffect || restParam); ++k) {
      Cell& cell = At(s, row + k, ch);
      cell.effect = restEffect;
      cell.param = restParam;
    }
    At(s, row + n - 1, ch);  // the song is at least this long
    (void)hold;
    row += n;
  }
  return row;
}

// Takes the highest-numbered channel whose effect is free in that row, and throws if all are taken
// rather than overwrite one.
void Global(Song& s, int row, int effect, int param) {
  At(s, row, 0);
  for (int ch = s.channels - 1; ch >= 0; --ch) {
    Cell& c = s.rows[row][ch];
    if (!c.hasEffect()) {
      c.effect = effect;
      c.param = param;
      return;
    }
  }
  throw std::runtime_error(s.title + ": no free effect at row " + std::to_string(row));
}

// Rounds up to whole patterns: 50 rows in patterns of 48 become 96.
int SongRows(const Song& s) {
  int n = static_cast<int>(s.rows.size());
  return (n + s.patternRows - 1) / s.patternRows * s.patternRows;
}

std::vector<uint8_t> WriteMod(const Song& song) {
  // Padding and pattern breaks change the rows, so they go into a copy.
  Song s = song;
  // Without a tag the file takes the older layout, with 15 sample headers and no tag bytes.
  const bool fifteen = s.tag.empty();
  const int nSamples = fifteen ? 15 : 31;
  if (static_cast<int>(s.samples.size()) > nSamples) throw std::runtime_error(s.title + ": too many samples");
  int total = SongRows(s);
  s.rows.resize(total, std::vector<Cell>(s.channels));
  int patterns = total / s.patternRows;
  if (patterns > 64 || patterns > 128) throw std::runtime_error(s.title + ": too many patterns");
  // A short pattern ends with a break to the next one's first row.
  if (s.patternRows < 64)
    for (int p = 0; p < patterns; ++p) Global(s, p * s.patternRows + s.patternRows - 1, 0xD, 0);

  std::vector<uint8_t> out;
  // Fixed-width text: longer text is cut, shorter text filled with zeros.
  auto put = [&](const std::string& text, size_t n) {
    for (size_t i = 0; i < n; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  };
  auto word = [&](int v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v & 0xFF));
  };
  put(s.title, 20);
  for (int i = 0; i < nSamples; ++i) {
    if (i < static_cast<int>(s.samples.size())) {
      const Sample& sm = s.samples[i];
      put(sm.name, 22);
      word(static_cast<int>(sm.data.size() / 2));
      out.push_back(0);  // finetune
      out.push_back(static_cast<uint8_t>(sm.volume));
      if (sm.loopLength > 0) {
        word(sm.loopStart / 2);
        word(sm.loopLength / 2);
      } else {
        // Start 0 and length 1 word is the format's way to say that a sample has no loop.
        word(0);
        word(1);
      }
    } else {
      put("", 22);
      word(0);
      out.push_back(0);
      out.push_back(0);
      word(0);
      word(1);
    }
  }
  out.push_back(static_cast<uint8_t>(patterns));
  out.push_back(fifteen ? 0x78 : 0x7F);
  // Each pattern is played once, in order; the unused places of the 128-byte table are 0.
  for (int i = 0; i < 128; ++i) out.push_back(static_cast<uint8_t>(i < patterns ? i : 0));
  if (!fifteen) put(s.tag, 4);
  // The file stores 64 rows for each pattern, whatever patternRows is. The extra rows are empty
  // and are skipped by the break.
  for (int r = 0; r < patterns * 64; ++r) {
    int p = r / 64, inPattern = r % 64;
    for (int ch = 0; ch < s.channels; ++ch) {
      Cell c;
      if (inPattern < s.patternRows) c = s.rows[p * s.patternRows + inPattern][ch];
      // The sample number is split round the 12-bit period. Sample 17, period 428 (0x1AC) and
      // effect C with 0x20 give the bytes 11 AC 1C 20.
      out.push_back(static_cast<uint8_t>((c.sample & 0xF0) | (c.period >> 8)));
      out.push_back(static_cast<uint8_t>(c.period & 0xFF));
      out.push_back(static_cast<uint8_t>((c.sample & 0x0F) << 4 | c.effect));
      out.push_back(static_cast<uint8_t>(c.param));
    }
  }
  // Sample data follows without gaps or markers, so its order must match the headers, whose
  // lengths are all a player has to find each one.
  for (const Sample& sm : s.samples)
    for (int8_t b : sm.data) out.push_back(static_cast<uint8_t>(b));
  return out;
}

}  // namespace modgen
