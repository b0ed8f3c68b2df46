// The clip bank: eight Creative Voice File clips stored back to back in
// Sounds.000, six of which are kept in memory for the sound effects.
#include <string>

#include "flow/state.h"
#include "music/music.h"
#include "pc/machine.h"
#include "sfx/sfx.h"

namespace quib {

namespace {

constexpr size_t kBlock = 8192;  // the loader's unit of reading

// Clip of each effect 1..6.
constexpr int kEffectClip[7] = {0, 4, 5, 6, 7, 1, 8};

std::string BankFile(const State& s) { return s.programDir + "Sounds.000"; }

}  // namespace

void FillClipTable(ClipBank& s) {
  // Each clip starts where the previous one ends; the bank is 91 175 bytes.
  for (int i = 0; i <= kClipCount; ++i) s.clipTable[i] = PieceOf(kClipLengths, static_cast<size_t>(i));
}

void ReadClip(State& s, int handle, int clip, std::vector<uint8_t>& buffer) {
  buffer.clear();
  if (clip < 1 || clip > 8 || handle < 0) return;
  const FilePiece& piece = s.clipTable[clip];
  if (piece.length <= 0 || piece.start < 1) return;
  const auto length = static_cast<size_t>(piece.length);
  const size_t blocks = length / kBlock + (length % kBlock != 0 ? 1 : 0);
  buffer.assign(blocks * kBlock, 0);

  uint16_t err = 0;
  if (s.m.dos.seek(handle, static_cast<long long>(piece.start) - 1, 0, err) < 0) {
    buffer.clear();
    return;
  }
  // Whole blocks are read; the last one may take bytes of the next clip,
  // which are never played because the clip's terminator comes first.
  size_t got = 0;
  while (got < buffer.size()) {
    const long n = s.m.dos.read(handle, buffer.data() + got, buffer.size() - got, err);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  // A bank cut short (or unreadable) would hand the DSP a clip without its
  // end: such a clip is kept as silence instead.
  if (got < length) buffer.clear();
}

void LoadClips(State& s) {
  uint16_t err = 0;
  const int handle = s.m.dos.open(BankFile(s), pc::OpenMode::Read, err);
  for (int effect = 1; effect <= 6; ++effect) {
    if (handle >= 0) {
      ReadClip(s, handle, kEffectClip[effect], s.clipBuffers[effect]);
    } else {
      s.clipBuffers[effect].clear();  // no bank: every effect is silent
    }
  }
  if (handle >= 0) s.m.dos.close(handle, err);
}

void PlayEffect(State& s, int n) {
  if (!s.kit.voiceFound) return;
  MusicService(s);
  if (n >= 1 && n <= 6) {
    // A new effect cuts the one playing.
    VoiceStop(s);
    const std::vector<uint8_t>& clip = s.clipBuffers[n];
    if (!clip.empty()) VoicePlay(s, clip.data(), clip.size());
  }
  MusicService(s);
}

}  // namespace quib
