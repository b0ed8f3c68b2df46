// SBVOC's walk through a Creative Voice File block chain (the blocks after
// the file header). Block types: 0 end, 1 sound (time constant, pack 0 =
// 8-bit PCM, samples), 2 more samples, 3 silence, 4 marker, 5 text, 6
// repeat start (count, FFFFh endless), 7 repeat end; any other is stepped
// over by its length. Each block that takes time becomes one transfer of
// the card (40h time constant, then 14h from DMA memory or 80h silence);
// the card's interrupt at its end brings the walk here again. Nothing
// outside [data, data + size) is read: a chain that runs past it ends
// there.
#include <algorithm>

#include "pc/machine.h"
#include "sounddrv/sbdsp.h"

namespace quib {

namespace {

void SetTimeConstant(SoundKit& s, uint8_t tc) {
  s.kit.sbTimeConstant = tc;
  DspWrite(s, 0x40);
  DspWrite(s, tc);
}

void Length(SoundKit& s, size_t n) {
  DspWrite(s, static_cast<uint8_t>((n - 1) & 0xFF));
  DspWrite(s, static_cast<uint8_t>((n - 1) >> 8));
}

// Samples from `p` by DMA; what does not fit one transfer is kept for the
// next (the card holds the last sample of each transfer, where a single
// one would have slid on to the next).
void PlaySamples(SoundKit& s, const uint8_t* p, size_t n) {
  const size_t now = std::min(n, pc::SoundBlaster::kMaxTransfer);
  VoicePlayback& v = s.kit.voice;
  v.rest = p + now;
  v.restLeft = n - now;
  SetTimeConstant(s, s.kit.sbTimeConstant);
  s.m.sb.setDma(p, now);
  DspWrite(s, 0x14);
  Length(s, now);
}

void PlaySilence(SoundKit& s, size_t n, uint8_t tc) {
  SetTimeConstant(s, tc);
  DspWrite(s, 0x80);
  Length(s, n);
}

// The block at v.pos, stepped over; true when it started a transfer.
bool TakeBlock(SoundKit& s) {
  VoicePlayback& v = s.kit.voice;
  const int type = v.data[v.pos];
  const size_t len = v.data[v.pos + 1] | v.data[v.pos + 2] << 8 | static_cast<size_t>(v.data[v.pos + 3]) << 16;
  const size_t body = v.pos + 4;
  // A block claiming more than the buffer holds is cut at its end.
  const size_t have = std::min(len, v.size - body);
  const uint8_t* b = v.data + body;
  v.pos = body + have;
  switch (type) {
    case 1:
      if (have < 2) return false;
      s.kit.sbSoundRate = s.kit.sbTimeConstant = b[0];
      // Pack byte: 0 = 8-bit PCM; compressed sound is not played.
      if (b[1] != 0 || have == 2) return false;
      v.blockType = 1;
      PlaySamples(s, b + 2, have - 2);
      break;
    case 2:
      if (have == 0) return false;
      s.kit.sbTimeConstant = s.kit.sbSoundRate;
      v.blockType = 2;
      PlaySamples(s, b, have);
      break;
    case 3:
      if (have < 3) return false;
      v.blockType = 3;
      PlaySilence(s, (b[0] | b[1] << 8) + 1u, b[2]);
      break;
    case 4:
      if (have < 2) return false;
      v.marker = static_cast<uint16_t>(b[0] | b[1] << 8);
      v.markerSeen = true;
      return false;
    case 6:
      if (have < 2) return false;
      v.repeating = true;
      v.repeatLeft = b[0] | b[1] << 8;
      v.endless = v.repeatLeft == 0xFFFF;
      v.repeatPos = v.pos;
      v.playedInLoop = false;
      return false;
    case 7:
      if (!v.repeating) return false;
      // A loop in which nothing takes time would never end: it plays once.
      if (v.playedInLoop && (v.endless || v.repeatLeft > 0)) {
        if (!v.endless) --v.repeatLeft;
        v.pos = v.repeatPos;
        v.playedInLoop = false;
      } else {
        v.repeating = false;
      }
      return false;
    default:  // 5 text, and every type this driver does not know
      return false;
  }
  v.playedInLoop = true;
  return true;
}

}  // namespace

bool NextVoiceTransfer(SoundKit& s) {
  VoicePlayback& v = s.kit.voice;
  if (v.restLeft > 0) {
    PlaySamples(s, v.rest, v.restLeft);
    return true;
  }
  for (;;) {
    if (v.pos >= v.size || v.data[v.pos] == 0 || v.size - v.pos < 4) return false;
    if (TakeBlock(s)) return true;
  }
}

}  // namespace quib
