// The player's text screen: 80 x 25 cells in code page 437, drawn afresh
// every frame from the state of the song that is being heard.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pc/machine.h"
#include "player/spectrum.h"
#include "player/state.h"

namespace player {

namespace {

// Code page 437.
constexpr uint8_t kH2 = 205, kV2 = 186, kTL = 201, kTR = 187, kBL = 200, kBR = 188;
constexpr uint8_t kTeeL = 199, kTeeR = 182, kH1 = 196, kV1 = 179;
constexpr uint8_t kFull = 219, kLeftHalf = 221, kRightHalf = 222, kLower = 220;
constexpr uint8_t kShade = 176, kDot = 250, kPeak = 22, kNote = 14;

// Attributes: foreground | background << 4, all on blue.
constexpr uint8_t kFrame = 0x1B, kLabel = 0x17, kValue = 0x1F, kTitle = 0x1E, kDim = 0x19;
constexpr uint8_t kLow = 0x1A, kMid = 0x1E, kHigh = 0x1C, kBar = 0x13, kKey = 0x1E;

constexpr int kCols = 80, kRows = 25;
static_assert(kCols * kRows == TextScreen::kCells);
constexpr int kInner = 78;  // columns 1..78 inside the frame

void Put(TextScreen& scr, int col, int row, uint8_t ch, uint8_t attr) {
  if (col >= 0 && col < kCols && row >= 0 && row < kRows) scr.cells[row * kCols + col] = {ch, attr};
}

// Text limited to `width` cells (0: to the frame's inner edge).
int Text(TextScreen& scr, int col, int row, const std::string& s, uint8_t attr, int width = 0) {
  int limit = width > 0 ? col + width : kCols - 1;
  for (unsigned char c : s) {
    if (col >= limit) break;
    Put(scr, col++, row, c < 32 ? ' ' : c, attr);
  }
  return col;
}

void Separator(TextScreen& scr, int row, const std::string& label) {
  Put(scr, 0, row, kTeeL, kFrame);
  for (int c = 1; c <= kInner; ++c) Put(scr, c, row, kH1, kFrame);
  Put(scr, kCols - 1, row, kTeeR, kFrame);
  if (!label.empty()) Text(scr, 2, row, " " + label + " ", kLabel);
}

struct Cp437Letter {
  uint32_t cp;
  uint8_t ch;
};
constexpr Cp437Letter kMap[] = {
    {0xC7, 128}, {0xFC, 129}, {0xE9, 130}, {0xE2, 131}, {0xE4, 132}, {0xE0, 133}, {0xE5, 134}, {0xE7, 135}, {0xEA, 136},
    {0xEB, 137}, {0xE8, 138}, {0xEF, 139}, {0xEE, 140}, {0xEC, 141}, {0xC4, 142}, {0xC5, 143}, {0xC9, 144}, {0xE6, 145},
    {0xC6, 146}, {0xF4, 147}, {0xF6, 148}, {0xF2, 149}, {0xFB, 150}, {0xF9, 151}, {0xFF, 152}, {0xD6, 153}, {0xDC, 154},
    {0xA3, 156}, {0xE1, 160}, {0xED, 161}, {0xF3, 162}, {0xFA, 163}, {0xF1, 164}, {0xD1, 165}, {0xDF, 225}};

// Metadata comes as UTF-8; the screen speaks code page 437. Letters beyond
// ASCII that the code page has are kept, others become '?'.
std::string ToCp437(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out.push_back(c < 32 ? ' ' : static_cast<char>(c));
      ++i;
      continue;
    }
    int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (int k = 1; k < len && i + k < utf8.size(); ++k) cp = cp << 6 | (utf8[i + k] & 0x3F);
    i += len;
    char ch = '?';
    for (const auto& e : kMap)
      if (e.cp == cp) ch = static_cast<char>(e.ch);
    out.push_back(ch);
  }
  return out;
}

std::string Clock(double seconds) {
  int s = std::max(0, static_cast<int>(seconds));
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d:%02d", s / 60, s % 60);
  return buf;
}

std::string Num(int v, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, v);
  return buf;
}

// The colour of a meter cell at `fraction` of the meter's length.
uint8_t Heat(double fraction) { return fraction < 0.6 ? kLow : fraction < 0.85 ? kMid : kHigh; }

