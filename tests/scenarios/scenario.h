// Whole headless sessions as a user runs them, and what their recordings
// hold: the sound as one mono signal, the stretches of sound between
// silences, a song rendered by the player alone for comparison, the voice
// clips of Sounds.000 and the notes of a tune of Music.000.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/file_piece.h"
#include "host/session.h"
#include "host/wav.h"
#include "pc/machine.h"
#include "support/main_screen.h"
#include "support/process.h"
#include "support/quib_rig.h"

namespace scenario {

using testsupport::MainScreenShown;

namespace fs = std::filesystem;

constexpr int kRate = 44100;

// A recording, left and right mixed.
struct Sound {
  std::vector<float> mono;
  double seconds() const { return static_cast<double>(mono.size()) / kRate; }
  size_t at(double s) const { return std::min(mono.size(), static_cast<size_t>(std::max(0.0, s) * kRate)); }
};

inline Sound ReadSound(const std::string& wavFile) {
  Sound out;
  std::vector<int16_t> stereo;
  int rate = 0;
  if (!host::ReadWav(wavFile, stereo, rate) || rate != kRate) {
    ADD_FAILURE() << "no 44 100 Hz recording in " << wavFile;
    return out;
  }
  out.mono.resize(stereo.size() / 2);
  for (size_t i = 0; i < out.mono.size(); ++i)
    out.mono[i] = 0.5f * (static_cast<float>(stereo[2 * i]) + static_cast<float>(stereo[2 * i + 1]));
  return out;
}

inline float Peak(const Sound& s, size_t from, size_t to) {
  float p = 0;
  for (size_t i = from; i < std::min(to, s.mono.size()); ++i) p = std::max(p, std::fabs(s.mono[i]));
  return p;
}

// A stretch of sound: from its first to past its last sample above the
// threshold, with no silence of `minGap` seconds or more inside.
struct Span {
  double start = 0, end = 0;
  double length() const { return end - start; }
};

inline std::vector<Span> Spans(const Sound& s, float threshold, double minGap) {
  std::vector<Span> out;
  const size_t gap = static_cast<size_t>(minGap * kRate);
  size_t first = 0, last = 0;
  bool open = false;
  for (size_t i = 0; i < s.mono.size(); ++i) {
    if (std::fabs(s.mono[i]) <= threshold) continue;
    if (open && i - last >= gap) {
      out.push_back({static_cast<double>(first) / kRate, static_cast<double>(last + 1) / kRate});
      open = false;
    }
    if (!open) first = i;
    open = true;
    last = i;
  }
  if (open) out.push_back({static_cast<double>(first) / kRate, static_cast<double>(last + 1) / kRate});
  return out;
}

// A scratch folder, removed at the end.
struct TempDir {
  std::string path = testsupport::MakeTempDir("quibscenario");
  ~TempDir() { testsupport::RemoveTree(path); }
  TempDir() = default;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

inline std::string DemoDir() { return std::string(QUIB_DATA_DIR) + "/demo"; }

inline host::SessionOptions Options(const std::string& driveC, const std::string& script, const std::string& record) {
  host::SessionOptions o;
  o.driveC = driveC;
  o.echoTranscript = false;
  o.recordFile = record;
  o.hasScript = true;
  int line = 0;
  std::string error;
  EXPECT_TRUE(host::ParseScript(script, o.script, line, error)) << line << ": " << error;
  return o;
}

// The player alone, run from a batch file at the prompt with the options
// the front end passes by default, until it ends: the song as it sounds.
inline Sound RenderAlone(const std::string& module, double seconds) {
  TempDir dir;
  const std::string c = dir.path + "/c";
  fs::create_directories(c + "/QUIB");
  fs::copy_file(DemoDir() + "/" + module, c + "/SONG.MOD");
  testsupport::WriteFile(c + "/QUIB/0.BAT", "Echo off\r\nWowii C:\\SONG.MOD /H:22000 /I:7 /B:31000 /PRO >nul\r\n");
  host::SessionOptions o = Options(c, "wait " + std::to_string(seconds) + "\n", dir.path + "/song.wav");
  o.startQuib = false;
  o.firstCommand = "0";
  host::RunSession(o);
  return ReadSound(o.recordFile);
}

// ---- Scripts with a look at the screen every so often ----

// One thing the user does at a time (seconds from the start): a script
// line such as "move 30 45", "click", "key Esc".
struct Step {
  double at;
  std::string line;
};

// What the screen showed at a moment.
struct Look {
  enum Kind { Text, Title, Main, Pause, Other } kind = Other;
  double at = 0;         // emulated seconds
  char digit = 0;        // Pause: the countdown's digit
  int song = 0, of = 0;  // Pause: "Song (song of of)"
};

inline Look LookAt(pc::Machine& m) {
  Look l;
  l.at = static_cast<double>(m.clock.now()) / 1e6;
  if (m.vga.mode() != pc::VideoMode::Graphics640x480) {
    l.kind = Look::Text;
    return l;
  }
  if (m.vga.pixel(0, 400) == 15 && m.vga.pixel(5, 440) == 0 && m.vga.pixel(345, 440) == 7 &&
      quibrig::TextAt(m, 7, 410, "Pausing....", 0, 15)) {
    l.kind = Look::Pause;
    for (char d = '0'; d <= '4'; ++d)
      if (quibrig::TextAt(m, 102, 410, std::string(1, d), 0, 15)) l.digit = d;
    for (int of = 1; of <= 9; ++of)
      for (int song = 1; song <= of; ++song) {
        const std::string tail = "Song (" + std::to_string(song) + " of " + std::to_string(of) + ")";
        // The line is "Next Song: NAME.Mod   Song (n of m)"; its end is
        // found wherever the name ends.
        for (int x = 7 + 8 * 19; x <= 7 + 8 * 26; x += 8)
          if (quibrig::TextAt(m, x, 460, tail, 0)) l.song = song, l.of = of;
      }
    return l;
  }
  if (MainScreenShown(m)) {
    l.kind = Look::Main;
    return l;
  }
  if (m.vga.pixel(126, 102) == 7) l.kind = Look::Title;  // the first block letter's tile
  return l;
}

// Turns timed steps into a script, with a `shot` every `every` seconds in
// between, up to `end`. A step may hold several lines; every command
// takes 50 ms.
inline std::string TimedScript(std::vector<Step> steps, double end, double every) {
  for (double t = every; t < end; t += every) steps.push_back({t, "shot look.png"});
  std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.at < b.at; });
  std::string out;
  double now = 0;
  for (const Step& s : steps) {
    if (s.at > now + 1e-9) out += "wait " + std::to_string(s.at - now) + "\n";
    now = std::max(now, s.at) + 0.05 * static_cast<double>(1 + std::count(s.line.begin(), s.line.end(), '\n'));
    out += s.line + "\n";
  }
  if (end > now) out += "wait " + std::to_string(end - now) + "\n";
  return out;
}

