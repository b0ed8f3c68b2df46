// The tune library: 38 Standard MIDI Files back to back in Music.000,
// loaded one at a time and handed to the MIDI player, with the number of the
// tune shown in a small sunken box at the bottom left of the screen.
#include <string>

#include "dosio/dosfiles.h"
#include "flow/state.h"
#include "music/music.h"
#include "pc/machine.h"
#include "toolkit/display.h"
#include "toolkit/text.h"

namespace quib {

namespace {

constexpr int kTunes = kTuneCount;
constexpr size_t kBlock = 8192;
// A second of BIOS clock ticks (18.2 a second), and the ticks of a day,
// after which the count starts again from 0.
constexpr uint32_t kHoldTicks = 19;
constexpr uint32_t kTicksPerDay = 1573040;

// The tune box, beside the "New background tune" button.
struct BoxRect {
  int x1, y1, x2, y2;
};
constexpr BoxRect kTuneBox{169, 450, 195, 474};

}  // namespace

void FillTuneTable(TuneLibrary& s) {
  for (int i = 0; i <= kTunes; ++i) s.tuneTable[i] = PieceOf(kTuneLengths, static_cast<size_t>(i));
}

void DrawTuneBox(State& s) {
  MusicCheckPoint(s);
  FillBox(s, kTuneBox.x1, kTuneBox.y1, kTuneBox.x2, kTuneBox.y2, 15);
  DrawLine(s, kTuneBox.x1, kTuneBox.y1, kTuneBox.x2, kTuneBox.y1, 7);
  DrawLine(s, kTuneBox.x1, kTuneBox.y1, kTuneBox.x1, kTuneBox.y2, 7);
  DrawBevel(s, 173, 454, 191, 470, 0, 7);
}

namespace {

// The box with a tune's number, as the tune's start draws it.
void DrawTuneNumber(State& s, int number) {
  DrawTuneBox(s);
  s.tuneBoxShown = true;
  FillBox(s, 174, 455, 190, 469, 15);
  std::string text = " " + std::to_string(number);
  int x = 167, y = 455;
  DrawTextFont(s, s.fontRefs.gfxSeg, s.fontRefs.gfxOff, text, x, y, 8, 0, 14);
}

}  // namespace

void RestoreBlockShowingTune(State& s, int x, int y, const BlockImage& image) {
  RestoreBlock(s, x, y, image);
  const bool overBox =
      x <= kTuneBox.x1 && y <= kTuneBox.y1 && x + image.width - 1 >= kTuneBox.x2 && y + image.height - 1 >= kTuneBox.y2;
  if (overBox && s.tuneBoxShown && s.tuneShown > 0) DrawTuneNumber(s, s.tuneShown);
}

void NextTune(State& s) {
  MusicCheckPoint(s);
  if (s.tuneNumber <= 0 || s.tuneNumber > kTunes) s.tuneNumber = 1;
  const FilePiece& piece = s.tuneTable[s.tuneNumber];
  size_t length = piece.length > 0 ? static_cast<size_t>(piece.length) : 0;
  size_t blocks = length / kBlock + (length % kBlock != 0 ? 1 : 0);

  // The tune playing stops taking events: its buffer is about to go.
  s.player.playing = 0;
  s.player.tuneData = nullptr;
  s.player.tuneSize = 0;
  s.musicBuffer.assign(blocks * kBlock, 0);

  // Whole blocks are read, as the loader always has; the bytes after the
  // tune in the last block are never played. A tune whose bytes are not all
  // in the file (Music.000 missing or cut short) is handed over empty, so
  // the player refuses it and the next service call moves on.
  std::vector<uint8_t> bytes;
  int64_t offset = piece.start >= 1 ? static_cast<int64_t>(piece.start) - 1 : 0;
  bool ok = blocks > 0 && ReadFileBytes(s, s.programDir + "Music.000", offset, blocks * kBlock, bytes);
  size_t tuneSize = 0;
  if (ok && bytes.size() >= length) {
    std::copy(bytes.begin(), bytes.end(), s.musicBuffer.begin());
    tuneSize = length;
  }
  s.tuneHold = tuneSize == 0;
  if (s.tuneHold) s.tuneHoldStart = s.m.bios.ticks();

  s.tuneShown = s.tuneNumber;
  if (!s.tuneBoxCovered) DrawTuneNumber(s, s.tuneNumber);

  PlayMusic(s, s.musicBuffer.data(), tuneSize);
  s.tuneNumber = s.tuneNumber + 1;
}

void MusicService(State& s) {
  int note = 0, velocity = 0, percussive = 0;
  int32_t position = 0;
  if (MusicStatus(s, 0, note, velocity, percussive, position) != 0) return;
  if (s.tuneHold && (s.m.bios.ticks() + kTicksPerDay - s.tuneHoldStart) % kTicksPerDay < kHoldTicks) return;
  NextTune(s);
}

}  // namespace quib