// A horizontal meter of `width` cells, half-cell steps, growing rightwards
// from `col` (or leftwards into `col` when `leftwards`).
void Meter(TextScreen& scr, int col, int row, int width, double level, bool leftwards) {
  int halves = static_cast<int>(std::lround(std::clamp(level, 0.0, 1.0) * width * 2));
  for (int k = 0; k < width; ++k) {
    int c = leftwards ? col + width - 1 - k : col + k;
    int lit = halves - 2 * k;
    uint8_t attr = Heat((k + 0.5) / width);
    if (lit >= 2)
      Put(scr, c, row, kFull, attr);
    else if (lit == 1)
      Put(scr, c, row, leftwards ? kRightHalf : kLeftHalf, attr);
    else
      Put(scr, c, row, kDot, kDim);
  }
}

// A channel's VU (0..1, linear), bent a little so quiet parts still show.
double VuLevel(float vu) { return vu <= 0.0f ? 0.0 : std::clamp(std::pow(static_cast<double>(vu), 0.7), 0.0, 1.0); }

void DrawChannels(Wowii& w, int top, int rows) {
  TextScreen& scr = w.screen;
  const int n = w.channels;
  int cols = std::clamp((n + rows - 1) / std::max(rows, 1), 1, 4);
  int shownChannels = std::min(n, cols * rows);
  int colWidth = kInner / cols;
  // Meters rise at once and fall back smoothly, as a needle would.
  const double fall = 0.06;
  for (int ch = 0; ch < n; ++ch) {
    double l, r;
    if (w.opt.stereo) {
      l = ch < static_cast<int>(w.shown.vuLeft.size()) ? VuLevel(w.shown.vuLeft[ch]) : 0;
      r = ch < static_cast<int>(w.shown.vuRight.size()) ? VuLevel(w.shown.vuRight[ch]) : 0;
    } else {
      l = r = ch < static_cast<int>(w.shown.vuMono.size()) ? VuLevel(w.shown.vuMono[ch]) : 0;
    }
    w.meterLeft[ch] = std::max(l, w.meterLeft[ch] - fall);
    w.meterRight[ch] = std::max(r, w.meterRight[ch] - fall);
  }
  // With room to spare, a blank row between meters and the name of the
  // sample each channel last started.
  const int step = cols == 1 && n * 2 <= rows + 1 ? 2 : 1;
  const bool names = cols == 1;
  for (int i = 0; i < shownChannels; ++i) {
    int row = top + (i % rows) * step;
    int col = 1 + (i / rows) * colWidth;
    Text(scr, col + 1, row, Num(i + 1, 2), kLabel);
    int meterCol = col + 4, avail = colWidth - 5;  // " NN " and a space on the right
    if (names) {
      int inst = i < static_cast<int>(w.shown.channelSample.size()) ? w.shown.channelSample[i] : 0;
      if (inst > 0 && inst <= static_cast<int>(w.sampleNameTexts.size()))
        Text(scr, meterCol, row, w.sampleNameTexts[inst - 1], kTitle, 22);
      meterCol += 23;
      avail -= 23;
    }
    if (w.opt.stereo) {
      int half = (avail - 1) / 2;
      Meter(scr, meterCol, row, half, w.meterLeft[i], true);
      Put(scr, meterCol + half, row, kV1, kFrame);
      Meter(scr, meterCol + 1 + half, row, half, w.meterRight[i], false);
    } else {
      Meter(scr, meterCol, row, avail, w.meterLeft[i], false);
    }
  }
  if (shownChannels < n)
    Text(scr, kCols - 16, top + rows - 1, " +" + std::to_string(n - shownChannels) + " more ", kLabel);
}