// The looks of a session, in time order; shots of other names go to `also`.
struct Watched {
  std::vector<Look> looks;
  host::SessionResult result;
  // First and last time of a run of looks of one kind (and song) after `from`.
  bool stretch(Look::Kind kind, int song, double from, double& first, double& last) const {
    bool seen = false;
    for (const Look& l : looks) {
      if (l.at < from) continue;
      const bool match = l.kind == kind && (song == 0 || l.song == song);
      if (match && !seen) first = l.at, seen = true;
      if (match) last = l.at;
      if (seen && !match) break;
    }
    return seen;
  }
  // When the pause first showed `digit` after `from`; -1 when never.
  double digitAt(char digit, double from) const {
    for (const Look& l : looks)
      if (l.at >= from && l.kind == Look::Pause && l.digit == digit) return l.at;
    return -1;
  }
  int count(const std::string& line) const {
    return static_cast<int>(std::count(result.transcript.begin(), result.transcript.end(), line));
  }
};

inline Watched RunWatched(host::SessionOptions o,
                          const std::function<void(const std::string&, pc::Machine&)>& also = nullptr) {
  Watched w;
  o.onShot = [&](const std::string& file, pc::Machine& m) {
    if (file == "look.png")
      w.looks.push_back(LookAt(m));
    else if (also)
      also(file, m);
  };
  w.result = host::RunSession(o);
  return w;
}

// ---- Finding a known sound in a recording ----