void DrawSpectrum(Wowii& w, int top, int rows) {
  TextScreen& scr = w.screen;
  Spectrum& sp = w.spectrum;
  // What is being heard, not what was mixed last.
  AudioRecent(w.audio, sp.samples.data(), kFftSize, static_cast<size_t>(w.m.mixer.outputDelay()));
  SpectrumBands(sp, sp.samples.data(), pc::Mixer::kRate);
  const std::vector<double>& bands = sp.bands;
  const int levels = rows * 2;
  for (int b = 0; b < kBands; ++b) {
    // 60 dB shown, the top 6 dB below full scale being rare in music.
    double h = std::clamp((bands[b] + 66.0) / 60.0, 0.0, 1.0) * levels;
    w.bars[b] = std::max(h, w.bars[b] - 1.0);
    if (w.bars[b] >= w.peaks[b]) {
      w.peaks[b] = w.bars[b];
      w.peakAge[b] = 0;
    } else if (++w.peakAge[b] > 12) {
      w.peaks[b] = std::max(w.bars[b], w.peaks[b] - 0.5);
    }
    int lit = static_cast<int>(std::lround(w.bars[b]));
    int peak = static_cast<int>(std::lround(w.peaks[b]));
    int col = 1 + b * 3;
    for (int r = 0; r < rows; ++r) {
      int row = top + rows - 1 - r;  // r counts from the bottom
      int have = lit - 2 * r;
      uint8_t attr = Heat((r + 0.5) / rows);
      uint8_t ch = have >= 2 ? kFull : have == 1 ? kLower : ' ';
      if (ch == ' ' && peak > lit && (peak - 1) / 2 == r) {
        ch = kPeak;
        attr = kValue;
      }
      Put(scr, col, row, ch, ch == ' ' ? kDim : attr);
      Put(scr, col + 1, row, ch, ch == ' ' ? kDim : attr);
    }
  }
}

void MakeTexts(Wowii& w) {
  w.titleText = w.title.empty() ? "(untitled)" : ToCp437(w.title);
  w.formatText = ToCp437(w.format);
  w.sampleNameTexts.clear();
  for (const std::string& name : w.sampleNames) w.sampleNameTexts.push_back(ToCp437(name));
  w.optionsText = std::to_string(w.opt.rate) + " Hz   IRQ " + std::to_string(w.opt.irq) + "   Buffer " +
                  std::to_string(w.opt.bufferBytes) + "   " + (w.opt.stereo ? "SB Pro stereo" : "SB mono") +
                  "   Filter " + (w.opt.filter ? "on" : "off");
  w.textsMade = true;
}

std::string Decibels(int db) { return (db > 0 ? "+" : "") + std::to_string(db) + " dB"; }

// The status line: each key and what it does now.
void DrawKeys(Wowii& w, int row) {
  TextScreen& scr = w.screen;
  const std::string arrows = {'\x1B', '/', '\x1A'};  // code page 437's left and right arrows
  const struct {
    std::string keys, action;
  } keys[] = {{"Space/P", w.paused ? "go on" : "pause"},
              {arrows, "order"},
              {"+/-", "volume " + Decibels(w.volumeDb)},
              {"N/Enter", "next"},
              {"Esc", "stop"}};
  int col = 2;
  for (const auto& k : keys) {
    for (unsigned char c : k.keys) Put(scr, col++, row, c, kKey);  // the arrows are below 32
    col = Text(scr, col + 1, row, k.action, kLabel) + 3;
  }
}

}  // namespace