// Mean square per frame of `frame` samples.
inline std::vector<double> Energy(const Sound& s, size_t frame) {
  std::vector<double> e(s.mono.size() / frame);
  for (size_t f = 0; f < e.size(); ++f) {
    double sum = 0;
    for (size_t i = f * frame; i < (f + 1) * frame; ++i) sum += static_cast<double>(s.mono[i]) * s.mono[i];
    e[f] = sum / static_cast<double>(frame);
  }
  return e;
}

// Normalised correlation of a[ai..ai+n) with b[bi..bi+n).
inline double Correlation(const std::vector<float>& a, size_t ai, const std::vector<float>& b, size_t bi, size_t n) {
  if (ai + n > a.size() || bi + n > b.size() || n == 0) return 0;
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < n; ++i) {
    ab += static_cast<double>(a[ai + i]) * b[bi + i];
    aa += static_cast<double>(a[ai + i]) * a[ai + i];
    bb += static_cast<double>(b[bi + i]) * b[bi + i];
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// Where `piece` (a sound on its own, with silence around it) lies in
// `rec` at or after `from` seconds: first by the loudness of 20 ms frames,
// then to the sample. Returns the offset in samples of piece's sample 0,
// and in `match` the waveforms' correlation over the piece's sound.
inline long Locate(const Sound& rec, const Sound& piece, double from, double& match) {
  constexpr size_t kFrame = 882;
  const std::vector<double> er = Energy(rec, kFrame), ep = Energy(piece, kFrame);
  size_t p0 = 0, p1 = ep.size();
  while (p0 < p1 && ep[p0] < 1.0) ++p0;
  while (p1 > p0 && ep[p1 - 1] < 1.0) --p1;
  match = 0;
  if (p0 == p1) return -1;
  // Correlation of the loudness curves (in the log, so quiet passages
  // count too).
  std::vector<double> lp(ep.begin() + p0, ep.begin() + p1), lr(er.size());
  for (double& v : lp) v = std::log10(1 + v);
  for (size_t i = 0; i < er.size(); ++i) lr[i] = std::log10(1 + er[i]);
  double best = -1;
  long bestAt = -1;
  for (size_t at = static_cast<size_t>(from * kRate / kFrame); at + lp.size() <= lr.size(); ++at) {
    // Pearson's correlation, so that loudness alone does not match.
    double sa = 0, sb = 0, ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < lp.size(); ++i) {
      const double a = lp[i], b = lr[at + i];
      sa += a, sb += b, ab += a * b, aa += a * a, bb += b * b;
    }
    const double n = static_cast<double>(lp.size());
    const double va = aa - sa * sa / n, vb = bb - sb * sb / n;
    const double c = va > 0 && vb > 0 ? (ab - sa * sb / n) / std::sqrt(va * vb) : 0;
    if (c > best) best = c, bestAt = static_cast<long>(at);
  }
  if (bestAt < 0) return -1;
  // To the sample, on the first half second of sound.
  const long coarse = bestAt * static_cast<long>(kFrame) - static_cast<long>(p0 * kFrame);
  const size_t n = std::min<size_t>((p1 - p0) * kFrame, kRate / 2);
  double fine = -2;
  long fineAt = coarse;
  for (long d = -static_cast<long>(2 * kFrame); d <= static_cast<long>(2 * kFrame); ++d) {
    const long at = coarse + d;
    if (at + static_cast<long>(p0 * kFrame) < 0) continue;
    const double c = Correlation(rec.mono, static_cast<size_t>(at) + p0 * kFrame, piece.mono, p0 * kFrame, n);
    if (c > fine) fine = c, fineAt = at;
  }
  match = Correlation(rec.mono, static_cast<size_t>(std::max(0L, fineAt)) + p0 * kFrame, piece.mono, p0 * kFrame,
                      (p1 - p0) * kFrame);
  return fineAt;
}

// ---- The clips of Sounds.000 ----

// Clip n (1..8) of the bank as the card sounds it at 44 100 Hz: the voice
// file's sound and silence blocks at their own rates, each sample reached
// by a straight line from the one before.
inline Sound Clip(int n) {
  auto length = [](int i) { return static_cast<size_t>(quib::kClipLengths[static_cast<size_t>(i)]); };
  size_t start = 0;
  for (int i = 1; i < n; ++i) start += length(i);
  const std::string bank = testsupport::ReadFile(std::string(QUIB_DATA_DIR) + "/QUIB/Sounds.000");
  Sound out;
  if (bank.size() < start + length(n)) {
    ADD_FAILURE() << "Sounds.000 is short";
    return out;
  }
  const auto* v = reinterpret_cast<const uint8_t*>(bank.data() + start);
  const size_t len = length(n);
  std::vector<float> at8;  // samples, with the rate of each
  std::vector<double> rates;
  size_t p = v[20] | v[21] << 8;
  double rate = 11025;
  while (p + 4 <= len && v[p] != 0) {
    const int type = v[p];
    const size_t size = v[p + 1] | v[p + 2] << 8 | v[p + 3] << 16;
    const size_t body = p + 4;
    if (type == 1 && size >= 2) {
      rate = 1e6 / (256 - v[body]);
      for (size_t i = body + 2; i < std::min(len, body + size); ++i)
        at8.push_back(v[i] - 128.0f), rates.push_back(rate);
    } else if (type == 2) {
      for (size_t i = body; i < std::min(len, body + size); ++i) at8.push_back(v[i] - 128.0f), rates.push_back(rate);
    } else if (type == 3 && size >= 3) {
      rate = 1e6 / (256 - v[body + 2]);
      const size_t count = (v[body] | v[body + 1] << 8) + 1u;
      for (size_t i = 0; i < count; ++i) at8.push_back(0), rates.push_back(rate);
    }
    p = body + size;
  }
  // Resampled: walk the card's samples in time.
  double t = 0, next = 0;
  for (size_t i = 0; i < at8.size(); ++i) {
    next = t + 1.0 / rates[i];
    const float a = at8[i], b = i + 1 < at8.size() ? at8[i + 1] : a;
    for (double f = std::ceil(t * kRate); f < next * kRate; ++f) {
      const double x = (f / kRate - t) * rates[i];
      out.mono.push_back(static_cast<float>(a + (b - a) * x));
    }
    t = next;
  }
  return out;
}

// ---- Correlation by FFT ----

inline void Fft(std::vector<std::complex<double>>& a, bool inverse) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double ang = 2 * M_PI / static_cast<double>(len) * (inverse ? 1 : -1);
    const std::complex<double> wl(std::cos(ang), std::sin(ang));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1);
      for (size_t j = 0; j < len / 2; ++j) {
        const std::complex<double> u = a[i + j], v = a[i + j + len / 2] * w;
        a[i + j] = u + v;
        a[i + j + len / 2] = u - v;
        w *= wl;
      }
    }
  }
  if (inverse)
    for (auto& x : a) x /= static_cast<double>(n);
}

// For every offset k of the recording: how closely rec[k .. k + n) has the
// shape of `piece` (normalised correlation, 1 for the piece itself at any
// level, whatever else is quiet there).
inline std::vector<double> Match(const Sound& rec, const Sound& piece) {
  const size_t n = piece.mono.size();
  std::vector<double> out;
  if (n == 0 || rec.mono.size() < n) return out;
  size_t size = 1;
  while (size < rec.mono.size() + n) size <<= 1;
  std::vector<std::complex<double>> a(size), b(size);
  for (size_t i = 0; i < rec.mono.size(); ++i) a[i] = rec.mono[i];
  double pp = 0;
  for (size_t i = 0; i < n; ++i) b[i] = piece.mono[i], pp += static_cast<double>(piece.mono[i]) * piece.mono[i];
  Fft(a, false);
  Fft(b, false);
  for (size_t i = 0; i < size; ++i) a[i] *= std::conj(b[i]);
  Fft(a, true);
  std::vector<double> cum(rec.mono.size() + 1, 0);
  for (size_t i = 0; i < rec.mono.size(); ++i) cum[i + 1] = cum[i] + static_cast<double>(rec.mono[i]) * rec.mono[i];
  out.resize(rec.mono.size() - n + 1);
  for (size_t k = 0; k < out.size(); ++k) {
    const double rr = cum[k + n] - cum[k];
    out[k] = rr > 0 && pp > 0 ? a[k].real() / std::sqrt(rr * pp) : 0;
  }
  return out;
}