void DrawScreen(Wowii& w) {
  if (!w.textsMade) MakeTexts(w);
  TextScreen& scr = w.screen;
  // Catch up with what is being heard.
  uint64_t played = PlayedFrames(w);
  while (w.snapCount > 0 && w.snaps[w.snapFirst].frame <= played) {
    w.shown = w.snaps[w.snapFirst];  // a copy: the ring keeps its entry's room
    w.snapFirst = (w.snapFirst + 1) % w.snaps.size();
    --w.snapCount;
  }
  // Paused after a step to another order: the new place at once, though
  // nothing of it is heard before the pause ends.
  if (w.paused && w.seekedWhilePaused) {
    for (size_t k = 0; k < w.snapCount; ++k) {
      const Snapshot& next = w.snaps[(w.snapFirst + k) % w.snaps.size()];
      if (next.frame < w.seekFrom) continue;
      w.shown = next;
      played = next.frame;
      break;
    }
  }

  std::fill(std::begin(scr.cells), std::end(scr.cells), pc::Vga::Cell{' ', kLabel});

  // Frame and heading.
  Put(scr, 0, 0, kTL, kFrame);
  Put(scr, kCols - 1, 0, kTR, kFrame);
  Put(scr, 0, kRows - 1, kBL, kFrame);
  Put(scr, kCols - 1, kRows - 1, kBR, kFrame);
  for (int c = 1; c <= kInner; ++c) {
    Put(scr, c, 0, kH2, kFrame);
    Put(scr, c, kRows - 1, kH2, kFrame);
  }
  for (int r = 1; r < kRows - 1; ++r) {
    Put(scr, 0, r, kV2, kFrame);
    Put(scr, kCols - 1, r, kV2, kFrame);
  }
  const std::string heading = " WOWII Module Player ";
  int hc = (kCols - static_cast<int>(heading.size()) - 4) / 2;
  Put(scr, hc, 0, kNote, kTitle);
  Text(scr, hc + 2, 0, heading, kValue);
  Put(scr, hc + 3 + static_cast<int>(heading.size()), 0, kNote, kTitle);

  // The song.
  std::string file = w.longFile;
  if (file.size() > 68) file = "..." + file.substr(file.size() - 65);
  Text(scr, 2, 1, "File", kLabel);
  Text(scr, 10, 1, file, kValue);
  Text(scr, 2, 2, "Title", kLabel);
  Text(scr, 10, 2, w.titleText, kTitle);
  Text(scr, 2, 3, "Format", kLabel);
  Text(scr, 10, 3, w.formatText, kValue, 46);
  Text(scr, 58, 3, "Channels", kLabel);
  Text(scr, 67, 3, std::to_string(w.channels), kValue);
  Separator(scr, 4, "");

  // Where it stands.
  const Snapshot& s = w.shown;
  int col = Text(scr, 2, 5, "Order ", kLabel);
  col = Text(scr, col, 5, Num(s.order, 3), kValue);
  col = Text(scr, col, 5, "/" + Num(std::max(w.orders - 1, 0), 3), kLabel);
  col = Text(scr, col + 3, 5, "Pattern ", kLabel);
  col = Text(scr, col, 5, Num(s.pattern, 3), kValue);
  col = Text(scr, col + 3, 5, "Row ", kLabel);
  col = Text(scr, col, 5, Num(s.row, 2), kValue);
  col = Text(scr, col, 5, "/" + Num(std::max(s.rows - 1, 0), 2), kLabel);
  col = Text(scr, col + 3, 5, "Speed ", kLabel);
  col = Text(scr, col, 5, std::to_string(s.speed), kValue);
  col = Text(scr, col + 3, 5, "Tempo ", kLabel);
  Text(scr, col, 5, std::to_string(s.tempo), kValue);
  if (w.paused) Text(scr, kCols - 9, 5, "PAUSED", kTitle);

  double elapsed = static_cast<double>(played) / w.opt.rate + s.timeShift;
  col = Text(scr, 2, 6, "Time  ", kLabel);
  col = Text(scr, col, 6, Clock(elapsed), kValue);
  col = Text(scr, col, 6, " / " + Clock(w.duration), kLabel);
  const int barCol = 22, barWidth = kInner - barCol - 1;
  double frac = w.duration > 0 ? std::clamp(elapsed / w.duration, 0.0, 1.0) : 0.0;
  int filled = static_cast<int>(std::lround(frac * barWidth));
  for (int k = 0; k < barWidth; ++k) Put(scr, barCol + k, 6, k < filled ? kFull : kShade, kBar);

  // Channels and analyser.
  if (w.opt.spectrum) {
    Separator(scr, 7, "Channels");
    DrawChannels(w, 8, 5);
    Separator(scr, 13, "Spectrum  50 Hz - 16 kHz");
    DrawSpectrum(w, 14, 8);
  } else {
    Separator(scr, 7, "Channels");
    DrawChannels(w, 8, 14);
  }

  // The options it was started with, and the keys it answers.
  Separator(scr, 22, w.optionsText);
  DrawKeys(w, 23);

  // To the display: the cells that changed since the last frame (most
  // rows have none).
  static_assert(sizeof(pc::Vga::Cell) == 2);
  for (int r = 0; r < kRows; ++r) {
    const pc::Vga::Cell* row = scr.cells + r * kCols;
    pc::Vga::Cell* shown = w.shownScreen.cells + r * kCols;
    if (w.screenShown && std::memcmp(row, shown, sizeof(pc::Vga::Cell) * kCols) == 0) continue;
    for (int c = 0; c < kCols; ++c) {
      if (w.screenShown && row[c].ch == shown[c].ch && row[c].attr == shown[c].attr) continue;
      w.m.vga.setCell(c, r, row[c]);
      shown[c] = row[c];
    }
  }
  w.screenShown = true;
}

}  // namespace player