// The places where `match` rises above `threshold`, each its highest point,
// at least `apart` seconds from the next; in seconds.
inline std::vector<double> Peaks(const std::vector<double>& match, double threshold, double apart,
                                 std::vector<double>* heights = nullptr) {
  std::vector<double> out;
  const size_t gap = static_cast<size_t>(apart * kRate);
  size_t k = 0;
  while (k < match.size()) {
    if (match[k] <= threshold) {
      ++k;
      continue;
    }
    size_t best = k;
    for (size_t j = k; j < std::min(match.size(), k + gap); ++j)
      if (match[j] > match[best]) best = j;
    out.push_back(static_cast<double>(best) / kRate);
    if (heights) heights->push_back(match[best]);
    k = best + gap;
  }
  return out;
}

// ---- The notes of a tune of Music.000 ----

struct Note {
  double at;  // seconds from the tune's start
  int channel;
  int key;  // MIDI note number, 69 = A 440 Hz
  int velocity;
  double length;  // seconds until its note-off (or the next note-on there)
};

struct Tune {
  int division = 0;
  int tempo = 500000;       // the first tempo, microseconds per quarter note
  bool percussive = false;  // an AdLib rhythm-mode event came first
  std::vector<Note> notes;  // note-ons, in time order
};

// Tune n (1..38) read from the tune table's place in Music.000: the track's
// note-ons in seconds, with every tempo change applied, up to `until`
// seconds.
inline Tune ReadTune(int n, double until) {
  auto length = [](int i) { return static_cast<size_t>(quib::kTuneLengths[static_cast<size_t>(i)]); };
  size_t start = 0;
  for (int i = 1; i < n; ++i) start += length(i);
  const std::string file = testsupport::ReadFile(std::string(QUIB_DATA_DIR) + "/QUIB/Music.000");
  Tune t;
  if (file.size() < start + length(n)) {
    ADD_FAILURE() << "Music.000 is short";
    return t;
  }
  const auto* d = reinterpret_cast<const uint8_t*>(file.data() + start);
  const size_t len = length(n);
  auto be = [&](size_t p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | d[p + i];
    return v;
  };
  size_t p = 8 + be(4, 4);
  t.division = static_cast<int>(be(12, 2));
  p += 8;
  auto vlq = [&]() {
    uint32_t v = 0;
    for (int i = 0; i < 4 && p < len; ++i) {
      const uint8_t b = d[p++];
      v = v << 7 | (b & 0x7F);
      if (!(b & 0x80)) break;
    }
    return v;
  };
  double seconds = 0;
  int tempo = 500000;
  bool tempoSeen = false;
  uint8_t status = 0;
  std::vector<size_t> open(16, SIZE_MAX);
  while (p < len && seconds <= until) {
    seconds += vlq() * (tempo / 1e6) / t.division;
    if (d[p] & 0x80) status = d[p++];
    if (status == 0xFF) {
      const uint8_t type = d[p++];
      const uint32_t size = vlq();
      if (type == 0x2F) break;
      if (type == 0x51) {
        tempo = static_cast<int>(be(p, 3));
        if (!tempoSeen) t.tempo = tempo;
        tempoSeen = true;
      }
      if (type == 0x7F && size >= 6 && be(p, 3) == 0x3F && be(p + 3, 2) == 2 && t.notes.empty())
        t.percussive = d[p + 5] != 0;
      p += size;
    } else if (status == 0xF0 || status == 0xF7) {
      p += vlq();
    } else {
      const int hi = status & 0xF0, ch = status & 0x0F;
      const int a = d[p], b = hi == 0xC0 || hi == 0xD0 ? 0 : d[p + 1];
      p += hi == 0xC0 || hi == 0xD0 ? 1 : 2;
      const bool on = hi == 0x90 && b > 0, off = hi == 0x80 || (hi == 0x90 && b == 0);
      if ((on || off) && open[ch] != SIZE_MAX) {
        t.notes[open[ch]].length = seconds - t.notes[open[ch]].at;
        open[ch] = SIZE_MAX;
      }
      if (on && ch <= 10) {
        open[ch] = t.notes.size();
        t.notes.push_back({seconds, ch, a, b, 0});
      }
    }
  }
  return t;
}

inline double KeyHz(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

// The power of frequency `hz` in rec[from, from + n) (Goertzel, Hann window).
inline double PowerAt(const Sound& rec, size_t from, size_t n, double hz) {
  const double w = 2 * M_PI * hz / kRate, c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (size_t i = 0; i < n && from + i < rec.mono.size(); ++i) {
    const double win = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(n));
    const double s0 = rec.mono[from + i] * win + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - c * s1 * s2;
}

}  // namespace scenario
